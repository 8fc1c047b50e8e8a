// Line breaks cannot forge keys: one table of hostile values through the session writer
// (refused), the registry store (kept exactly, in one line) and the script writer (quoted).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "automation/BatchOptions.h"
#include "automation/ExportSupport.h"
#include "platform/Registry.h"
#include "session/MyIniFile.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
const char* const kHostile[] = {
    "v\nSaveType=Append", "new\rline", "a\r\nb", "x\n[Unload]\nDestFile=/etc/passwd", "tail\n",
    "it's $(touch pwned) `id` \"q\" \\ ; & | > <",
};
}  // namespace

TEST(LineBreaks, HostileValuesThroughSessionRegistryAndScript) {
    TempDir dir;
    setenv("XDG_CONFIG_HOME", dir.File(".config").c_str(), 1);
    // A program that prints each argument it gets, each followed by a NUL.
    WriteFile(dir.File("args.sh"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done\n");
    chmod(dir.File("args.sh").c_str(), 0755);
    const std::string session = dir.File("s.uld");
    WriteFile(session, "[Unload]\r\nSheetName=old\r\nSaveType=Replace\r\n");
    int n = 0;
    for (const std::string value : kHostile) {
        SCOPED_TRACE(value);
        const bool breaks = value.find_first_of("\r\n") != std::string::npos;
        // Session file: refused with a message, the file as it was.
        std::string error = ErrorOf([&] { SessionWriteString(session, "Unload", "SheetName", value); });
        if (breaks) {
            EXPECT_NE(error.find("The value of SheetName in [Unload] holds a line break"), std::string::npos) << error;
            EXPECT_EQ(ReadFile(session), "[Unload]\r\nSheetName=old\r\nSaveType=Replace\r\n");
        } else {
            EXPECT_EQ(error, "");
            WriteFile(session, "[Unload]\r\nSheetName=old\r\nSaveType=Replace\r\n");
        }
        // Registry store: the value comes back whole and adds no line of its own.
        WriteRegString("Software\\Quorvane\\Sheetmere\\Hostile", "Name", value);
        EXPECT_EQ(ReadRegString("Software\\Quorvane\\Sheetmere\\Hostile", "Name"), value);
        std::string store = ReadFile(dir.File(".config/Sheetmere/registry.ini"));
        EXPECT_EQ(store.find("\nSaveType="), std::string::npos) << store;
        EXPECT_EQ(store.find("\nDestFile="), std::string::npos) << store;
        // Script: every value reaches the program as it was given.
        std::string folder = dir.File("f" + std::to_string(++n) + value);
        TBatchOptions batch;
        batch.SessionFile = folder + "/s.uld";
        batch.LogFile = value;
        batch.BatchFile = dir.File("run" + std::to_string(n) + ".sh");
        batch.ProgramPath = dir.File("args.sh");
        batch.Write();
        std::string out;
        ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.Path()) + " && sh " + ShellQuote(batch.BatchFile), &out), 0);
        EXPECT_EQ(out, std::string("session=") + folder + "/s.uld" + '\0' + "logfile=" + value + '\0');
        EXPECT_FALSE(FileExists(dir.File("pwned")));
    }
    unsetenv("XDG_CONFIG_HOME");
}

// The command line: a name with a line break is neither run nor saved into a session.
TEST(LineBreaks, ArgumentsWithALineBreakAreRefused) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"), "create table t (a int); insert into t values (1);");
    const std::vector<std::string> cases[] = {
        {"table=t", "sheet=v\nSaveType=Append"},
        {"table=new\nline", "sheet=s"},
    };
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"dbtype=SQLite", "database=d.db", "out=t.xlsx", "save_session=x.uld"};
        args.insert(args.end(), extra.begin(), extra.end());
        TRun r = RunSheetmere(dir, args);
        EXPECT_NE(r.code, 0) << r.out;
        EXPECT_NE(r.out.find("holds a line break, which a session file cannot hold"), std::string::npos) << r.out;
        EXPECT_FALSE(FileExists(dir.File("x.uld")));
        EXPECT_FALSE(FileExists(dir.File("t.xlsx")));
    }
}
