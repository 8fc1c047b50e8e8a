#pragma once
// The command line's outputer: report lines go to the log file; on a terminal a
// progress line (rows, rate, elapsed) is kept up to date on standard error.
#include <cstdint>

#include "engine/ConvertOutputer.h"

class TLogConvertOutputer : public TConvertOutputer {
public:
    void ShowError() override;
    void ShowNotice() override;
    void ShowStart() override;
    void ShowEnd() override;
    void ShowProgress() override;

    // Draw the progress line on standard error (set when it is a terminal).
    bool TerminalProgress = false;

private:
    void DrawProgress(bool final);
    std::uint64_t FCalls = 0;
    double FLastDraw = 0;
    bool FDrawn = false;
};

// Whether standard error is a terminal (not under cron, not redirected).
bool StdErrIsTerminal();
