#pragma once
// Runs one session unattended: open it (or take one built from arguments), convert it,
// report to the log file and, when given, to the command line's reporter.
#include <memory>
#include <string>

class TConvertSessionObjectFactory;
class TConvertSession;
class TBatchOutputer;

class TConvertSessionCmdHandler {
public:
    explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : FFactory(factory) {}
    // True when every item of the session fully succeeded.
    bool Run(const std::string& sessionFile, const std::string& logFile, TBatchOutputer* reporter = nullptr);
    bool Run(std::unique_ptr<TConvertSession> session, const std::string& logFile, TBatchOutputer* reporter);

private:
    TConvertSessionObjectFactory* FFactory;
};
