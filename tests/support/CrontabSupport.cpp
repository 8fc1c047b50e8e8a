/*
 * Provides a crontab that the scheduling tests can change without touching the user's own. When
 * running as root with crontab and useradd available, the constructor creates a system user and
 * reaches its table with "crontab -u". Otherwise it writes a small shell script in the test folder
 * that lists or replaces a file there. Either way SHEETMERE_CRONTAB holds the resulting command
 * while the object lives, and the destructor restores or unsets the old value. Text and SetText
 * append "-l" or "-" to that same command.
 */
#include "support/CrontabSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace testsupport {

namespace {
const char* const kUserPrefix = "smct";

// Users left behind by a test process that died before its clean-up.
void RemoveStaleUsers() {
    std::ifstream passwd("/etc/passwd");
    std::string line;
    while (std::getline(passwd, line)) {
        std::string name = line.substr(0, line.find(':'));
        if (name.rfind(kUserPrefix, 0) != 0) continue;
        // Skips the four-character prefix. atol stops at the 'x', so "smct123x0" gives 123, and a
        // name without digits gives 0.
        long pid = std::atol(name.c_str() + 4);
        // kill with signal 0 only tests whether the process exists; while it does, its user is
        // left alone.
        if (pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0) continue;
        Run("crontab -u " + name + " -r >/dev/null 2>&1; userdel " + name + " >/dev/null 2>&1");
    }
}
}  // namespace

TTestCrontab::TTestCrontab() {
    const char* old = std::getenv("SHEETMERE_CRONTAB");
    // Records whether the variable existed at all, so the destructor can unset it rather than set
    // it to "".
    FHadEnv = old != nullptr;
    if (old) FOldEnv = old;
    if (::geteuid() == 0 && Run("command -v crontab >/dev/null && command -v useradd >/dev/null") == 0) {
        RemoveStaleUsers();
        static std::atomic<int> counter{0};
        // The counter keeps names apart when one process makes several of these objects.
        FUser = kUserPrefix + std::to_string(::getpid()) + "x" + std::to_string(counter++);
        if (Run("useradd --system --no-create-home --shell /usr/sbin/nologin " + FUser + " 2>&1") != 0)
            throw std::runtime_error("cannot create the throw-away user " + FUser);
        FCommand = {"crontab", "-u", FUser};
    } else {
        // The fake script prints the file for "-l", or exits 1 with a message when there is none.
        // It writes standard input to the file for "-" and exits 2 for anything else.
        if (InCI()) ADD_FAILURE() << "CI runs as root with cron installed: the real crontab is expected";
        std::string script = FDir.File("crontab");
        WriteFile(script, "#!/bin/sh\nf=" + ShellQuote(FDir.File("table")) +
                              "\ncase \"$1\" in\n-l) [ -f \"$f\" ] || { echo \"no crontab for test\" >&2; exit 1; }; "
                              "cat \"$f\";;\n-) cat > \"$f\";;\n*) exit 2;;\nesac\n");
        ::chmod(script.c_str(), 0755);
        FCommand = {script};
    }
    ::setenv("SHEETMERE_CRONTAB", CommandLine().c_str(), 1);
}

TTestCrontab::~TTestCrontab() {
    // Removes the user's crontab before the user, then puts the environment back.
    if (!FUser.empty()) Run("crontab -u " + FUser + " -r >/dev/null 2>&1; userdel " + FUser + " >/dev/null 2>&1");
    if (FHadEnv)
        ::setenv("SHEETMERE_CRONTAB", FOldEnv.c_str(), 1);
    else
        ::unsetenv("SHEETMERE_CRONTAB");
}

std::string TTestCrontab::CommandLine() const {
    std::string r;
    for (const auto& c : FCommand) r += (r.empty() ? "" : " ") + c;
    return r;
}

std::string TTestCrontab::Text() const {
    std::string out;
    // Standard error is discarded and the exit code is ignored, so a missing crontab yields "".
    Run(CommandLine() + " -l 2>/dev/null", &out);
    return out;
}

void TTestCrontab::SetText(const std::string& text) {
    std::string file = FDir.File("install");
    WriteFile(file, text);
    // The text goes through a file redirected into the command's standard input.
    if (Run(CommandLine() + " - < " + ShellQuote(file) + " 2>&1") != 0) throw std::runtime_error("crontab refused the text");
}

}  // namespace testsupport
