/*
 * Collects what a command-line export run reports through the batch-outputer callbacks and turns
 * it into text on standard error. Errors and notices are printed as they arrive, each with the
 * program's prefix. Everything else is kept: rows are summed, files are merged by name with unique
 * sheets, and cut-text counts are summed per column. Items whose result is not "Success" are
 * remembered under the name StartItem set. Summary reads this state at the end of a run, and Reset
 * empties it between runs.
 */
#include "automation/CmdLineReporter.h"

#include <cstdio>

void PrintError(const std::string& text) {
    std::fprintf(stderr, "sheetmere: error: %s\n", text.c_str());
    std::fflush(stderr);
}

void PrintWarning(const std::string& text) {
    std::fprintf(stderr, "sheetmere: warning: %s\n", text.c_str());
    std::fflush(stderr);
}

// Works on the digits of the absolute value and puts a comma before each digit whose count of
// remaining digits is a multiple of three. For example, 1234567 has 7 digits, so commas go before
// index 1 (6 left) and index 4 (3 left), giving "1,234,567"; the sign is put back afterwards.
std::string GroupedNumber(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string r;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) r += ',';
        r += digits[i];
    }
    return n < 0 ? "-" + r : r;
}

void TCmdLineReporter::Reset() {
    FItem.clear();
    FRows = 0;
    FTotalRows = 0;
    FFiles.clear();
    FNotDone.clear();
    FCutTexts.clear();
}

void TCmdLineReporter::StartItem(const std::string& sourceName) { FItem = sourceName; }

void TCmdLineReporter::SetItemResult(const std::string& result) {
    // Any result other than exactly "Success" marks the current item as not done.
    if (result != "Success") FNotDone.push_back(FItem);
}

// Adds rather than sets, so FRows is the total over all items since Reset.
void TCmdLineReporter::SetItemRows(int count) { FRows += count; }

void TCmdLineReporter::ItemFailed(const std::string& message) {
    PrintError(FItem.empty() ? message : FItem + ": " + message);
}

// A file written by several items is listed once, with new sheets appended in first-seen order and
// repeats dropped: [x] and then [x, y] for "a.xlsx" leave [x, y].
void TCmdLineReporter::SetItemWritten(const std::string& file, const std::vector<std::string>& sheets) {
    for (auto& f : FFiles) {
        if (f.first != file) continue;
        for (const auto& s : sheets) {
            bool known = false;
            for (const auto& k : f.second) known = known || k == s;
            if (!known) f.second.push_back(s);
        }
        return;
    }
    FFiles.emplace_back(file, sheets);
}

// A column already seen has its count added to, and columns keep their first-seen order: (A,2) and
// then (A,3),(B,1) give A 5, B 1.
void TCmdLineReporter::SetItemCutTexts(const std::vector<std::pair<std::string, long long>>& cut) {
    for (const auto& [column, cells] : cut) {
        bool known = false;
        for (auto& c : FCutTexts)
            if (c.first == column) c.second += cells, known = true;
        if (!known) FCutTexts.emplace_back(column, cells);
    }
}

// Builds the file list with sheets in brackets, then the row count ("row" only for exactly 1),
// then an optional note on cut texts. When an item was not done, it puts an "error: not fully
// exported" prefix first that names the non-empty item names.
std::string TCmdLineReporter::Summary() const {
    std::string where;
    for (size_t i = 0; i < FFiles.size(); ++i) {
        std::string sheets;
        for (size_t j = 0; j < FFiles[i].second.size(); ++j) sheets += (j ? ", " : "") + FFiles[i].second[j];
        where += (i ? ", " : "") + FFiles[i].first + " [" + sheets + "]";
    }
    std::string rows = GroupedNumber(FRows) + (FRows == 1 ? " row" : " rows");
    std::string wrote = FFiles.empty() ? "wrote no file"
                        : FFiles.size() == 1 ? "wrote " + rows + " to " + where
                                             : "wrote " + rows + " to " + std::to_string(FFiles.size()) + " files: " + where;
    if (!FCutTexts.empty()) {
        long long total = 0;
        std::string columns;
        for (const auto& [column, cells] : FCutTexts) {
            total += cells;
            columns += (columns.empty() ? "" : ", ") + column + " " + GroupedNumber(cells);
        }
        wrote += "; " + GroupedNumber(total) + (total == 1 ? " text" : " texts") + " cut to 32767 characters (" + columns + ")";
    }
    if (FNotDone.empty()) return wrote;
    std::string names;
    for (const auto& name : FNotDone)
        if (!name.empty()) names += (names.empty() ? "" : ", ") + name;
    return "error: not fully exported" + (names.empty() ? std::string() : ": " + names) + " (see the log); " + wrote;
}
