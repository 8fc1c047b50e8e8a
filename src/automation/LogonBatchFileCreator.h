#pragma once
// Makes batch scripts for saved sessions; the application creates one at start-up with
// the logon options of its database connections. The dialog belongs to the window mode.
#include <memory>
#include <string>

#include "automation/LogonBatchOptions.h"

class TDBLogonOption;

class TLogonBatchFileCreator {
public:
    TLogonBatchFileCreator(TDBLogonOption* source, TDBLogonOption* dest) : SourceLogonOption(source), DestLogonOption(dest) {}
    virtual ~TLogonBatchFileCreator() = default;

    // Options for a session file with the proposed log and script names.
    std::unique_ptr<TLogonBatchOptions> NewOptions(const std::string& sessionFile = "") const;
    // Validates and writes; false with the message when a check fails.
    bool Create(TLogonBatchOptions& options, std::string& message) const;
    // The option-string texts shown for the connections, password masked.
    std::string SourceParamsText() const;
    std::string DestParamsText() const;

    std::string KeywordMode;  // empty: the keyword stays "session"
    TDBLogonOption* SourceLogonOption;
    TDBLogonOption* DestLogonOption;
};
