#pragma once
// The rules of the spreadsheet target pages that need no window: the suggested file name,
// rows-per-sheet limits, the sheet list of an existing file, filling and checking the
// column map and the item map. The page views apply them to their controls.
#include <string>
#include <vector>

class TSourceOptions;
class TDestOptions;
class TFileDateFormatMatcher;
struct TItemMapItem;

// Rows per sheet of the two formats.
inline constexpr int kXlsMaxRecords = 65536;
inline constexpr int kXlsxMaxRecords = 1048576;

// The file a source item suggests: the name without "*", "\", "/", "|" and double quotes,
// lower-cased, in the folder of currentFile (when that is empty the documents folder, or
// the home folder when there is none), with "." and the extension.
std::string SuggestFileName(const std::string& itemName, const std::string& currentFile,
                            const std::string& defaultExt);
// True when the extension is exactly ".xlsx" or ".xlsb" (the single-target page's test).
bool IsXlsxFileName(const std::string& fileName);
// The rows per sheet the single-target page sets for a file name.
int DefaultRecordsFor(const std::string& fileName);
// The records value the single-target page keeps for a typed value; message is set to the
// limit message when the value was cut.
int LimitSingleRecords(const std::string& fileName, int value, std::string& message);
// The same for the set page: only names ending exactly in ".xlsx" or ".xls" are checked.
int LimitSetRecords(const std::string& fileName, int value, std::string& message);

// Names of the non-empty sheets of an existing workbook; raises "Can not read file ..."
// when it can not be read. A file holding only line ends (what the single-target page
// leaves to test a path) is no workbook yet: no sheets, no error.
std::vector<std::string> ReadSheetList(const std::string& fileName);
// The sheet to show for a wanted name: the entry itself when listed, else the first entry,
// else the name itself (typed into an empty list).
std::string ChooseSheet(const std::vector<std::string>& list, const std::string& wanted);

// One row of the column map.
struct TColumnMapRow {
    bool Include = true;
    std::string SourceColumn;
    std::string DestColumn;
    std::string DateFormat;
    std::string NullIf = "NULL";
    bool IsNumeric = false;
    bool operator==(const TColumnMapRow&) const = default;
};
using TColumnMapRows = std::vector<TColumnMapRow>;

// The entry of the date-format drop-down that means no date.
inline constexpr const char* kNotADate = "Not A Date";

// The destination name of a source column: ".", ":", "\" and "/" become "_"; an empty name
// becomes "Column_" + (position + 1).
std::string ColumnMapDestName(const std::string& sourceName, int position);
// One included row per source column in source order, with the matcher's date-format
// proposals and the numeric test over the sample rows.
TColumnMapRows FillColumnMap(TSourceOptions& source, const TFileDateFormatMatcher* matcher);
// Fills the grid, then applies the column choice of the source and the destination's
// column settings.
TColumnMapRows ColumnMapFromOptions(TSourceOptions& source, TDestOptions& dest, const TFileDateFormatMatcher* matcher);
// "" when the rows may be stored, else the message; badRow is the row to focus (-1: the grid).
std::string ValidateColumnMap(const TColumnMapRows& rows, int& badRow);
// The included rows become the source's column choice and the destination's column settings.
void StoreColumnMap(const TColumnMapRows& rows, TSourceOptions& source, TDestOptions& dest);

// The item map: rows of the grid as (name, included).
struct TItemMapRow {
    bool Include = true;
    std::string SourceItem;
    bool operator==(const TItemMapRow&) const = default;
};
using TItemMapRows = std::vector<TItemMapRow>;
// Options to page: with rows, a row is included when its name is among the items (or every
// row when includeAll); without rows, one included row per item.
TItemMapRows ItemMapFromOptions(const TItemMapRows& current, const std::vector<TItemMapItem>& items, bool includeAll);
// Page to options: the included rows in grid order, destination names empty; includeAll
// tells whether every row was included.
std::vector<TItemMapItem> ItemMapToOptions(const TItemMapRows& rows, bool& includeAll);
