/*
 * Turns row counts into what the progress controls show. SetTotal fixes the bar maximum. Progress
 * acts only on multiples of Step and sets the bar, the percent and the elapsed and remaining
 * message. SetPosition moves the bar and percent without touching the message.
 */
#include "engine/ProgressMonitor.h"

#include <cstdio>

#include "engine/ConvertOutputer.h"
#include "engine/ConvertStatus.h"

int ProgressStep(int total, int stepLimit) {
    int step;
    if (total < 100)
        step = 1;
    else if (total < 1000)
        step = 10;
    else if (total <= 9999)
        step = 100;
    else
        step = static_cast<int>((static_cast<long long>(total) + 99) / 100);
    if (stepLimit > 0 && step > stepLimit) step = stepLimit;
    return step < 1 ? 1 : step;
}

double TProgressMonitor::Elapsed() const { return TConvertStatus::Now() - StartTime; }

void TProgressMonitor::SetTotal(int n) {
    TotalUnknown = n == -1;
    BarMax = TotalUnknown ? 0 : n;
    Total = n;
}

void TProgressMonitor::SetBarPosition(int n) {
    // With an unknown total the maximum stays one past the position, so the bar moves but never
    // reads full.
    if (TotalUnknown) BarMax = n + 1;
    int pos = n < 0 ? 0 : n;
    if (pos > BarMax) pos = BarMax;
    BarPosition = pos;
}

void TProgressMonitor::SetPercent(int n) {
    char buf[32];
    // Only called when Total > 0, so there is no division by zero: 50 of 200 gives "25 %".
    std::snprintf(buf, sizeof buf, "%.0f %%", n * 100.0 / Total);
    Percent = buf;
}

void TProgressMonitor::Progress(int n) {
    // A zero step would make the modulo below divide by zero.
    if (Step == 0) Step = 1;
    if (n % Step != 0) return;
    ++Redraws;
    SetBarPosition(n);
    std::string totalText;
    if (Total > 0) {
        SetPercent(n);
        totalText = std::to_string(Total);
    } else {
        totalText = "> " + std::to_string(n);
    }
    double elapsed = Elapsed();
    // Elapsed time is scaled by the fraction done: 20 s for 50 of 200 rows gives 80 - 20 = 60 s
    // remaining.
    double remaining = (n == 0 || Total <= 0) ? 0 : elapsed / (static_cast<double>(n) / Total) - elapsed;
    SetMessage(std::to_string(n) + " " + UnitWord + " / " + totalText + " " + UnitWord + "    Elapsed: " +
               FormatDurationSec(elapsed) + "    Remaining: " + FormatDurationSec(remaining));
}

void TProgressMonitor::SetPosition(int n) {
    SetBarPosition(n);
    // An unknown total fills the bar up to the given position.
    if (TotalUnknown) BarMax = n;
    if (Total > 0) SetPercent(n);
}

void TProgressMonitor::Reset() {
    BarPosition = 0;
    Message.clear();
    Percent.clear();
    Notice.clear();
}
