#pragma once
// An outputer that follows the status of the item being converted.
#include "engine/ConvertStatus.h"
#include "engine/Outputer.h"

class TConvertOutputer : public TOutputer {
public:
    // Sets the status's callbacks to the Show operations below.
    void Attach() override;
    virtual void ShowError() = 0;
    virtual void ShowNotice() = 0;
    virtual void ShowStart() = 0;
    virtual void ShowEnd() = 0;
    virtual void ShowProgress() = 0;

    TConvertStatus* Status = nullptr;
};

// "hh:mm:ss.zzz" of a duration in milliseconds.
std::string FormatDurationMs(double milliseconds);
// "hh:mm:ss" with the seconds rounded.
std::string FormatDurationSec(double milliseconds);
