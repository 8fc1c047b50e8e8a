/*
 * Reports a conversion run to the log file and, when TerminalProgress is set, keeps one
 * carriage-return progress line on standard error. ShowStart resets the throttle state.
 * ShowProgress draws at most once per 1024 calls and 250 ms. ShowEnd closes a half-drawn line
 * before writing the source, target and summary lines.
 */
#include "engine/LogConvertOutputer.h"

#include <unistd.h>

#include <cstdio>

bool StdErrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

void TLogConvertOutputer::ShowError() { Output(Status->LastError); }

void TLogConvertOutputer::ShowNotice() { Output(Status->Message); }

void TLogConvertOutputer::ShowStart() {
    FCalls = 0;
    FLastDraw = 0;
    FDrawn = false;
}

void TLogConvertOutputer::ShowEnd() {
    // A line left open by DrawProgress(false) is redrawn with its newline, so the summary starts
    // on a fresh line.
    if (FDrawn) DrawProgress(true);
    std::string line = std::to_string(Status->Processed) + " records" + "    Elapsed: " + FormatDurationMs(Status->Duration());
    if (Status->Errors > 0) line += ".  " + std::to_string(Status->Errors) + " rows can not convert.";
    if (!Status->SourceDescription.empty() && !Status->TargetDescription.empty()) {
        Output(Status->SourceDescription);
        Output(Status->TargetDescription);
    }
    Output(line);
}

void TLogConvertOutputer::ShowProgress() {
    if (!TerminalProgress) return;
    // Looking at the clock for every row would cost more than the row itself.
    if ((++FCalls & 1023) != 0) return;
    double now = TConvertStatus::Now();
    // Only every 1024th call reaches the clock, and it still draws only once 250 ms have passed
    // since the last draw.
    if (now - FLastDraw < 250) return;
    FLastDraw = now;
    DrawProgress(false);
}

void TLogConvertOutputer::DrawProgress(bool final) {
    double elapsed = TConvertStatus::Now() - Status->StartTime;
    double rate = elapsed > 0 ? Status->Processed * 1000.0 / elapsed : 0;
    std::string total = Status->Total >= 0 ? " / " + std::to_string(Status->Total) : "";
    std::fprintf(stderr, "\r%d%s rows  %.0f rows/s  %s%s", Status->Processed, total.c_str(), rate,
                 FormatDurationSec(elapsed).c_str(), final ? "\n" : "   ");
    std::fflush(stderr);
    // After the final draw the line is closed, so a later ShowEnd does not draw it again.
    FDrawn = !final;
}

REGISTER_CLASS(TLogConvertOutputer);
