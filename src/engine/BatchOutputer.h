#pragma once
// Per-item reports of a session with several items (a second progress display).
#include <string>
#include <utility>
#include <vector>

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
    // Why the current item failed, in the words of its exception.
    virtual void ItemFailed(const std::string& message) {}
    // Where the current item's rows went: the file's absolute path and the sheets written.
    virtual void SetItemWritten(const std::string& file, const std::vector<std::string>& sheets) {}
    // Columns of the current item whose texts were cut to what a cell holds, with the count.
    virtual void SetItemCutTexts(const std::vector<std::pair<std::string, long long>>& cut) {}
};
