#pragma once
// The sheet inventory of an existing spreadsheet file: names of its non-empty
// sheets, their row counts and header rows, and cell access on a current sheet.
#include <map>
#include <string>
#include <vector>

#include "workbook/XLSWorksheet.h"

class TExcelObject {
public:
    virtual ~TExcelObject() = default;

    // Reads the file and fills the inventory; raises "Can not read file ..." on failure.
    virtual void Load(const std::string& fileName) = 0;

    const std::string& FileName() const { return FFileName; }
    // Names of the non-empty sheets in workbook order.
    const std::vector<std::string>& SheetNames() const { return FSheetNames; }
    // Row count and header texts of a listed sheet (0 / empty for other names).
    int RowCount(const std::string& sheetName) const;
    std::vector<std::string> Header(const std::string& sheetName) const;
    // Sum of the row counts of the listed sheets.
    long long TotalRowCount() const { return FTotalRowCount; }

    int CurrentSheet = 0;   // index into SheetNames
    // The current sheet's cell at a one-based column and row.
    virtual TXLSVariant Value(int col, int row) const = 0;
    virtual std::string Text(int col, int row) const = 0;
    virtual std::string FmtText(int col, int row) const = 0;

protected:
    void ClearLists();

    std::string FFileName;
    std::vector<std::string> FSheetNames;
    std::map<std::string, int> FRowCounts;
    std::map<std::string, std::vector<std::string>> FHeaders;
    long long FTotalRowCount = 0;
};
