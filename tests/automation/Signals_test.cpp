// A run ended by SIGTERM, SIGINT or SIGHUP at any moment of a long export leaves the target
// as it was and nothing of its own behind (temporary file, lock file, private temporary
// folder), and exits 128 + the signal; what a kill -9 leaves is removed by the next run.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "automation/ExportSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
// Names in folder other than those given.
std::vector<std::string> Names(const std::string& folder, const std::vector<std::string>& except = {}) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n == "." || n == ".." || std::find(except.begin(), except.end(), n) != except.end()) continue;
        names.push_back(n);
    }
    closedir(d);
    return names;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (const auto& n : names) s += n + " ";
    return s;
}

// Starts an argument export of table src.T into out in dir, its temporary folders in tmp.
pid_t StartExport(const TempDir& dir, const std::string& src, const std::string& tmp, const std::string& out) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File(".config").c_str(), 1);
    setenv("TMPDIR", tmp.c_str(), 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::string exe = ExePath();
    execl(exe.c_str(), exe.c_str(), "dbtype=SQLite", ("database=" + src).c_str(), "table=T", ("out=" + out).c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

TEST(Signals, EachSignalAtARandomMomentOfALongExport) {
    TempDir dir;
    std::string src = "/tmp/refdata/t1m.db";  // a million rows when the reference data is here
    if (!FileExists(src)) {
        src = dir.File("big.db");
        MakeSqliteFile(src, "create table T (id integer, name text, amount real);"
                            "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000) "
                            "insert into T select i, 'name ' || i, i * 1.5 from n;");
    }
    std::string tmp = dir.File("tmp");
    ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
    MakeSqliteFile(dir.File("small.db"), "create table T (a integer); insert into T values (1);");
    ASSERT_EQ(Wait(StartExport(dir, dir.File("small.db"), tmp, "t.xlsx")), 0);
    const std::string original = ReadFile(dir.File("t.xlsx"));
    const std::vector<std::string> kept = {"t.xlsx", "t.xlsx.bak", "small.db", "big.db", "tmp", ".config", "Documents"};

    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(StartExport(dir, src, tmp, "full.xlsx")), 0);
    const auto full = std::chrono::steady_clock::now() - t0;
    std::remove(dir.File("full.xlsx").c_str());
    std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> moment(0.1, 0.9);

    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
        int code = 0;
        for (int attempt = 0; attempt < 5 && code == 0; ++attempt) {  // a run done before its signal tries again
            WriteFile(dir.File("t.xlsx"), original);
            pid_t pid = StartExport(dir, src, tmp, "t.xlsx");
            double at = moment(random) / (attempt + 1);
            std::this_thread::sleep_for(std::chrono::duration_cast<std::chrono::milliseconds>(full * at));
            kill(pid, sig);
            code = Wait(pid);
        }
        EXPECT_EQ(code, 128 + sig) << strsignal(sig);
        EXPECT_EQ(ReadFile(dir.File("t.xlsx")), original) << strsignal(sig);
        EXPECT_EQ(ReadFile(dir.File("t.xlsx.bak")), original) << strsignal(sig);
        if (sig == SIGKILL) {
            // Left over until a later run finds their process gone.
            EXPECT_FALSE(Names(dir.Path(), kept).empty());
            EXPECT_FALSE(Names(tmp).empty());
            ASSERT_EQ(Wait(StartExport(dir, dir.File("small.db"), tmp, "t.xlsx")), 0);
        }
        EXPECT_TRUE(Names(dir.Path(), kept).empty()) << strsignal(sig) << ": " << Joined(Names(dir.Path(), kept));
        EXPECT_TRUE(Names(tmp).empty()) << strsignal(sig) << ": " << Joined(Names(tmp));
    }
}
