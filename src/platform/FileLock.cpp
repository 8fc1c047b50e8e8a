#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/Exception.h"
#include "platform/ExitCleanup.h"

namespace {
long ReadPid(int fd) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    return n > 0 ? std::strtol(buf, nullptr, 10) : 0;
}
}  // namespace

double TFileLock::DefaultWait() {
    const char* v = std::getenv("SHEETMERE_LOCK_WAIT");
    if (v && *v) {
        char* end = nullptr;
        double s = std::strtod(v, &end);
        if (end && *end == '\0' && s >= 0) return s;
    }
    return 60;
}

std::unique_ptr<TFileLock> TFileLock::Acquire(const std::string& lockFile, double waitSeconds, long& holderPid) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(waitSeconds));
    holderPid = 0;
    while (true) {
        int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            int err = errno;
            throw EInOutError("Cannot create lock file \"" + lockFile + "\": " + std::strerror(err), err);
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            // The holder before us may have removed the file after we opened it: the lock
            // counts only when it is on the file that has the name now.
            struct stat mine, named;
            if (::fstat(fd, &mine) == 0 && ::stat(lockFile.c_str(), &named) == 0 && mine.st_ino == named.st_ino &&
                mine.st_dev == named.st_dev) {
                std::string pid = std::to_string(::getpid()) + "\n";
                if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
                    // The pid is only for the other run's message.
                }
                TExitCleanup::Add(lockFile);
                return std::unique_ptr<TFileLock>(new TFileLock(lockFile, fd));
            }
            ::close(fd);
            continue;
        }
        int err = errno;
        if (err != EWOULDBLOCK && err != EINTR) {
            ::close(fd);
            throw EInOutError("Cannot lock \"" + lockFile + "\": " + std::strerror(err), err);
        }
        holderPid = ReadPid(fd);
        ::close(fd);
        if (Clock::now() >= deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TFileLock::~TFileLock() {
    // Removed while still locked, so no other run can lock the old file after this.
    ::unlink(FPath.c_str());
    TExitCleanup::Remove(FPath);
    ::close(FFd);
}
