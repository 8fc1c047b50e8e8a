/*
 * Checks both logon options before the base batch checks, and on write saves them into the session
 * file's "SourceDB" and "TargetDB" sections before the script itself is written.
 */
#include "automation/LogonBatchOptions.h"

#include <sys/stat.h>

#include "db/DBLogonOption.h"
#include "platform/IniFile.h"

bool TLogonBatchOptions::Validate() {
    // The first failing check wins, and its message is copied so that Create can report it.
    if (SourceLogonOption && !SourceLogonOption->Validate()) {
        ErrorMessage = SourceLogonOption->ErrorMessage;
        return false;
    }
    if (DestLogonOption && !DestLogonOption->Validate()) {
        ErrorMessage = DestLogonOption->ErrorMessage;
        return false;
    }
    return TBatchOptions::Validate();
}

void TLogonBatchOptions::Write() {
    if (SourceLogonOption) SourceLogonOption->SaveToIni(SessionFile, "SourceDB");
    if (DestLogonOption) DestLogonOption->SaveToIni(SessionFile, "TargetDB");
    // The session file now holds an enciphered password: only its owner may read it.
    bool hasPassword = (SourceLogonOption && !SourceLogonOption->Password.empty()) ||
                       (DestLogonOption && !DestLogonOption->Password.empty());
    if (hasPassword) ::chmod(SessionFile.c_str(), 0600);
    TBatchOptions::Write();
}
