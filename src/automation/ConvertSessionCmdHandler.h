#pragma once
// Runs one session file unattended: open it, convert it, report to the log file.
#include <string>

class TConvertSessionObjectFactory;

class TConvertSessionCmdHandler {
public:
    explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory* factory) : FFactory(factory) {}
    // True when every item of the session fully succeeded.
    bool Run(const std::string& sessionFile, const std::string& logFile);

private:
    TConvertSessionObjectFactory* FFactory;
};
