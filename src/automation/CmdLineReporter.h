#pragma once
// What a command-line run says on standard error: errors as they happen, warnings, and
// one closing line with what was written (or why not). The log file is not touched here.
#include <string>
#include <utility>
#include <vector>

#include "engine/BatchOutputer.h"

// "sheetmere: error: " + text, on standard error.
void PrintError(const std::string& text);
void PrintWarning(const std::string& text);
// 1000000 -> "1,000,000".
std::string GroupedNumber(long long n);

class TCmdLineReporter : public TBatchOutputer {
public:
    void StartItem(const std::string& sourceName) override;
    void SetItemResult(const std::string& result) override;
    void SetItemRows(int count) override;
    void SetItemTarget(const std::string&) override {}
    void Reset() override;
    void SetItemCount(int count) override { FItemCount = count; }
    void Finish(int totalRows) override { FTotalRows = totalRows; }
    void Notice(const std::string& text) override { PrintWarning(text); }
    void ItemFailed(const std::string& message) override;
    void SetItemWritten(const std::string& file, const std::vector<std::string>& sheets) override;
    void SetItemCutTexts(const std::vector<std::pair<std::string, long long>>& cut) override;

    // The closing line, without the "sheetmere: " prefix: "wrote 3 rows to /a/b.xlsx [b]",
    // or "error: ..." when an item failed.
    std::string Summary() const;
    bool AllSucceeded() const { return FNotDone.empty(); }

private:
    std::string FItem;
    int FItemCount = 0;
    long long FRows = 0;
    int FTotalRows = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> FFiles;  // file -> sheets
    std::vector<std::string> FNotDone;
    std::vector<std::pair<std::string, long long>> FCutTexts;  // column -> cut cells
};
