/*
 * Keeps a fixed table of paths to remove if the process is stopped by SIGTERM, SIGINT or SIGHUP,
 * and installs the handler that removes them and exits with 128 plus the signal number. Add claims
 * a free slot by compare-exchange, copies the path, then publishes it; Remove frees the slot; the
 * handler reads only published slots, so it never sees a half-copied path. MakePrivateTempFolder
 * creates a pid-tagged folder under TMPDIR or /tmp and registers it, and RemoveStaleTempFolders
 * deletes such folders of processes that are gone.
 */
#include "platform/ExitCleanup.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/Exception.h"

namespace {
// A fixed table the signal handler can read without allocating or locking: a slot is
// written while it is free (0), then published (2); the handler reads published slots only.
enum : int { kFree = 0, kFilling = 1, kFile = 2, kFolder = 3 };
struct TSlot {
    std::atomic<int> State{kFree};
    char Path[PATH_MAX];
};
constexpr int kSlots = 64;
TSlot gSlots[kSlots];

void RemoveAll(int kind) {
    for (auto& slot : gSlots) {
        if (slot.State.load() != kind) continue;
        if (kind == kFile)
            ::unlink(slot.Path);
        else
            ::rmdir(slot.Path);
    }
}

void WriteText(const char* text) {
    if (::write(2, text, std::strlen(text)) < 0) {
        // nothing more can be said
    }
}

extern "C" void OnStopSignal(int sig) {
    // Files go first because rmdir removes only an empty folder, and registered files may lie
    // inside registered folders.
    RemoveAll(kFile);
    RemoveAll(kFolder);
    const char* name = sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP";
    WriteText("sheetmere: stopped by ");
    WriteText(name);
    WriteText("; files being written were removed, their targets are as they were\n");
    ::_exit(128 + sig);
}

std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}
}  // namespace

void TExitCleanup::Add(const std::string& path, bool folder) {
    // A path too long for a slot, or a table whose 64 slots are all taken, is silently not
    // registered.
    if (path.size() >= PATH_MAX) return;
    for (auto& slot : gSlots) {
        int expected = kFree;
        // The kFilling state keeps other threads and the handler off the slot while the path is
        // copied into it.
        if (!slot.State.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slot.Path, path.c_str(), path.size() + 1);
        slot.State.store(folder ? kFolder : kFile);
        return;
    }
}

void TExitCleanup::Remove(const std::string& path) {
    for (auto& slot : gSlots) {
        int state = slot.State.load();
        // Only the first published slot with this path is freed.
        if ((state == kFile || state == kFolder) && path == slot.Path) {
            slot.State.store(kFree);
            return;
        }
    }
}

void TExitCleanup::InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    // Every signal is blocked while the handler runs, so a second stop signal waits rather than
    // entering it again.
    sigfillset(&sa.sa_mask);  // one handler at a time
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

std::string MakePrivateTempFolder(const std::string& prefix) {
    // e.g. prefix "sm" and pid 4242 give "/tmp/sm-4242-XXXXXX"; mkdtemp replaces the six X's
    // inside pattern's buffer, so pattern becomes the folder's path.
    std::string pattern = TempRoot() + "/" + prefix + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw Exception("Cannot create a temporary folder in " + pattern);
    TExitCleanup::Add(pattern, true);
    return pattern;
}

void RemoveStaleTempFolders(const std::string& prefix) {
    std::string root = TempRoot();
    DIR* dir = ::opendir(root.c_str());
    if (!dir) return;
    std::string start = prefix + "-";
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, start.size(), start) != 0) continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + start.size(), &end, 10);
        // The tail must be "-" plus the six characters mkdtemp wrote, 7 in all.
        if (pid <= 0 || !end || *end != '-' || std::strlen(end) != 7) continue;
        std::string path = root + "/" + name;
        struct stat st;
        // Only the user's own folders, and only of processes that are gone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
        // A live pid, or any error other than ESRCH, keeps the folder.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ec;
        // The error_code form makes a failed removal be ignored rather than raised.
        std::filesystem::remove_all(path, ec);
    }
    ::closedir(dir);
}
