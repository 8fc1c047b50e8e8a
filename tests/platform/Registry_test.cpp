#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Exception.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

TEST(Registry, KeysValuesAndTypes) {
    TempDir dir;
    std::string store = dir.File("registry.ini");
    TRegistry reg(store);
    EXPECT_FALSE(reg.OpenKey("Software\\Quorvane\\OracleList", false));
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane\\OracleList", true));
    reg.WriteString("LastServer", "scott@db");
    ASSERT_TRUE(reg.OpenKey("scott@db", true));  // relative to the open key
    reg.WriteInteger("Save Password", 1);
    reg.WriteString("Password", "line1\r\nline2 = [x] 100%");
    reg.WriteString("Server", "");

    TRegistry r2(store);
    ASSERT_TRUE(r2.OpenKey("software\\quorvane\\oraclelist\\SCOTT@DB", false));
    EXPECT_EQ(r2.ReadInteger("save password"), 1);
    EXPECT_TRUE(r2.ReadBool("Save Password"));
    EXPECT_EQ(r2.ReadString("Password"), "line1\r\nline2 = [x] 100%");
    EXPECT_TRUE(r2.ValueExists("Server"));
    EXPECT_EQ(r2.ReadString("Missing"), "");
    EXPECT_THROW(r2.ReadInteger("Missing"), Exception);
    EXPECT_THROW(r2.ReadString("Save Password"), Exception);

    TRegistry list(store);
    ASSERT_TRUE(list.OpenKey("Software\\Quorvane\\OracleList", false));
    list.OpenKey("\\Software\\Quorvane\\OracleList\\other", true);
    list.OpenKey("\\Software\\Quorvane\\OracleList", false);
    EXPECT_EQ(list.GetKeyNames(), (std::vector<std::string>{"other", "scott@db"}));
    EXPECT_TRUE(list.DeleteKey("scott@db"));
    EXPECT_EQ(list.GetKeyNames(), (std::vector<std::string>{"other"}));
    EXPECT_EQ(list.ReadString("LastServer"), "scott@db");

    struct stat st;
    ASSERT_EQ(stat(store.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, MostRecentlyUsedList) {
    TempDir dir;
    TMruList mru("Software\\Quorvane\\Sheetmere\\TableSessions", 10, dir.File("r.ini"));
    for (int i = 0; i < 12; ++i) mru.Add("s" + std::to_string(i));
    auto items = mru.Items();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "s11");
    EXPECT_EQ(items.back(), "s2");
    mru.Add("s5");
    items = mru.Items();
    EXPECT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], "s5");
    EXPECT_EQ(items[1], "s11");
    mru.Remove("s11");
    EXPECT_EQ(mru.Items()[1], "s10");
}

TEST(Registry, TwoProcessesLoseNothing) {
    TempDir dir;
    std::string store = dir.File("shared.ini");
    const int perProcess = 150;
    pid_t pids[2];
    for (int p = 0; p < 2; ++p) {
        pids[p] = fork();
        if (pids[p] == 0) {
            TRegistry reg(store);
            reg.OpenKey("Software\\Quorvane\\Sheetmere\\P" + std::to_string(p), true);
            for (int i = 0; i < perProcess; ++i) reg.WriteInteger("v" + std::to_string(i), i);
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < 2; ++p) {
        TRegistry reg(store);
        ASSERT_TRUE(reg.OpenKey("Software\\Quorvane\\Sheetmere\\P" + std::to_string(p), false));
        EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(perProcess));
        EXPECT_EQ(reg.ReadInteger("v149"), 149);
    }
}
