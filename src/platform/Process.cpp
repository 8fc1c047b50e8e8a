/*
 * Runs other programs straight through posix_spawnp, with no shell in between. RunProcess connects
 * three close-on-exec pipes to the child's standard input, output and errors. It spawns the child,
 * closes the child's pipe ends on this side and then polls all three pipes in one loop: it feeds
 * the input while it drains both outputs, until every pipe is closed. Only then does it wait for
 * the exit code. While that loop runs, SIGPIPE is ignored for the whole process and the old
 * disposition is put back afterwards. StartDetached puts the standard streams on /dev/null, starts
 * a new session and leaves the reaping to a detached thread.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/Exception.h"

extern char** environ;

namespace {
// Builds the null-terminated pointer array that posix_spawnp wants from the strings of argv, so
// argv must stay alive and unchanged until the spawn returns. The const_cast is there only because
// the spawn signature takes non-const char pointers.
std::vector<char*> ArgPointers(const std::vector<std::string>& argv) {
    std::vector<char*> p;
    for (const auto& a : argv) p.push_back(const_cast<char*>(a.c_str()));
    p.push_back(nullptr);
    return p;
}

// Entries still at -1 are skipped, so this also cleans up when only some of the pipes were
// created.
void ClosePipe(int fd[2]) {
    for (int i = 0; i < 2; ++i)
        if (fd[i] >= 0) ::close(fd[i]);
}

// Retries waitpid when a signal interrupts it. The result is the exit status for a normal exit
// (exit(3) gives 3), and -1 when waitpid fails or the child was ended by a signal.
int WaitExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input) {
    if (argv.empty() || argv[0].empty()) throw Exception("No program to run");
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    // O_CLOEXEC keeps these pipe ends out of any program started later. The dup2 actions below
    // make fresh copies on 0, 1 and 2, and those copies do not carry the flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        // errno is saved first because the close calls in ClosePipe may overwrite it.
        int e = errno;
        ClosePipe(in), ClosePipe(out), ClosePipe(err);
        throw Exception("Cannot run " + argv[0] + ": " + std::strerror(e));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    pid_t pid = 0;
    auto args = ArgPointers(argv);
    // posix_spawnp searches PATH and returns its error number instead of setting errno, which is
    // why rc goes to strerror.
    int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (rc != 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        throw Exception("Cannot run " + argv[0] + ": " + std::strerror(rc));
    }
    // Writing and reading together: a program that answers before it has read all of its
    // input must not block on a full pipe while we block on ours.
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    // A program that stops reading early must not kill us with SIGPIPE.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    TProcessResult result;
    size_t written = 0;
    int inFd = in[1];
    // With no input the child gets end of file on its standard input at once.
    if (input.empty()) ::close(inFd), inFd = -1;
    int outFd = out[0], errFd = err[0];
    char buf[4096];
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        // poll ignores entries whose descriptor is negative, so closed pipes can stay in the array
        // as -1.
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (inFd >= 0 && fds[0].revents) {
            ssize_t n = ::write(inFd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // EAGAIN means the pipe is full and the write is retried at the next poll. Closing
            // once everything is written gives the child end of file; any other error, such as
            // EPIPE from a child that closed its input, also ends the feeding.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) ::close(inFd), inFd = -1;
        }
        for (int i = 1; i < 3; ++i) {
            // This is a reference, so setting it to -1 here also ends the polling of that pipe in
            // the loop.
            int& fd = i == 1 ? outFd : errFd;
            if (fd < 0 || !fds[i].revents) continue;
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0)
                (i == 1 ? result.Output : result.Errors).append(buf, static_cast<size_t>(n));
            else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                ::close(fd), fd = -1;
        }
    }
    if (inFd >= 0) ::close(inFd);
    ::sigaction(SIGPIPE, &old, nullptr);
    // This is reached only after both output pipes report end of file.
    result.ExitCode = WaitExit(pid);
    return result;
}

int StartDetached(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty()) throw Exception("No program to run");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 opens /dev/null for reading, and 1 and 2 open it for writing.
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A session of its own: closing the window (or its terminal) does not end the run.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    auto args = ArgPointers(argv);
    int rc = ::posix_spawnp(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) throw Exception("Cannot run " + argv[0] + ": " + std::strerror(rc));
    // Reaped when it ends, so that no finished run stays behind as a zombie.
    std::thread([pid] { WaitExit(pid); }).detach();
    return pid;
}
