#pragma once
// Long steps that are not rows (reading an existing workbook, saving one) call WorkPulse
// now and then (every few thousand rows, every megabyte copied, while waiting for a helper
// thread), so that whoever started them on this thread gets a word in: a window repaints
// and takes its Stop button. The caller installs its hook for the thread it runs on with
// TWorkPulseScope; helper threads and the command line have none, and a pulse without a
// hook costs one test. The hook may raise to end the work (a Stop before anything was
// written): code that pulses must be ready for an exception there, as for a read error.
#include <functional>

using TWorkPulseHook = std::function<void()>;

class TWorkPulseScope {
public:
    explicit TWorkPulseScope(TWorkPulseHook hook);
    ~TWorkPulseScope();
    TWorkPulseScope(const TWorkPulseScope&) = delete;
    TWorkPulseScope& operator=(const TWorkPulseScope&) = delete;

private:
    TWorkPulseHook FHook;
    const TWorkPulseHook* FPrevious;
};

// Calls this thread's hook, if any.
void WorkPulse();
// Whether this thread has a hook (a wait may then pulse instead of blocking).
bool HasWorkPulse();

// One pulse every 4096 calls: for loops over rows or cells, which count and compare only.
inline void WorkPulseEvery4k(unsigned& counter) {
    if ((++counter & 0xFFFu) == 0) WorkPulse();
}
