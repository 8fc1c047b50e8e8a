#include "db/ConnectionGate.h"

void TConnectionGate::Enter() {
    if (FDepth++ > 0) return;
    // Without reader threads nobody else can look: the mutex is spared (a preview reads
    // many values, each a call).
    FLocked = FReaders > 0;
    if (!FLocked) {
        FBusy = true;
        return;
    }
    std::unique_lock<std::mutex> lock(FMutex);
    FWanted.fetch_add(1, std::memory_order_relaxed);
    FChanged.wait(lock, [this] { return !FBusy; });
    FWanted.fetch_sub(1, std::memory_order_relaxed);
    FBusy = true;
}

void TConnectionGate::Leave() {
    if (--FDepth > 0) return;
    // A reader started during this use waits for the gate: it needs the signal.
    if (!FLocked && FReaders == 0) {
        FBusy = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FBusy = false;
    }
    FChanged.notify_all();
}

bool TConnectionGate::EnterReader(const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [&] { return stop.load() || (!FBusy && FWanted.load(std::memory_order_relaxed) == 0); });
    if (stop.load()) return false;
    FBusy = true;
    return true;
}

void TConnectionGate::LeaveReader() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FBusy = false;
    }
    FChanged.notify_all();
}

void TConnectionGate::Wake() {
    { std::lock_guard<std::mutex> lock(FMutex); }
    FChanged.notify_all();
}
