/*
 * Replaces files whole. The constructor checks and resolves the target, then creates a uniquely
 * named hidden temporary file beside it; Write fills it, and Commit syncs it, renames it over the
 * target and syncs the folder. The temporary path is registered with TExitCleanup from creation
 * until the rename or destruction, so a stop signal removes it, and the destructor removes an
 * uncommitted one. An existing target that is no regular file, such as a character device, is
 * opened and truncated in place with no temporary file. Symbolic links are resolved here by hand,
 * and RemoveStale deletes temporaries left by processes that are gone.
 */
#include "platform/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/Exception.h"
#include "platform/ExitCleanup.h"
#include "platform/Folders.h"
#include "platform/WorkPulse.h"

namespace {
// ".<name>.<pid>-<random>.smtmp": hidden, and the pid tells a later run whether the
// writer is still alive.
const char* const kTempSuffix = ".smtmp";

// The target's file name between two dots; the constructor appends the pid, "-", a random number
// and ".smtmp".
std::string TempPrefix(const std::string& target) { return "." + ExtractFileName(target) + "."; }

[[noreturn]] void Fail(const std::string& what, const std::string& path, int err) {
    throw EInOutError(what + " \"" + path + "\": " + std::strerror(err), err);
}

// The process's umask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask() {
    std::string status;
    if (ReadWholeFile("/proc/self/status", status)) {
        auto at = status.find("\nUmask:");
        // Parses the octal number after "\nUmask:", which is 7 characters long; a line
        // "Umask:\t0022" gives 022, and a missing file or field falls back to 022.
        if (at != std::string::npos) return static_cast<mode_t>(std::strtoul(status.c_str() + at + 7, nullptr, 8));
    }
    return 022;
}

void SyncFolder(const std::string& path) {
    std::string folder = ExtractFilePath(path);
    // An empty folder part means the current folder; syncing the folder is what makes the rename
    // itself survive a crash.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);  // best effort: some file systems refuse it on folders
    ::close(fd);
}
}  // namespace

int SyncAndClose(int fd) {
    // The descriptor is closed even when fsync failed, and fsync's error takes precedence over
    // close's.
    int err = ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// A link in a sticky folder that others may write to (/tmp) is followed only when it is the
// user's own or the folder owner's, as the kernel's fs.protected_symlinks rule has it: the
// links are resolved here, where that rule would not apply by itself.
static void CheckLinkMayBeFollowed(const std::string& link, const struct stat& linkStat) {
    std::string folder = ExtractFilePath(link);
    struct stat fst;
    if (::stat(folder.empty() ? "." : folder.c_str(), &fst) != 0) return;
    // Only a folder with both the sticky and the others-write bit is checked; a folder that cannot
    // be stat'ed lets the link through.
    if (!(fst.st_mode & S_ISVTX) || !(fst.st_mode & S_IWOTH)) return;
    if (linkStat.st_uid == ::geteuid() || linkStat.st_uid == fst.st_uid) return;
    throw EInOutError("Refusing to follow the symbolic link \"" + link +
                          "\": it belongs to another user and lies in a folder that everyone may write to",
                      EACCES);
}

std::string TAtomicFile::ResolveTarget(const std::string& target, bool* crossesForeignLink) {
    std::string path = target;
    if (crossesForeignLink) *crossesForeignLink = false;
    // Each pass follows one link and stops at the first path that is no link or cannot be lstat'ed
    // (a missing file, say), returning it; after 40 links it raises ELOOP.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        CheckLinkMayBeFollowed(path, st);
        // Set when any link in the chain belongs to another user, even one allowed because it is
        // the folder owner's.
        if (crossesForeignLink && st.st_uid != ::geteuid()) *crossesForeignLink = true;
        std::string link(PATH_MAX, '\0');
        ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return path;
        link.resize(static_cast<size_t>(n));
        // A relative link target is taken relative to the folder that holds the link.
        path = (!link.empty() && link[0] == '/') ? link : ExtractFilePath(path) + link;
    }
    throw EInOutError("Too many levels of symbolic links in \"" + target + "\"", ELOOP);
}

std::string TAtomicFile::CheckTarget(const std::string& target) {
    bool foreign = false;
    std::string file = ResolveTarget(target, &foreign);
    struct stat st;
    // A missing file is returned for creation; here only a missing folder beyond another user's
    // link is refused.
    if (::stat(file.c_str(), &st) != 0) {
        std::string folder = ExtractFilePath(file);
        // Folders are made only on the user's own side of every link.
        if (foreign && !folder.empty() && ::access(folder.c_str(), F_OK) != 0)
            throw EInOutError("The folder \"" + folder + "\" of \"" + target +
                                  "\" does not exist; it is not created beyond a symbolic link of another user",
                              ENOENT);
        return file;
    }
    if (S_ISCHR(st.st_mode)) return file;  // /dev/null, /dev/stdout: written in place
    const char* kind = S_ISFIFO(st.st_mode)  ? "a named pipe (FIFO)"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : nullptr;
    if (kind) throw EInOutError("\"" + target + "\" is " + kind + ", not a file", EINVAL);
    // Root may write anything; like cp and editors it still leaves a file without write bits alone.
    bool readOnly = ::geteuid() == 0 ? (st.st_mode & 0222) == 0 : ::access(file.c_str(), W_OK) != 0;
    if (readOnly) throw EInOutError("\"" + target + "\" is read-only", EACCES);
    return file;
}

TAtomicFile::TAtomicFile(const std::string& target, unsigned newMode) : FTargetPath(CheckTarget(target)) {
    // e.g. newMode 0666 with umask 022 gives 0644; an existing regular target's own bits replace
    // this below.
    mode_t mode = static_cast<mode_t>(newMode & 07777) & ~CurrentUmask();
    struct stat st;
    if (::stat(FTargetPath.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        if (!S_ISREG(st.st_mode)) {
            // A character device is not replaced by a file: it is written as it is.
            FFd = ::open(FTargetPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (FFd < 0) Fail("Cannot create file", FTargetPath, errno);
            return;
        }
    }
    std::random_device rd;
    std::string base = ExtractFilePath(FTargetPath) + TempPrefix(FTargetPath) + std::to_string(::getpid()) + "-";
    // The name is made unique by the pid plus a random number below 1000000; O_EXCL fails with
    // EEXIST on a clash, which is retried up to 100 times, while any other error raises at once.
    // O_NOFOLLOW keeps an existing link of that name from being followed.
    for (int attempt = 0; attempt < 100 && FFd < 0; ++attempt) {
        FTempPath = base + std::to_string(rd() % 1000000) + kTempSuffix;
        FFd = ::open(FTempPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (FFd < 0 && errno != EEXIST) Fail("Cannot create file", FTargetPath, errno);
    }
    if (FFd < 0) Fail("Cannot create file", FTargetPath, EEXIST);
    // Registered right after creation so a stop signal between here and Commit removes the file.
    TExitCleanup::Add(FTempPath);
    // Created owner-only; the final bits are set before anyone can see the file by its name.
    ::fchmod(FFd, mode);
}

TAtomicFile::~TAtomicFile() {
    // After Commit FFd is -1 and FTempPath is empty, so a committed file is left alone here.
    if (FFd >= 0) ::close(FFd);
    if (FTempPath.empty()) return;
    ::unlink(FTempPath.c_str());
    TExitCleanup::Remove(FTempPath);
}

void TAtomicFile::Write(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(FFd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write", FTargetPath, errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
}

void TAtomicFile::Commit() {
    int fd = FFd;
    // FFd is cleared before anything can raise, so the destructor never closes the descriptor a
    // second time; if the sync or rename fails, the destructor still unlinks the temporary file.
    FFd = -1;
    if (FTempPath.empty()) {  // written in place
        if (::close(fd) != 0) Fail("Cannot write", FTargetPath, errno);
        return;
    }
    if (int err = SyncAndClose(fd)) Fail("Cannot write", FTargetPath, err);
    // Both paths lie in the same folder, so rename replaces the target in one step.
    if (::rename(FTempPath.c_str(), FTargetPath.c_str()) != 0) Fail("Cannot replace", FTargetPath, errno);
    TExitCleanup::Remove(FTempPath);
    FTempPath.clear();
    SyncFolder(FTargetPath);
}

void TAtomicFile::RemoveStale(const std::string& target) {
    std::string path = ResolveTarget(target);
    std::string folder = ExtractFilePath(path);
    std::string prefix = TempPrefix(path);
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (dirent* e = ::readdir(dir)) {
        std::string name = e->d_name;
        // A candidate must start with the prefix, end with ".smtmp" and be longer than both
        // together.
        if (name.size() <= prefix.size() + std::strlen(kTempSuffix) || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - std::strlen(kTempSuffix), std::string::npos, kTempSuffix) != 0)
            continue;
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        // The text after the prefix must be a positive pid directly followed by "-".
        if (pid <= 0 || !end || *end != '-') continue;
        // Signal 0 only probes; ESRCH means no such process, so the file is deleted, while a live
        // process or an EPERM answer keeps it.
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlink((folder + name).c_str());
    }
    ::closedir(dir);
}

void TAtomicFile::Copy(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) Fail("Cannot open", from, errno);
    // TClose closes the input on every way out, including exceptions from Fail, Write or Commit.
    struct TClose {
        int fd;
        ~TClose() { ::close(fd); }
    } closeIn{in};
    struct stat st;
    // A new target receives the source's permission bits, or 0600 when fstat fails.
    unsigned mode = ::fstat(in, &st) == 0 ? (st.st_mode & 07777) : 0600;
    TAtomicFile out(to, mode);
    std::string buf(1 << 20, '\0');
    while (true) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot read", from, errno);
        }
        if (n == 0) break;
        out.Write(buf.data(), static_cast<size_t>(n));
        // Called after each chunk of at most 1 MiB; read returning 0 above marks the end of the
        // file.
        WorkPulse();
    }
    // Until this point an exception leaves to untouched, because out's destructor discards the
    // temporary file.
    out.Commit();
}
