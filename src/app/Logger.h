#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/LogAppender.h"

// A named logger; it does not own its appenders (their creators detach and free them).
class TLogger {
public:
    void AddAppender(TLogAppender* appender);
    void RemoveAppender(TLogAppender* appender);
    void Log(int level, const std::string& text);
    void Debug(const std::string& text) { Log(llDebug, text); }
    void Info(const std::string& text) { Log(llInfo, text); }
    void Error(const std::string& text) { Log(llError, text); }
    bool HasAppenders() const { return !FAppenders.empty(); }
private:
    std::vector<TLogAppender*> FAppenders;
};

// Process-wide registry of loggers by name (names compare without case).
class TLog {
public:
    static TLogger& GetLogger(const std::string& name = "Global");
};

// Shorthands for the two loggers the program uses.
inline TLogger& GlobalLog() { return TLog::GetLogger("Global"); }
inline TLogger& CmdLineLog() { return TLog::GetLogger("cmdline"); }

// The fixed appenders: the debug memory log (whole process) and, in window mode,
// the exception log file and the error-capture memory log.
std::string GetDebugLogText();
void ClearDebugLog();
TMemoryLogAppender* DebugMemoryLog();
void CreateWindowModeLogs(const std::string& exceptionLogFile);
void FreeWindowModeLogs();
bool HasCapturedErrors();
// Shows the message with the captured text through the error-report hook, then clears.
void ReportCapturedErrors(const std::string& message);
void ClearCapturedErrors();

// The error-report dialog is a window-mode service; the front end installs it.
using TErrorReportHook = void (*)(const std::string& message, const std::string& details);
void SetErrorReportHook(TErrorReportHook hook);
void ShowErrorReport(const std::string& message);
