/*
 * Checks TRegistry and TMruList, which keep registry-like keys and typed values in one ini-style
 * store file. In that file each key path is a section, and values carry a type prefix with percent
 * escapes. The tests cover opening keys absolutely and relatively in any case, typed reads that
 * throw or fall back to a default, a bounded most-recently-used list, concurrent writers in two
 * processes, and damaged values that are skipped with a warning.
 */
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
    // Without create, a missing key cannot be opened; with create it is made.
    EXPECT_FALSE(reg.OpenKey("Software\\Quorvane\\OracleList", false));
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane\\OracleList", true));
    reg.WriteString("LastServer", "scott@db");
    // A path without a leading backslash is taken below the currently open key.
    ASSERT_TRUE(reg.OpenKey("scott@db", true));  // relative to the open key
    reg.WriteInteger("Save Password", 1);
    // Line breaks, =, brackets and % in a value must survive the round trip read back below.
    reg.WriteString("Password", "line1\r\nline2 = [x] 100%");
    reg.WriteString("Server", "");

    TRegistry r2(store);
    ASSERT_TRUE(r2.OpenKey("software\\quorvane\\oraclelist\\SCOTT@DB", false));
    EXPECT_EQ(r2.ReadInteger("save password"), 1);
    EXPECT_TRUE(r2.ReadBool("Save Password"));
    EXPECT_EQ(r2.ReadString("Password"), "line1\r\nline2 = [x] 100%");
    EXPECT_TRUE(r2.ValueExists("Server"));
    EXPECT_EQ(r2.ReadString("Missing"), "");
    // A missing value gives "" from ReadString but makes ReadInteger throw; reading an integer as
    // a string throws too.
    EXPECT_THROW(r2.ReadInteger("Missing"), Exception);
    EXPECT_THROW(r2.ReadString("Save Password"), Exception);

    TRegistry list(store);
    ASSERT_TRUE(list.OpenKey("Software\\Quorvane\\OracleList", false));
    // A leading backslash starts from the root instead of the open key.
    list.OpenKey("\\Software\\Quorvane\\OracleList\\other", true);
    list.OpenKey("\\Software\\Quorvane\\OracleList", false);
    // Subkeys come back in name order, not creation order: "other" was made after "scott@db".
    EXPECT_EQ(list.GetKeyNames(), (std::vector<std::string>{"other", "scott@db"}));
    EXPECT_TRUE(list.DeleteKey("scott@db"));
    EXPECT_EQ(list.GetKeyNames(), (std::vector<std::string>{"other"}));
    // Deleting a subkey leaves the parent's own values in place.
    EXPECT_EQ(list.ReadString("LastServer"), "scott@db");

    struct stat st;
    ASSERT_EQ(stat(store.c_str(), &st), 0);
    // The store file is readable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Registry, MostRecentlyUsedList) {
    TempDir dir;
    TMruList mru("Software\\Quorvane\\Sheetmere\\TableSessions", 10, dir.File("r.ini"));
    // With room for 10, the 12 adds drop s0 and s1; the newest comes first.
    for (int i = 0; i < 12; ++i) mru.Add("s" + std::to_string(i));
    auto items = mru.Items();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items.front(), "s11");
    EXPECT_EQ(items.back(), "s2");
    // An item already listed moves to the front instead of being added twice, so the count stays
    // 10.
    mru.Add("s5");
    items = mru.Items();
    EXPECT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], "s5");
    EXPECT_EQ(items[1], "s11");
    // Removing an item closes the gap: the next one moves up.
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
        // Each child writes 150 values one at a time under its own key while the other child
        // writes the same file.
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
        // Both keys hold all 150 values, so no write of one process overwrote the other's.
        EXPECT_EQ(reg.GetValueNames().size(), static_cast<size_t>(perProcess));
        EXPECT_EQ(reg.ReadInteger("v149"), 149);
    }
}

// A damaged or hand-edited value is left out with a warning and the default applies; the
// file is not rewritten by reading it.
TEST(Registry, DamagedValuesGiveTheDefaultWithAWarning) {
    TempDir dir;
    std::string store = dir.File("registry.ini");
    // Bad1 is not a number and Bad2 does not fit in an integer. Bad3 has an invalid escape, and
    // Bad%q has an invalid escape in its name.
    const std::string text =
        "[Software\\Quorvane\\Sheetmere]\n"
        "Bad1=d:abc\n"
        "Bad2=d:99999999999999999999\n"
        "Bad3=s:%zz\n"
        "Bad%q=s:x\n"
        "Text=s:yes\n"
        "Good=d:-7\n"
        "Name=s:a%3Db\n"
        "[Software\\Quorvane\\Sheetmere\\TableSessions]\n"
        "Item0=d:5\n"
        "Item1=s:kept.uld\n";
    testsupport::WriteFile(store, text);
    std::vector<std::string> warnings;
    SetRegistryWarningHandler([&](const std::string& w) { warnings.push_back(w); });
    TRegistry reg(store);
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane\\Sheetmere", false));
    for (const char* name : {"Bad1", "Bad2", "Bad3"}) {
        EXPECT_FALSE(reg.ValueExists(name)) << name;
        EXPECT_EQ(reg.ReadIntegerOr(name, 42), 42) << name;
        EXPECT_EQ(reg.ReadStringOr(name, "def"), "def") << name;
    }
    // The Or readers give the default on a type mismatch instead of throwing, and they warn.
    EXPECT_EQ(reg.ReadIntegerOr("Text", 3), 3);  // a text where an integer is read
    EXPECT_FALSE(reg.ReadBoolOr("Text", false));
    EXPECT_EQ(reg.ReadStringOr("Good", "d"), "d");
    EXPECT_EQ(reg.ReadIntegerOr("Good", 0), -7);
    // %3D is decoded to =.
    EXPECT_EQ(reg.ReadString("Name"), "a=b");
    // Value names come in file order; the damaged lines are left out.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"Text", "Good", "Name"}));
    auto warned = [&](const std::string& part) {
        for (const auto& w : warnings)
            if (w.find(part) != std::string::npos) return true;
        return false;
    };
    // Damaged lines are warned with their raw text, type mismatches with the quoted value name.
    for (const char* part : {"Bad1=d:abc", "Bad2=d:9999", "Bad3=s:%zz", "Bad%q=s:x", "\"Text\"", "\"Good\""})
        EXPECT_TRUE(warned(part)) << part;
    TMruList mru("Software\\Quorvane\\Sheetmere\\TableSessions", 10, store);
    // The list skips Item0, which holds an integer, and keeps the string item.
    EXPECT_EQ(mru.Items(), (std::vector<std::string>{"kept.uld"}));
    // Reading, warnings included, left the file byte for byte as it was.
    EXPECT_EQ(testsupport::ReadFile(store), text);
    SetRegistryWarningHandler(nullptr);
}
