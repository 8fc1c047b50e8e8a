/*
 * Tests the logger through its appenders: which levels each appender's threshold lets through, the
 * case-insensitive registry of named loggers, the memory appender's trimming, and errors captured
 * in window mode and reported once through a hook. Appenders are plain locals added to a logger
 * from the registry, so each test removes them before they go out of scope.
 */
#include <gtest/gtest.h>

#include <regex>

#include "app/Logger.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;

// The file appender at info gets i, e and level 7, so three lines. The default memory appender
// gets all four messages. The error appender gets e and level 7, since 7 is compared by its value
// and lies above error.
TEST(Logger, LevelsReachTheAppendersWhoseThresholdTheyMeet) {
    TempDir dir;
    TFileLogAppender cmdline(dir.File("run.log"));
    cmdline.SetInfoLevel();
    TMemoryLogAppender debugMem, errorMem;
    errorMem.SetErrorLevel();
    TFileLogAppender empty("");  // accepts messages and writes nothing
    TLogger& logger = TLog::GetLogger("LevelsTest");
    logger.AddAppender(&cmdline);
    logger.AddAppender(&debugMem);
    logger.AddAppender(&errorMem);
    logger.AddAppender(&empty);
    logger.Debug("d");
    logger.Info("i");
    logger.Error("e");
    logger.Log(7, "odd level");
    // The logger holds these appenders by pointer; they are removed before the locals are
    // destroyed.
    for (auto* a : std::initializer_list<TLogAppender*>{&cmdline, &debugMem, &errorMem, &empty}) logger.RemoveAppender(a);

    std::string text = ReadFile(dir.File("run.log"));
    // A level outside 1..4 is tagged debug but still compared by its value.
    std::regex file(R"((\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] \[(info\]\ti|error\]\te|debug\]\todd level)\r\n){3})");
    EXPECT_TRUE(std::regex_match(text, file)) << text;
    ASSERT_EQ(debugMem.Lines().size(), 4u);
    EXPECT_NE(debugMem.Lines()[3].find("\t[debug]\todd level"), std::string::npos);
    ASSERT_EQ(errorMem.Lines().size(), 2u);
    EXPECT_NE(errorMem.Lines()[0].find("[error]\te"), std::string::npos);
}

TEST(Logger, RegistryIgnoresCase) {
    // GetLogger hands back the same object for names that differ only in case; the empty name and
    // CMDLINE reach the global and command-line loggers.
    EXPECT_EQ(&TLog::GetLogger("global"), &TLog::GetLogger("Global"));
    EXPECT_EQ(&TLog::GetLogger(""), &GlobalLog());
    EXPECT_EQ(&TLog::GetLogger("CMDLINE"), &CmdLineLog());
}

// 1000 appends of 40 bytes pass MaxSize unchecked. The 1001st checks the size, keeps the tail of
// exactly 1024 bytes led by dots, and resets AppendCount to 0.
TEST(Logger, MemoryLogTrimsOnEvery1001stAppend) {
    TMemoryLogAppender log;
    log.MaxSize = 1024;
    std::string msg(40, 'x');
    for (int i = 0; i < 1000; ++i) log.Append(msg);  // counted, never checked
    EXPECT_GT(log.GetText().size(), 1024u);
    log.Append("last");  // the 1001st append checks and trims
    std::string text = log.GetText();
    EXPECT_EQ(text.size(), 1024u);
    EXPECT_EQ(text.substr(0, 6), "......");
    EXPECT_NE(text.find("\tlast\r\n"), std::string::npos);
    EXPECT_EQ(log.AppendCount, 0);
}

TEST(Logger, CapturedErrorsAreReportedOnce) {
    static std::string reported;
    // The hook is a lambda without captures, so it writes to a static string.
    SetErrorReportHook([](const std::string& m, const std::string& details) { reported = m + "|" + details; });
    EXPECT_FALSE(HasCapturedErrors());
    ReportCapturedErrors("Convert Has Exception.");  // nothing captured: nothing shown
    EXPECT_EQ(reported, "");
    TempDir dir;
    CreateWindowModeLogs(dir.File("exception.log"));
    // Info is not captured; only the error line makes HasCapturedErrors true, and reporting clears
    // it.
    GlobalLog().Info("not captured");
    EXPECT_FALSE(HasCapturedErrors());
    GlobalLog().Error("boom");
    EXPECT_TRUE(HasCapturedErrors());
    ReportCapturedErrors("Convert Has Exception.");
    EXPECT_EQ(reported.substr(0, 23), "Convert Has Exception.|");
    EXPECT_NE(reported.find("[error]\tboom"), std::string::npos);
    EXPECT_FALSE(HasCapturedErrors());
    FreeWindowModeLogs();
    SetErrorReportHook(nullptr);
    // After FreeWindowModeLogs the error is in exception.log, and the info line is still in the
    // debug log text.
    EXPECT_NE(ReadFile(dir.File("exception.log")).find("[error]\tboom\r\n"), std::string::npos);
    EXPECT_NE(GetDebugLogText().find("[info]\tnot captured"), std::string::npos);
}
