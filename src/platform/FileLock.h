#pragma once
// An exclusive lock on a file shared by several processes: a lock file beside the file,
// held with flock, so the kernel releases it when the holder ends, even by a crash.
#include <memory>
#include <string>

class TFileLock {
public:
    ~TFileLock();  // unlocks and removes the lock file
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Locks lockFile (created when missing; it holds the holder's pid), waiting up to
    // waitSeconds for another holder. nullptr when the wait ran out; holderPid is then the
    // other holder's pid (0 when unknown). Raises EInOutError when the file cannot be made.
    static std::unique_ptr<TFileLock> Acquire(const std::string& lockFile, double waitSeconds, long& holderPid);
    // How long a run waits for a file another run writes: 60 seconds, or the number of
    // seconds in SHEETMERE_LOCK_WAIT.
    static double DefaultWait();

private:
    TFileLock(std::string path, int fd) : FPath(std::move(path)), FFd(fd) {}
    std::string FPath;
    int FFd;
};
