#include "platform/WorkPulse.h"

namespace {
// Per thread: a hook set by the window's thread is never called from a helper thread.
thread_local const TWorkPulseHook* gHook = nullptr;
}  // namespace

TWorkPulseScope::TWorkPulseScope(TWorkPulseHook hook) : FHook(std::move(hook)), FPrevious(gHook) {
    gHook = FHook ? &FHook : nullptr;
}

TWorkPulseScope::~TWorkPulseScope() { gHook = FPrevious; }

bool HasWorkPulse() { return gHook != nullptr; }

void WorkPulse() {
    if (gHook) (*gHook)();
}
