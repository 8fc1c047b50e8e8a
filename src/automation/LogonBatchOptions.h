#pragma once
// A batch script whose session file carries the connection settings, so the unattended
// run logs on by itself.
#include "automation/BatchOptions.h"

class TDBLogonOption;

class TLogonBatchOptions : public TBatchOptions {
public:
    TLogonBatchOptions(TDBLogonOption* source, TDBLogonOption* dest) : SourceLogonOption(source), DestLogonOption(dest) {}
    bool Validate() override;
    // Writes "SourceDB" (and "TargetDB") into the session file, then the script.
    void Write() override;

    TDBLogonOption* SourceLogonOption;  // borrowed; may be none
    TDBLogonOption* DestLogonOption;
};
