// Secrets stay out of what others can see: the log of a script, ps, a core file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "automation/ExportSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

// A script's statements are logged with their literals masked, and a log that others could
// read before is the user's alone after.
TEST(Secrets, ScriptLiteralsMaskedInAPrivateLog) {
    TempDir dir;
    MakeSqliteFile(dir.File("shop.db"), "create table t (a int);");
    WriteFile(dir.File("s.sql"), "create table s (a text);\ninsert into s values ('hunter2');\n");
    WriteFile(dir.File("run.log"), "");
    chmod(dir.File("run.log").c_str(), 0644);
    std::string log = dir.File("run.log");
    TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=shop.db", "sql=s.sql", "logfile=" + log}, false);
    ASSERT_EQ(r.code, 0) << r.out;
    std::string text = ReadFile(log);
    EXPECT_EQ(text.find("hunter2"), std::string::npos) << text;
    EXPECT_NE(text.find("insert into s values ('***');"), std::string::npos) << text;
    struct stat st;
    ASSERT_EQ(stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// While a run holds a password from its arguments, ps shows x in its place and the process
// is not dumpable (its /proc files then belong to root, not to the user who runs it).
TEST(Secrets, PasswordArgumentHiddenAndProcessNotDumpable) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the export as nobody";
    passwd* nobody = getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    TempDir dir;
    chmod(dir.Path().c_str(), 0777);
    MakeSqliteFile(dir.File("d.db"), "create table t (a int);");
    chmod(dir.File("d.db").c_str(), 0644);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.Path().c_str()) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(126);
        setenv("HOME", dir.Path().c_str(), 1);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::string exe = ExePath();
        execl(exe.c_str(), exe.c_str(), "dbtype=SQLite", "database=d.db", "password=sekret-word",
              "--postgres_password", "other-secret",
              "query=with recursive n(i) as (select 1 union all select i + 1 from n where i < 50000000) select i from n",
              "out=q.xlsx", static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string proc = "/proc/" + std::to_string(pid);
    std::string cmdline;
    // Until the program has started (a loaded machine may take a while to map it).
    for (int i = 0; i < 400 && cmdline.find("out=q.xlsx") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cmdline = ReadFile(proc + "/cmdline");
        if (cmdline.find("password=x") == std::string::npos) cmdline.clear();
    }
    for (auto& c : cmdline) c = c ? c : ' ';
    struct stat st;
    ASSERT_EQ(stat((proc + "/status").c_str(), &st), 0);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_NE(cmdline.find("password=xxxxxxxxxxx --postgres_password xxxxxxxxxxxx query="), std::string::npos) << cmdline;
    EXPECT_EQ(cmdline.find("secret"), std::string::npos) << cmdline;
    EXPECT_EQ(st.st_uid, 0u) << "dumpable";
}
