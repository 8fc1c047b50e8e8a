/*
 * Routes each event of the attached status to the outputer's matching Show operation, and formats
 * millisecond durations as clock text.
 */
#include "engine/ConvertOutputer.h"

#include <cmath>
#include <cstdio>

void TConvertOutputer::Attach() {
    // Without a status there are no callbacks to set.
    if (!Status) return;
    Status->OnError = [this](TConvertStatus&) { ShowError(); };
    Status->OnMessage = [this](TConvertStatus&) { ShowNotice(); };
    Status->OnStart = [this](TConvertStatus&) { ShowStart(); };
    Status->OnEnd = [this](TConvertStatus&) { ShowEnd(); };
    Status->OnProgress = [this](TConvertStatus&) { ShowProgress(); };
}

// Negative input counts as zero, and hours do not wrap: 90061001 ms gives "25:01:01.001".
std::string FormatDurationMs(double milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    long long ms = static_cast<long long>(milliseconds);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld.%.3lld", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60,
                  ms % 1000);
    return buf;
}

std::string FormatDurationSec(double milliseconds) {
    if (milliseconds < 0) milliseconds = 0;
    // The seconds are rounded to the nearest whole second, so 1500 ms gives "00:00:02".
    long long s = std::llround(milliseconds / 1000.0);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.2lld:%.2lld:%.2lld", s / 3600, (s / 60) % 60, s % 60);
    return buf;
}
