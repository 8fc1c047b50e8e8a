/*
 * Turns the executor's per-item calls into moves of a second progress display. An item is counted
 * when its result is anything but "Failed". Each call that can change the count or the names asks
 * the monitor to show the count, but only once both a source and a target name are known.
 */
#include "ui/run/ProgressBatchOutputer.h"

#include "engine/ConvertStatus.h"

TProgressBatchOutputer::TProgressBatchOutputer() : FMonitor(std::make_unique<TGUIProgressMonitor>()) {
    FMonitor->Step = 1;
}

TProgressBatchOutputer::~TProgressBatchOutputer() = default;

// StartItem clears the target, so a new item is drawn only after its target name arrives.
void TProgressBatchOutputer::MaybeProgress() {
    if (!FName.empty() && !FTarget.empty()) FMonitor->Progress(FCounted);
}

void TProgressBatchOutputer::StartItem(const std::string& sourceName) {
    FName = sourceName;
    FTarget.clear();
    MaybeProgress();
}

void TProgressBatchOutputer::SetItemResult(const std::string& result) {
    // Any result other than "Failed", a partial one included, counts the item.
    if (result != "Failed") ++FCounted;
    MaybeProgress();
}

void TProgressBatchOutputer::SetItemTarget(const std::string& targetName) {
    FTarget = targetName;
    MaybeProgress();
}

void TProgressBatchOutputer::Reset() {
    FMonitor->Reset();
    FMonitor->StartTime = TConvertStatus::Now();
    FName.clear();
    FTarget.clear();
    FCounted = 0;
}

void TProgressBatchOutputer::SetItemCount(int count) {
    FMonitor->SetTotal(count);
    // Worked: 250 items keep a step of 1; 5000 items give (5000 + 99) / 100 = 50, so the bar
    // redraws about 100 times.
    FMonitor->Step = count > 1000 ? (count + 99) / 100 : 1;
}

void TProgressBatchOutputer::Finish(int totalRows) { FMonitor->AppendMessage("Total Records: " + std::to_string(totalRows)); }

void TProgressBatchOutputer::Notice(const std::string& text) { FMonitor->SetNotice(text); }
