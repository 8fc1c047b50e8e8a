#include "platform/Folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/Exception.h"

namespace {
std::string HomeDir() {
    const char* h = std::getenv("HOME");
    return (h && *h) ? h : "/tmp";
}
}  // namespace

bool FileExists(const std::string& path) {
    struct stat st;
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
    if (slash != std::string::npos && slash > 0 && !MakeDirs(p.substr(0, slash), 0755)) return false;
    if (::mkdir(p.c_str(), mode) != 0 && errno != EEXIST) return false;
    return DirectoryExists(p);
}

bool ForceDirectories(const std::string& path) { return MakeDirs(path, 0755); }

std::string GetAppDataFolder(const std::string& name) {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    std::string base = (x && *x) ? x : HomeDir() + "/.config";
    std::string folder = IncludeTrailingPathDelimiter(base) + name + "/";
    if (!DirectoryExists(folder)) {
        if (!MakeDirs(base, 0755) || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ||
            !DirectoryExists(folder))
            throw Exception("Cannot create \"" + folder + "\"");
    }
    return folder;
}

std::string GetExceptionLogFile(const std::string& name) { return GetAppDataFolder(name) + "exception.log"; }

std::string GetDocumentsFolder() {
    const char* x = std::getenv("XDG_CONFIG_HOME");
    std::string conf = (x && *x) ? x : HomeDir() + "/.config";
    std::ifstream f(IncludeTrailingPathDelimiter(conf) + "user-dirs.dirs");
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string key = "XDG_DOCUMENTS_DIR=";
        if (line.compare(0, key.size(), key) != 0) continue;
        std::string v = line.substr(key.size());
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (v.compare(0, 5, "$HOME") == 0) v = HomeDir() + v.substr(5);
        if (!v.empty() && v[0] == '/') return v;
    }
    return HomeDir() + "/Documents";
}

std::string ExtractFilePath(const std::string& path) {
    auto p = path.rfind('/');
    return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string ExtractFileName(const std::string& path) {
    auto p = path.rfind('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string ExtractFileExt(const std::string& path) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return path.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
    auto slash = path.rfind('/');
    auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    if (!path.empty() && path.back() == '/') return path;
    return path + "/";
}

void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode) {
    // An existing file keeps its permissions unless the caller asks for owner-only.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && mode != 0600) mode = st.st_mode & 0777;
    std::string tmp = path + ".tmp" + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw EInOutError("Cannot create \"" + tmp + "\": " + std::strerror(errno), errno);
    ::fchmod(fd, mode);
    const char* p = content.data();
    size_t left = content.size();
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
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot write \"" + path + "\": " + std::strerror(e), e);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        throw EInOutError("Cannot replace \"" + path + "\": " + std::strerror(e), e);
    }
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream ss;
    ss << f.rdbuf();
    content = ss.str();
    return true;
}
