#pragma once
// The item progress of a session of several items: a second progress display on the run
// page, moved on by every item that was converted (wholly or partly).
#include <memory>
#include <string>

#include "engine/BatchOutputer.h"
#include "ui/run/GUIProgressMonitor.h"

class TProgressBatchOutputer : public TBatchOutputer {
public:
    TProgressBatchOutputer();
    ~TProgressBatchOutputer() override;

    void StartItem(const std::string& sourceName) override;
    void SetItemResult(const std::string& result) override;
    void SetItemRows(int count) override {}
    void SetItemTarget(const std::string& targetName) override;
    void Reset() override;
    void SetItemCount(int count) override;
    void Finish(int totalRows) override;
    void Notice(const std::string& text) override;

    TGUIProgressMonitor& Monitor() { return *FMonitor; }
    int CountedItems() const { return FCounted; }

private:
    void MaybeProgress();
    std::unique_ptr<TGUIProgressMonitor> FMonitor;
    std::string FName, FTarget;
    int FCounted = 0;
};
