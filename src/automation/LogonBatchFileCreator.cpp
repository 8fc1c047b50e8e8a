/*
 * Prepares and writes logon batch scripts: NewOptions pairs both logon options with the proposed
 * log and script names, Create validates and then writes, and the two text methods show each
 * connection's settings with the password masked.
 */
#include "automation/LogonBatchFileCreator.h"

#include "db/DBLogonOption.h"

std::unique_ptr<TLogonBatchOptions> TLogonBatchFileCreator::NewOptions(const std::string& sessionFile) const {
    auto o = std::make_unique<TLogonBatchOptions>(SourceLogonOption, DestLogonOption);
    // An empty session file skips the naming, leaving the session, log and script names as
    // constructed.
    if (!sessionFile.empty()) {
        o->SessionFile = sessionFile;
        o->LogFile = DefaultLogFileFor(sessionFile);
        o->BatchFile = DefaultBatchFileFor(sessionFile);
    }
    return o;
}

bool TLogonBatchFileCreator::Create(TLogonBatchOptions& options, std::string& message) const {
    if (!options.Validate()) {
        message = options.ErrorMessage;
        return false;
    }
    options.Write();
    message = "File " + options.BatchFile + " Created.";
    return true;
}

std::string TLogonBatchFileCreator::SourceParamsText() const {
    return SourceLogonOption ? MaskPassword(SourceLogonOption->GetParamsText()) : "";
}

std::string TLogonBatchFileCreator::DestParamsText() const {
    return DestLogonOption ? MaskPassword(DestLogonOption->GetParamsText()) : "";
}
