/*
 * Decides where the program keeps its files and provides the small file helpers used across it.
 * Home and config folders come from HOME and XDG_CONFIG_HOME, with the passwd entry as fallback.
 * GetAppDataFolder creates the settings folder owner-only and passes it through CheckOwnFolder
 * before returning it. The path helpers only cut '/'-separated strings and never touch the disk.
 * Files are written in three ways: OpenFileOwnerOnly and OpenPrivateLog return streams, and
 * WriteFileAtomic writes a temporary file beside the target, syncs it and renames it over the
 * target.
 */
#include "platform/Folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "InstallPaths.h"
#include "base/Exception.h"
#include "platform/AtomicFile.h"
#include "platform/System.h"

namespace {
std::string HomeDir() {
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    // Without HOME the passwd entry names the home: a shared folder such as /tmp is not ours.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the limit is indeterminate; 16384 bytes then holds the passwd
    // strings.
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        *found->pw_dir)
        return found->pw_dir;
    throw Exception("Cannot find the home folder of user " + std::to_string(::geteuid()));
}

// The settings folder holds the enciphered passwords: it must be the user's own and
// closed to others, or another user could read or plant them.
void CheckOwnFolder(const std::string& folder) {
    struct stat st;
    // stat follows a symbolic link, so the checks apply to the folder it points to.
    if (::stat(folder.c_str(), &st) != 0) throw Exception("Cannot create \"" + folder + "\"");
    if (st.st_uid != ::geteuid())
        throw Exception("The settings folder \"" + folder + "\" belongs to another user; it is not used");
    // Only the write bits of group and others matter here: a 0755 folder passes, a 0775 one is
    // refused.
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        throw Exception("The settings folder \"" + folder + "\" may be written by other users; it is not used");
}
}  // namespace

std::string GetHomeFolder() { return HomeDir(); }

bool FileExists(const std::string& path) {
    struct stat st;
    // Follows symbolic links; a folder or device of that name gives false.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool MakeDirs(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (DirectoryExists(p)) return true;
    auto slash = p.rfind('/');
    // Parents are made first, always with 0755; only the last folder gets mode. slash > 0 stops at
    // "/x", whose parent is the root, and a relative "x" with no slash is made directly.
    if (slash != std::string::npos && slash > 0 && !MakeDirs(p.substr(0, slash), 0755)) return false;
    // EEXIST is accepted because another process may make the folder between the check and mkdir;
    // the final DirectoryExists then rejects a plain file of that name.
    if (::mkdir(p.c_str(), mode) != 0 && errno != EEXIST) return false;
    return DirectoryExists(p);
}

bool ForceDirectories(const std::string& path) { return MakeDirs(path, 0755); }

std::string GetAppDataFolder(const std::string& name) {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    // Example: with XDG_CONFIG_HOME unset and HOME=/home/u, base is /home/u/.config and folder is
    // /home/u/.config/Sheetmere/.
    std::string base = (x && *x) ? x : HomeDir() + "/.config";
    std::string folder = IncludeTrailingPathDelimiter(base) + name + "/";
    if (!DirectoryExists(folder)) {
        // The base and its parents get 0755 and only the app folder 0700; an existing folder keeps
        // its mode, so CheckOwnFolder decides whether it is used.
        if (!MakeDirs(base, 0755) || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ||
            !DirectoryExists(folder))
            throw Exception("Cannot create \"" + folder + "\"");
    }
    // Runs on every call, also when the folder already existed.
    CheckOwnFolder(folder);
    return folder;
}

std::string GetExceptionLogFile(const std::string& name) { return GetAppDataFolder(name) + "exception.log"; }

std::string GetDocumentsFolder() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    std::string conf = (x && *x) ? x : HomeDir() + "/.config";
    std::ifstream f(IncludeTrailingPathDelimiter(conf) + "user-dirs.dirs");
    std::string line;
    // A missing file leaves the stream failed, so the loop ends at once and the default below
    // applies.
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string key = "XDG_DOCUMENTS_DIR=";
        // The key must start the line; a line with leading spaces is skipped.
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        // Only a leading $HOME is expanded: "\"$HOME/Docs\"" gives HomeDir() + "/Docs". A value
        // that is still not absolute is skipped and later lines are tried.
        if (v.compare(0, 5, "$HOME") == 0) v = HomeDir() + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return HomeDir() + "/Documents";
}

std::string GetProgramDataFolder(const std::string& sub, const std::string& program) {
    std::string dir = ExtractFilePath(program.empty() ? GetExecutablePath() : program);
    // The installed layout is tried before the folder beside the program. With an empty dir (a
    // program path without '/') both candidates are relative to the current folder.
    for (const std::string& candidate : {dir + SHEETMERE_DATA_FROM_BIN + "/" + sub, dir + sub}) {
        if (!DirectoryExists(candidate)) continue;
        char* real = ::realpath(candidate.c_str(), nullptr);
        // When realpath fails the unresolved candidate is returned rather than nothing.
        if (!real) return candidate;
        std::string found = real;
        std::free(real);
        return found;
    }
    return "";
}

std::string ExtractFilePath(const std::string& path) {
    auto p = path.rfind('/');
    // Example: "a/b.txt" gives "a/", and "b.txt" gives "".
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    auto p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // A dot before the last '/' belongs to a folder name: "dir.d/file" gives "", "a.tar.gz" gives
    // ".gz" and ".bashrc" gives ".bashrc".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    // Example: ("dir.d/file", ".csv") gives "dir.d/file.csv", and ("a.txt", ".csv") gives "a.csv".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    // An empty path becomes "/".
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

std::FILE* OpenFileOwnerOnly(const std::string& path, bool append) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
    // 0600 applies only when the file is created, and the umask can narrow it further.
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, append ? "ab" : "wb");
    if (!f) {
        int e = errno;
        ::close(fd);
        // errno is restored after close so that the caller sees the error from fdopen.
        errno = e;
    }
    return f;
}

std::FILE* OpenPrivateLog(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    struct stat st;
    // Only a regular file with some group or other bit set is acted on; devices and files that are
    // already private pass unchanged.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        if (st.st_uid == ::geteuid()) {
            ::fchmod(fd, 0600);
        } else if (st.st_mode & 044) {
            ::close(fd);
            throw EInOutError("The log file \"" + path +
                                  "\" belongs to another user and others may read it; no log is written there",
                              EACCES);
        }
    }
    std::FILE* f = ::fdopen(fd, "ab");
    if (!f) {
        int e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode, bool forceMode) {
    // An existing file keeps its permissions unless the caller forces them (files holding secrets).
    struct stat st;
    // With forceMode an existing file gets mode as well, so a file that was 0644 becomes 0600.
    if (::stat(path.c_str(), &st) == 0 && !forceMode) mode = st.st_mode & 0777;
    // Example: for pid 1234, "/x/a.ini" is written through "/x/a.ini.tmp1234". The temporary file
    // sits in the same folder, so the rename stays within one file system and replaces the target
    // in one step.
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw EInOutError("Cannot create \"" + tmp + "\": " + std::strerror(errno), errno);
    ::fchmod(fd, mode);
    const char* p = content.data();
    size_t left = content.size();
    // write may accept fewer bytes than asked; the loop resumes at p and retries after EINTR.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw EInOutError("Cannot write \"" + path + "\": " + std::strerror(e), e);
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    // The descriptor is closed whether or not the sync worked, and the sync's error is kept.
    if (int e = SyncAndClose(fd)) {
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot write \"" + path + "\": " + std::strerror(e), e);
    }
    // The content has already been synced, so the name is switched only to data that has been
    // flushed to disk.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot replace \"" + path + "\": " + std::strerror(e), e);
    }
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    // Binary mode keeps CR LF as read. The function returns false only when the file cannot be
    // opened; an empty file gives "" and true.
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    content = ss.str();
    return true;
}
