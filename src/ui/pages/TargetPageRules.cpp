/*
 * Window-free rules behind the spreadsheet target pages: file names are built by character
 * replacement, record counts are clamped by extension, and an existing workbook is opened only to
 * list its sheets. The column map goes from options through FillColumnMap and ColumnMapFromOptions
 * into the grid, then back through ValidateColumnMap before StoreColumnMap rewrites the source's
 * column choice and the destination's settings. The item map makes the same round trip through
 * ItemMapFromOptions and ItemMapToOptions.
 */
#include "ui/pages/TargetPageRules.h"

#include <algorithm>

#include "base/StrUtil.h"
#include "engine/DateFormatParser.h"
#include "platform/Folders.h"
#include "session/DestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceOptions.h"
#include "workbook/NativeExcelObject.h"

std::string SuggestFileName(const std::string& itemName, const std::string& currentFile,
                            const std::string& defaultExt) {
    std::string name;
    // Double quotes are dropped and the other characters become "_" before lower-casing, so item
    // `My*Table"` with extension "xlsx" gives "my_table.xlsx".
    for (char c : itemName) {
        if (c == '"') continue;
        name += (c == '*' || c == '\\' || c == '/' || c == '|') ? '_' : c;
    }
    name = LowerCase(name);
    std::string folder = ExtractFilePath(currentFile);
    // Without a documents folder the name would fail the page's path test: the home folder.
    if (folder.empty())
        folder = IncludeTrailingPathDelimiter(DirectoryExists(GetDocumentsFolder()) ? GetDocumentsFolder() : GetHomeFolder());
    return folder + name + "." + defaultExt;
}

bool IsXlsxFileName(const std::string& fileName) {
    std::string ext = ExtractFileExt(fileName);
    return ext == ".xlsx" || ext == ".xlsb";
}

int DefaultRecordsFor(const std::string& fileName) { return IsXlsxFileName(fileName) ? kXlsxMaxRecords : kXlsMaxRecords; }

int LimitSingleRecords(const std::string& fileName, int value, std::string& message) {
    message.clear();
    // A name that is not .xlsx or .xlsb is cut at 65536, so 70000 on "a.xls" or "a.csv" becomes
    // 65536 with the xls message; .xlsx and .xlsb names are cut only above 1048576.
    if (!IsXlsxFileName(fileName) && value > kXlsMaxRecords) {
        message = "xls file sheet max records 65536.";
        return kXlsMaxRecords;
    }
    if (value > kXlsxMaxRecords) {
        message = "xlsx file sheet max records 1048576.";
        return kXlsxMaxRecords;
    }
    return value;
}

int LimitSetRecords(const std::string& fileName, int value, std::string& message) {
    message.clear();
    // Only the exact extensions ".xlsx" and ".xls" are limited; any other name, ".xlsb" included,
    // keeps its value and gets an empty message.
    std::string ext = ExtractFileExt(fileName);
    if (ext == ".xlsx" && value > kXlsxMaxRecords) {
        message = "xlsx file sheet max records 1048576.";
        return kXlsxMaxRecords;
    }
    if (ext == ".xls" && value > kXlsMaxRecords) {
        message = "xls file sheet max records 65536.";
        return kXlsMaxRecords;
    }
    return value;
}

namespace {
bool OnlyLineEnds(const std::string& fileName) {
    std::string content;
    // True only for a readable file of one or two bytes, each "\r" or "\n"; an unreadable file
    // falls through to the workbook load.
    if (!ReadWholeFile(fileName, content) || content.empty() || content.size() > 2) return false;
    return std::all_of(content.begin(), content.end(), [](char c) { return c == '\r' || c == '\n'; });
}
}  // namespace

std::vector<std::string> ReadSheetList(const std::string& fileName) {
    if (OnlyLineEnds(fileName)) return {};
    TNativeExcelObject book;
    book.Load(fileName);
    return book.SheetNames();
}

std::string ChooseSheet(const std::vector<std::string>& list, const std::string& wanted) {
    // With list {"A","B"}, "B" gives "B" and "C" gives "A"; an empty list gives "C".
    if (std::find(list.begin(), list.end(), wanted) != list.end()) return wanted;
    if (!list.empty()) return list.front();
    return wanted;
}

std::string ColumnMapDestName(const std::string& sourceName, int position) {
    // position is zero-based, so an unnamed first column becomes "Column_1", and "a.b:c" becomes
    // "a_b_c".
    if (sourceName.empty()) return "Column_" + std::to_string(position + 1);
    std::string r = sourceName;
    for (auto& c : r)
        if (c == '.' || c == ':' || c == '\\' || c == '/') c = '_';
    return r;
}

TColumnMapRows FillColumnMap(TSourceOptions& source, const TFileDateFormatMatcher* matcher) {
    size_t count = source.FieldNames.size();
    // Without field names, the width of the first sample row sets the count, and those columns get
    // empty source names and "Column_n" destinations.
    if (count == 0 && !source.SampleRows.empty()) count = source.SampleRows.front().size();
    TColumnMapRows rows;
    for (size_t i = 0; i < count; ++i) {
        TColumnMapRow row;
        const int c = static_cast<int>(i);
        row.SourceColumn = i < source.FieldNames.size() ? source.FieldNames[i] : "";
        row.DestColumn = ColumnMapDestName(row.SourceColumn, c);
        // A date format is proposed only when a matcher is given, is matching, and accepts this
        // column's name.
        if (matcher && matcher->IsMatching() && matcher->IsColumnMatching(row.SourceColumn))
            row.DateFormat = TDateFormatParser::ShownFormat(matcher->ProposeFormat(source.SampleRows, c));
        row.IsNumeric = TDateFormatParser::IsNumericColumn(source.SampleRows, c);
        rows.push_back(std::move(row));
    }
    return rows;
}

TColumnMapRows ColumnMapFromOptions(TSourceOptions& source, TDestOptions& dest, const TFileDateFormatMatcher* matcher) {
    TColumnMapRows rows = FillColumnMap(source, matcher);
    std::vector<std::string> selected = source.SelectedColumnNames;
    if (selected.empty()) selected = source.GetSelectedNames();
    const auto& settings = dest.DestColumnNames;
    // Settings are stored for the included rows only, in grid order: with fewer settings
    // than rows the k-th included row takes the k-th; else a row takes its own position.
    const bool byOrder = settings.size() < rows.size();
    size_t k = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        TColumnMapRow& row = rows[r];
        // An empty choice includes every row; rows left out lose their destination name and use no
        // setting slot.
        bool chosen = selected.empty() ||
                      std::any_of(selected.begin(), selected.end(),
                                  [&](const std::string& s) { return SameText(s, row.SourceColumn); });
        if (!chosen) {
            row.Include = false;
            row.DestColumn.clear();
            continue;
        }
        size_t s = byOrder ? k++ : r;
        // Rows past the stored settings keep FillColumnMap's values. For example, with 5 rows, 3
        // settings and rows 0, 2 and 4 chosen, byOrder holds and those rows take settings 0, 1 and
        // 2.
        if (s >= settings.size()) continue;
        const std::string& name = settings[s];
        row.DestColumn = name;
        auto df = dest.DateFormats.find(name);
        // Date format, null-if and the numeric flag are looked up by destination name; a missing
        // entry gives "" and replaces the proposal, including NullIf's "NULL" default.
        row.DateFormat = df == dest.DateFormats.end() ? "" : df->second;
        auto ni = dest.NullIfs.find(name);
        row.NullIf = ni == dest.NullIfs.end() ? "" : ni->second;
        row.IsNumeric = std::find(dest.NumericColumns.begin(), dest.NumericColumns.end(), name) != dest.NumericColumns.end();
    }
    return rows;
}

std::string ValidateColumnMap(const TColumnMapRows& rows, int& badRow) {
    badRow = -1;
    if (std::none_of(rows.begin(), rows.end(), [](const TColumnMapRow& r) { return r.Include; }))
        return "please select table fields.";
    for (size_t j = 0; j < rows.size(); ++j) {
        if (!rows[j].Include) continue;
        // Each included row is compared by exact string equality with the earlier included rows,
        // and the first clash reports the later row: rows 0 and 2 both named "Id" give "field #3
        // ... field #1" and badRow 2.
        for (size_t i = 0; i < j; ++i) {
            if (rows[i].Include && rows[i].DestColumn == rows[j].DestColumn) {
                badRow = static_cast<int>(j);
                return "field #" + std::to_string(j + 1) + " should not same as field #" + std::to_string(i + 1) +
                       " please change it.";
            }
        }
    }
    return "";
}

void StoreColumnMap(const TColumnMapRows& rows, TSourceOptions& source, TDestOptions& dest) {
    // Everything is cleared first so that rows excluded since the last store leave no entries
    // behind.
    source.SelectedColumnNames.clear();
    source.Columns.clear();
    dest.ClearDestColumns();
    for (size_t i = 0; i < rows.size(); ++i) {
        const TColumnMapRow& row = rows[i];
        if (!row.Include) continue;
        source.SelectedColumnNames.push_back(row.SourceColumn);
        // Columns records grid positions that count excluded rows, so including rows 0 and 2
        // stores "0" and "2"; the "Not A Date" entry is stored as no format.
        source.Columns.push_back(std::to_string(i));
        dest.AddDestColumn(row.DestColumn, row.DateFormat == kNotADate ? "" : row.DateFormat, row.NullIf, row.IsNumeric);
    }
}

TItemMapRows ItemMapFromOptions(const TItemMapRows& current, const std::vector<TItemMapItem>& items, bool includeAll) {
    TItemMapRows rows;
    // With no grid yet, each item becomes an included row in item order.
    if (current.empty()) {
        for (const auto& item : items) rows.push_back({true, item.SourceName});
        return rows;
    }
    rows = current;
    // With a grid, its rows and order are kept and only Include changes; items not already in the
    // grid are not added.
    for (auto& row : rows)
        row.Include = includeAll || std::any_of(items.begin(), items.end(), [&](const TItemMapItem& item) {
                          return item.SourceName == row.SourceItem;
                      });
    return rows;
}

std::vector<TItemMapItem> ItemMapToOptions(const TItemMapRows& rows, bool& includeAll) {
    std::vector<TItemMapItem> items;
    // includeAll starts true, so an empty grid reports true with no items; any excluded row clears
    // it.
    includeAll = true;
    for (const auto& row : rows) {
        if (row.Include)
            items.push_back(TItemMapItem{true, row.SourceItem, ""});
        else
            includeAll = false;
    }
    return items;
}
