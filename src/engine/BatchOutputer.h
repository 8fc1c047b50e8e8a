#pragma once
// Per-item reports of a session with several items (a second progress display).
#include <string>

class TBatchOutputer {
public:
    virtual ~TBatchOutputer() = default;
    virtual void StartItem(const std::string& sourceName) = 0;
    virtual void SetItemResult(const std::string& result) = 0;
    virtual void SetItemRows(int count) = 0;
    virtual void SetItemTarget(const std::string& targetName) = 0;
    virtual void Reset() = 0;
    virtual void SetItemCount(int count) = 0;
    virtual void Finish(int totalRows) = 0;
    virtual void Notice(const std::string& text) = 0;
};
