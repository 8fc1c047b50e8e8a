#pragma once
// One sheet of a workbook as the program sees it: name, cells by zero-based
// column and row, dimension.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "workbook/XLSCellMMU.h"
#include "workbook/Xc12DataWorksheet.h"

class TXLSWorkbook;

// Value of a cell for GetAsVariant: empty, number, text or boolean (an error
// cell gives its error text).
using TXLSVariant = std::variant<std::monostate, double, std::string, bool>;

class TXLSWorksheet {
public:
    TXLSWorksheet(TXLSWorkbook& workbook, TXc12DataWorksheet& data);

    const std::string& Name() const { return FData.Name; }
    // Renames the sheet: the text is cut to 31 characters; when another sheet
    // already has that name (ignoring case) warning 3003 is logged and the name
    // stays.
    void SetName(const std::string& name);
    // Position in the workbook (0-based).
    int Index() const { return FIndex; }

    // The row writer's cell operations. A string goes to the shared-string
    // table; a number is rounded to 12 decimals and kept in its smallest exact
    // encoding (non-finite numbers are refused with an exception).
    void SetAsString(std::uint32_t col, std::uint32_t row, std::string_view text);
    void SetAsFloat(std::uint32_t col, std::uint32_t row, double value);
    // SetAsString and SetAsFloat for several cells, placed in the given order (rows of
    // a large export cost less so: the shared-string lookups of all texts overlap).
    struct TCellValue {
        std::uint32_t Col, Row;
        bool IsText;
        double Number;
        std::string_view Text;
        std::uint16_t Style = 0;  // cell format; 0 keeps the default
    };
    void SetValues(const TCellValue* values, std::size_t count);
    // Further cell kinds, for readers and tests.
    void SetAsBoolean(std::uint32_t col, std::uint32_t row, bool value);
    void SetAsError(std::uint32_t col, std::uint32_t row, TXLSCellError error);
    void SetAsBlank(std::uint32_t col, std::uint32_t row, std::uint16_t style);
    // A string cell that refers to an existing shared-string slot (readers).
    void SetAsSSTIndex(std::uint32_t col, std::uint32_t row, std::uint32_t index, std::uint16_t style = 0);
    void SetNumberStyled(std::uint32_t col, std::uint32_t row, double value, std::uint16_t style);
    void SetFormula(std::uint32_t col, std::uint32_t row, const TXLSFormula& formula, std::uint16_t style = 0);
    void ClearCell(std::uint32_t col, std::uint32_t row);

    // Dimension as stored (read from a file, or extended as cells were added);
    // -1 when the sheet has no cells.
    int LastRow() const { return FData.Dimension.LastRow; }
    int LastCol() const { return FData.Dimension.LastCol; }
    int FirstRow() const { return FData.Dimension.FirstRow; }
    int FirstCol() const { return FData.Dimension.FirstCol; }
    bool IsEmpty() const { return !FData.Cells.HasCells(); }
    // Recomputes the dimension from the cells.
    void CalcDimensions();

    // Reading cells: text of a number in the general format, of a string, of a
    // boolean ("TRUE"/"FALSE"), of an error; empty for no cell.
    std::string GetAsString(std::uint32_t col, std::uint32_t row) const;
    std::string GetAsFmtString(std::uint32_t col, std::uint32_t row) const;
    TXLSVariant GetAsVariant(std::uint32_t col, std::uint32_t row) const;
    bool GetCell(std::uint32_t col, std::uint32_t row, TXLSCell& cell) const { return FData.Cells.Get(col, row, cell); }

    TXc12DataWorksheet& Data() { return FData; }
    const TXc12DataWorksheet& Data() const { return FData; }

private:
    friend class TXLSWorkbook;
    std::uint16_t NewCellStyle(std::uint32_t col, std::uint32_t row) const;
    // Raises "Index out of range" for a place beyond the limits of the workbook's version.
    void CheckPlace(std::uint32_t col, std::uint32_t row) const;
    void Put(std::uint32_t col, std::uint32_t row, TXLSCell& cell);
    void SetValuesOneByOne(const TCellValue* values, std::size_t count);
    // Put without the dimension, told whether a column's or row's style may apply to the cell.
    void Place(std::uint32_t col, std::uint32_t row, TXLSCell& cell, bool styled);
    void Extend(std::uint32_t col, std::uint32_t row);
    void ReleaseOld(const TXLSCell& old);

    TXLSWorkbook& FWorkbook;
    TXc12DataWorksheet& FData;
    int FIndex = 0;
};
