/*
 * Keeps named loggers in a process-wide registry and sends each message to the logger's appenders.
 * The "Global" logger gets the 524288-character debug memory log when it is first made. Window
 * mode adds a file exception log and a 1024-character capture log to it, both at error level. The
 * error-report hook reads the capture log.
 */
#include "app/Logger.h"
#include "base/StrUtil.h"

#include <algorithm>
#include <cctype>

// Appenders are not owned. Adding one twice makes it receive each message twice.
void TLogger::AddAppender(TLogAppender* appender) { FAppenders.push_back(appender); }

void TLogger::RemoveAppender(TLogAppender* appender) {
    FAppenders.erase(std::remove(FAppenders.begin(), FAppenders.end(), appender), FAppenders.end());
}

void TLogger::Log(int level, const std::string& text) {
    for (TLogAppender* a : FAppenders) {
        // An error-level appender (3) takes only error and fatal messages. Debug messages reach
        // debug-level appenders only.
        if (level >= a->Level) a->Append(std::string(LogLevelTag(level)) + text);
    }
}

namespace {
struct TLoggerRegistry {
    std::map<std::string, std::unique_ptr<TLogger>> loggers;
};
TLoggerRegistry& Registry() {
    static TLoggerRegistry r;
    return r;
}
// The debug memory log exists for the whole process and is attached to "Global".
TMemoryLogAppender& DebugMemory() {
    // Made with new and never deleted, so it stays valid for the whole process.
    static TMemoryLogAppender* log = [] {
        auto* a = new TMemoryLogAppender();
        a->MaxSize = 524288;
        a->SetDebugLevel();
        return a;
    }();
    return *log;
}

std::unique_ptr<TFileLogAppender> gExceptionLog;
std::unique_ptr<TMemoryLogAppender> gCaptureLog;
TErrorReportHook gErrorReportHook = nullptr;
}  // namespace

TLogger& TLog::GetLogger(const std::string& name) {
    auto& r = Registry();
    // An empty name, "Global" and "GLOBAL" all map to the one key "global".
    std::string key = LowerCase(name.empty() ? "Global" : name);
    auto it = r.loggers.find(key);
    if (it != r.loggers.end()) return *it->second;
    auto logger = std::make_unique<TLogger>();
    TLogger& ref = *logger;
    r.loggers.emplace(key, std::move(logger));
    // This runs only when the logger is created, so the debug log is attached exactly once.
    if (key == "global") ref.AddAppender(&DebugMemory());
    return ref;
}

TMemoryLogAppender* DebugMemoryLog() { return &DebugMemory(); }
std::string GetDebugLogText() { return DebugMemory().GetText(); }
void ClearDebugLog() { DebugMemory().Clear(); }

void CreateWindowModeLogs(const std::string& exceptionLogFile) {
    gExceptionLog = std::make_unique<TFileLogAppender>(exceptionLogFile);
    gExceptionLog->SetErrorLevel();
    gCaptureLog = std::make_unique<TMemoryLogAppender>();
    gCaptureLog->SetErrorLevel();
    gCaptureLog->MaxSize = 1024;
    GlobalLog().AddAppender(gExceptionLog.get());
    GlobalLog().AddAppender(gCaptureLog.get());
}

// Each appender is detached from Global before it is destroyed, so the logger never holds a freed
// pointer. Run calls this on both the normal and the thrown exit.
void FreeWindowModeLogs() {
    if (gExceptionLog) GlobalLog().RemoveAppender(gExceptionLog.get());
    if (gCaptureLog) GlobalLog().RemoveAppender(gCaptureLog.get());
    gExceptionLog.reset();
    gCaptureLog.reset();
}

// This is false outside window mode, where no capture log exists.
bool HasCapturedErrors() { return gCaptureLog && !gCaptureLog->GetText().empty(); }

void ReportCapturedErrors(const std::string& message) {
    if (!HasCapturedErrors()) return;
    if (gErrorReportHook) gErrorReportHook(message, gCaptureLog->GetText());
    // The capture log is cleared even when no hook is set.
    ClearCapturedErrors();
}

void ClearCapturedErrors() {
    if (gCaptureLog) gCaptureLog->Clear();
}

void SetErrorReportHook(TErrorReportHook hook) { gErrorReportHook = hook; }

void ShowErrorReport(const std::string& message) {
    // This does not clear the captured text. HandleException clears it afterwards.
    if (gErrorReportHook) gErrorReportHook(message, HasCapturedErrors() ? gCaptureLog->GetText() : "");
}
