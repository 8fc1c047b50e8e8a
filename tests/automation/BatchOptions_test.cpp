/*
 * Tests the batch options behind the script writer: the order of validation messages, default log
 * and script names, masking of the password in option text, and the sh script that runs a session.
 * The script test runs each written script and compares the arguments it passes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "automation/BatchOptions.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

// Validate reports only the first missing field, in the order session file, log file, batch file.
TEST(BatchOptions, ValidateMessagesInOrder) {
    TBatchOptions o;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, "Please enter sessoin file name.");
    o.SessionFile = "a.uld";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, "Please enter log file name.");
    o.LogFile = "a.log";
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, "Please enter batch file name.");
    o.BatchFile = "a.sh";
    EXPECT_TRUE(o.Validate());
}

TEST(BatchOptions, DefaultNames) {
    // The session's extension is replaced by .log or .sh; a name without an extension just gets
    // one.
    EXPECT_EQ(DefaultLogFileFor("/x/orders.uld"), "/x/orders.log");
    EXPECT_EQ(DefaultBatchFileFor("/x/orders.uld"), "/x/orders.sh");
    EXPECT_EQ(DefaultBatchFileFor("/x/orders"), "/x/orders.sh");
}

TEST(BatchOptions, MaskPassword) {
    EXPECT_EQ(MaskPassword("oracle_username=\"scott\" oracle_password=\"tiger\" oracle_database=\"db\""),
              "oracle_username=\"scott\" oracle_password=\"******\" oracle_database=\"db\"");
    EXPECT_EQ(MaskPassword("user=a"), "user=a");
    // Only the first password= value is masked; later ones stay as they are.
    EXPECT_EQ(MaskPassword("password=\"a\" password=\"b\""), "password=\"******\" password=\"b\"");
}

// The option text escapes quotes, "$", "`" and backslashes in values: none of a password
// may show, whatever it holds, and the text after it stays.
TEST(BatchOptions, MaskPasswordHidesEscapedCharacters) {
    // Goes through GetParamsText so that the password is escaped as in real option text before
    // masking.
    auto masked = [](const std::string& password) {
        TOracleDBLogonOption o;
        o.Username = "scott";
        o.Password = password;
        o.Database = "db";
        return MaskPassword(o.GetParamsText());
    };
    const std::string plain = masked("tiger");
    EXPECT_NE(plain.find(" oracle_password=\"******\" oracle_database=\"db\""), std::string::npos) << plain;
    // Every password must mask to the same text as tiger. The whole escaped value is hidden and
    // oracle_database="db" follows unchanged.
    for (std::string password : {"ti\"ger", "\"", "\"\"", "a\\", "a\\\"b", "x$y`z", "end\\", "\" oracle_x=\""})
        EXPECT_EQ(masked(password), plain) << password;
}

// Hostile file names stay file names: the script, run by sh, passes them unchanged.
TEST(BatchOptions, ScriptQuotesEveryValueForSh) {
    TempDir dir;
    std::string echo = dir.File("args.sh");
    // This program prints each argument on its own line, so the output shows exactly what sh
    // passed to it.
    WriteFile(echo, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done\n");
    chmod(echo.c_str(), 0755);
    const std::string names[] = {"plain.uld", "with blank.uld", "it's.uld", "$(touch pwned).uld",
                                 "`touch pwned`.uld", "a\"b.uld", "semi;colon&.uld"};
    for (const auto& n : names) {
        TBatchOptions o;
        o.ProgramPath = echo;
        o.SessionFile = dir.File(n);
        o.LogFile = dir.File(n + ".log");
        o.BatchFile = dir.File("run.sh");
        o.Write();
        struct stat st;
        ASSERT_EQ(stat(o.BatchFile.c_str(), &st), 0);
        // Write makes the script executable for its owner.
        EXPECT_TRUE(st.st_mode & S_IXUSR);
        std::string out;
        EXPECT_EQ(testsupport::Run(ShellQuote(o.BatchFile), &out), 0);
        EXPECT_EQ(out, "session=" + o.SessionFile + "\nlogfile=" + o.LogFile + "\n") << n;
        // No name may make the shell run a command substitution.
        EXPECT_FALSE(FileExists(dir.File("pwned")));
    }
    TBatchOptions o;
    o.ProgramPath = "/usr/bin/sheetmere";
    o.SessionFile = "/s/a b.uld";
    o.LogFile = "/s/a b.log";
    // Each path is wrapped in single quotes. Two blanks separate the program from session=.
    EXPECT_EQ(o.ScriptText(), "#!/bin/sh\n'/usr/bin/sheetmere'  session='/s/a b.uld' logfile='/s/a b.log'\n");
}
