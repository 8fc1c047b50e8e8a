#include "workbook/XLSWorksheet.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "base/Exception.h"
#include "workbook/XLSNumberFormat.h"
#include "workbook/XLSWorkbook.h"

TXLSWorksheet::TXLSWorksheet(TXLSWorkbook& workbook, TXc12DataWorksheet& data) : FWorkbook(workbook), FData(data) {}

// The first n UTF-16 units of a UTF-8 text: both formats count a sheet name's
// length in UTF-16 units, so a character beyond the BMP counts twice and is
// never cut in half.
static std::string CutUtf16Units(const std::string& text, std::size_t n) {
    std::size_t units = 0, i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        std::size_t u = len == 4 ? 2 : 1;
        if (units + u > n) break;
        units += u;
        i = std::min(text.size(), i + len);
    }
    return text.substr(0, i);
}

void TXLSWorksheet::SetName(const std::string& name) {
    std::string cut = CutUtf16Units(name, 31);
    std::string upper = XLSUpperCase(cut);
    for (int i = 0; i < FWorkbook.Count(); ++i) {
        const TXLSWorksheet& other = FWorkbook.Items(i);
        if (&other != this && XLSUpperCase(other.Name()) == upper) {
            FWorkbook.AddWarning(3003, "There is allready a sheet with name \"" + cut + "\"");
            return;
        }
    }
    FData.Name = cut;
}

std::uint16_t TXLSWorksheet::NewCellStyle(std::uint32_t col, std::uint32_t row) const {
    for (const auto& cs : FData.ColumnStyles)
        if (col >= cs.First && col <= cs.Last && cs.Style) return cs.Style;
    TXLSRowRecord rec = FData.Cells.RowRecord(row);
    if (rec.Present() && (rec.Flags & rfCustomFormat)) return rec.Style;
    return 0;
}

void TXLSWorksheet::CheckPlace(std::uint32_t col, std::uint32_t row) const {
    const bool xls = FWorkbook.Manager().Version == xvExcel97;
    if (col >= (xls ? XLS97_MAX_COLS : XLSX_MAX_COLS) || row >= (xls ? XLS97_MAX_ROWS : XLSX_MAX_ROWS))
        throw Exception("Index out of range");
}

void TXLSWorksheet::Extend(std::uint32_t col, std::uint32_t row) {
    TXLSDimension& d = FData.Dimension;
    int c = static_cast<int>(col), r = static_cast<int>(row);
    if (d.LastRow < 0) {
        d.FirstRow = d.LastRow = r;
        d.FirstCol = d.LastCol = c;
        return;
    }
    if (r < d.FirstRow) d.FirstRow = r;
    if (r > d.LastRow) d.LastRow = r;
    if (c < d.FirstCol || d.FirstCol < 0) d.FirstCol = c;
    if (c > d.LastCol) d.LastCol = c;
}

void TXLSWorksheet::ReleaseOld(const TXLSCell& old) {
    if (old.Type == TXLSCellType::String) FWorkbook.Manager().SST.Release(old.SST);
}

void TXLSWorksheet::Put(std::uint32_t col, std::uint32_t row, TXLSCell& cell) {
    Place(col, row, cell, cell.Style == 0 && (!FData.ColumnStyles.empty() || (FData.Cells.RowRecord(row).Flags & rfCustomFormat)));
    if (cell.Type != TXLSCellType::Blank) Extend(col, row);
}

void TXLSWorksheet::Place(std::uint32_t col, std::uint32_t row, TXLSCell& cell, bool styled) {
    // A new cell takes its column's or row's style; an existing cell keeps a style of its
    // own (the cell store keeps it when the new style is 0).
    if (styled) {
        TXLSCell existing;
        if (!FData.Cells.Get(col, row, existing) || existing.Style == 0) cell.Style = NewCellStyle(col, row);
    }
    TXLSCell old;
    if (FData.Cells.Set(col, row, cell, &old)) ReleaseOld(old);
}

void TXLSWorksheet::SetAsString(std::uint32_t col, std::uint32_t row, std::string_view text) {
    CheckPlace(col, row);
    TXLSCell existing;
    if (FData.Cells.HasFormulas() && FData.Cells.Get(col, row, existing) && existing.Type == TXLSCellType::Formula) {
        TXLSFormula f = *FData.Cells.Formula(col, row);
        f.ResultType = TXLSCellType::String;
        f.Text = std::string(text);
        FData.Cells.SetFormula(col, row, f, existing.Style);
        return;
    }
    TXLSCell cell;
    cell.Type = TXLSCellType::String;
    // Add before the old entry is released, so rewriting the same text keeps its slot.
    cell.SST = FWorkbook.Manager().SST.AddString(text);
    Put(col, row, cell);
}

// A sheet with formulas takes the batch cell by cell: a value that replaces a formula
// goes through the checks of the single setters.
void TXLSWorksheet::SetValuesOneByOne(const TCellValue* values, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        const TCellValue& v = values[k];
        if (v.IsText) {
            SetAsString(v.Col, v.Row, v.Text);
            if (v.Style) {
                TXLSCell cell;
                if (FData.Cells.Get(v.Col, v.Row, cell) && cell.Type == TXLSCellType::String) {
                    cell.Style = v.Style;
                    FData.Cells.Set(v.Col, v.Row, cell);  // same text: its count stays
                }
            }
        } else {
            SetNumberStyled(v.Col, v.Row, v.Number, v.Style);
        }
    }
}

void TXLSWorksheet::SetValues(const TCellValue* values, std::size_t count) {
    if (count == 0) return;
    // Everything that can fail is checked before any text is counted.
    const bool xls = FWorkbook.Manager().Version == xvExcel97;
    const std::uint32_t maxCols = xls ? XLS97_MAX_COLS : XLSX_MAX_COLS, maxRows = xls ? XLS97_MAX_ROWS : XLSX_MAX_ROWS;
    // The corners of the batch, for the dimension.
    std::uint32_t minCol = values[0].Col, maxCol = minCol, minRow = values[0].Row, maxRow = minRow;
    for (std::size_t k = 0; k < count; ++k) {
        const TCellValue& v = values[k];
        if (v.Col >= maxCols || v.Row >= maxRows) throw Exception("Index out of range");
        if (!v.IsText && !std::isfinite(v.Number)) throw Exception("Invalid floating point value");
        minCol = std::min(minCol, v.Col);
        maxCol = std::max(maxCol, v.Col);
        minRow = std::min(minRow, v.Row);
        maxRow = std::max(maxRow, v.Row);
    }
    if (FData.Cells.HasFormulas()) {
        SetValuesOneByOne(values, count);
        return;
    }
    std::string_view texts[64];
    std::uint32_t slots[64], columns[64];
    std::vector<std::string_view> moreTexts;
    std::vector<std::uint32_t> moreSlots, moreColumns;
    std::string_view* t = texts;
    std::uint32_t* slot = slots;
    std::uint32_t* column = columns;
    if (count > std::size(texts)) {
        moreTexts.resize(count);
        moreSlots.resize(count);
        moreColumns.resize(count);
        t = moreTexts.data();
        slot = moreSlots.data();
        column = moreColumns.data();
    }
    std::size_t n = 0;
    for (std::size_t k = 0; k < count; ++k)
        if (values[k].IsText) {
            column[n] = values[k].Col;
            t[n++] = values[k].Text;
        }
    // A column of nearly unique texts may have them appended without a lookup (the table
    // then holds some texts twice). Not in .xls files, whose table stays small anyway.
    FWorkbook.Manager().SST.AddStrings(t, n, slot, xls ? nullptr : column);
    n = 0;
    // Cells come row by row: a row's own format is looked up once, not per cell (the
    // records that placing cells adds have none), and a row's cells right of those it has
    // are appended to the store together.
    const bool columnStyles = !FData.ColumnStyles.empty();
    constexpr std::size_t kRun = 64;
    // Left unset: each cell of a run is filled in whole below (setting all of them first
    // would cost more than the cells of a row).
    union TRun {
        TRun() {}
        TXLSCell Cells[kRun];
    } run;
    TXLSCell* cells = run.Cells;
    for (std::size_t k = 0; k < count;) {
        const std::uint32_t row = values[k].Row;
        std::size_t end = k + 1;
        while (end < count && end - k < kRun && values[end].Row == row) ++end;
        const bool styled = columnStyles || (FData.Cells.RowRecord(row).Flags & rfCustomFormat);
        for (std::size_t j = k; j < end; ++j) {
            const TCellValue& v = values[j];
            TXLSCell& cell = cells[j - k];
            cell.Col = v.Col;
            if (v.IsText) {
                cell.Type = TXLSCellType::String;
                cell.SST = slot[n++];
                cell.Number = 0;
            } else {
                cell.Type = TXLSCellType::Number;
                cell.Number = v.Number;
                cell.SST = 0;
            }
            cell.Style = v.Style;
            cell.Value = 0;
        }
        if (styled || !FData.Cells.AppendRow(row, cells, end - k)) {
            for (std::size_t j = k; j < end; ++j) {
                TXLSCell& cell = cells[j - k];
                Place(cell.Col, row, cell, cell.Style == 0 && styled);
            }
        }
        k = end;
    }
    // Every cell holds a value: the dimension takes in the corners of the batch.
    Extend(minCol, minRow);
    Extend(maxCol, maxRow);
}

void TXLSWorksheet::SetAsFloat(std::uint32_t col, std::uint32_t row, double value) { SetNumberStyled(col, row, value, 0); }

void TXLSWorksheet::SetNumberStyled(std::uint32_t col, std::uint32_t row, double value, std::uint16_t style) {
    CheckPlace(col, row);
    // Spreadsheet files have no text for these; refuse rather than write a corrupt file.
    if (!std::isfinite(value)) throw Exception("Invalid floating point value");
    double v = value;
    TXLSCell existing;
    if (FData.Cells.HasFormulas() && FData.Cells.Get(col, row, existing) && existing.Type == TXLSCellType::Formula) {
        TXLSFormula f = *FData.Cells.Formula(col, row);
        f.ResultType = TXLSCellType::Number;
        f.Number = v;
        FData.Cells.SetFormula(col, row, f, style ? style : existing.Style);
        return;
    }
    TXLSCell cell;
    cell.Type = TXLSCellType::Number;
    cell.Number = v;
    cell.Style = style;
    Put(col, row, cell);
}

void TXLSWorksheet::SetAsBoolean(std::uint32_t col, std::uint32_t row, bool value) {
    CheckPlace(col, row);
    TXLSCell cell;
    cell.Type = TXLSCellType::Boolean;
    cell.Value = value ? 1 : 0;
    Put(col, row, cell);
}

void TXLSWorksheet::SetAsError(std::uint32_t col, std::uint32_t row, TXLSCellError error) {
    CheckPlace(col, row);
    TXLSCell cell;
    cell.Type = TXLSCellType::Error;
    cell.Value = static_cast<std::uint8_t>(error);
    Put(col, row, cell);
}

void TXLSWorksheet::SetAsBlank(std::uint32_t col, std::uint32_t row, std::uint16_t style) {
    CheckPlace(col, row);
    TXLSCell cell;
    cell.Type = TXLSCellType::Blank;
    cell.Style = style;
    Put(col, row, cell);
}

void TXLSWorksheet::SetAsSSTIndex(std::uint32_t col, std::uint32_t row, std::uint32_t index, std::uint16_t style) {
    CheckPlace(col, row);
    FWorkbook.Manager().SST.AddRef(index);
    TXLSCell cell;
    cell.Type = TXLSCellType::String;
    cell.SST = index;
    cell.Style = style;
    Put(col, row, cell);
}

void TXLSWorksheet::SetFormula(std::uint32_t col, std::uint32_t row, const TXLSFormula& formula, std::uint16_t style) {
    CheckPlace(col, row);
    TXLSCell old;
    if (FData.Cells.Get(col, row, old)) ReleaseOld(old);
    FData.Cells.SetFormula(col, row, formula, style);
    Extend(col, row);
}

void TXLSWorksheet::ClearCell(std::uint32_t col, std::uint32_t row) {
    TXLSCell old;
    if (FData.Cells.Remove(col, row, &old)) ReleaseOld(old);
}

void TXLSWorksheet::CalcDimensions() { FData.Dimension = FData.Cells.CalcDimension(); }

std::string TXLSWorksheet::GetAsString(std::uint32_t col, std::uint32_t row) const {
    TXLSCell c;
    if (!FData.Cells.Get(col, row, c)) return {};
    switch (c.Type) {
    case TXLSCellType::Blank: return {};
    case TXLSCellType::Number: return XLSNumberText(c.Number);
    case TXLSCellType::String: return std::string(FWorkbook.Manager().SST.Text(c.SST));
    case TXLSCellType::Boolean: return c.Value ? "TRUE" : "FALSE";
    case TXLSCellType::Error: return XLSErrorText(static_cast<TXLSCellError>(c.Value));
    case TXLSCellType::Formula: {
        const TXLSFormula* f = FData.Cells.Formula(col, row);
        if (!f) return {};
        switch (f->ResultType) {
        case TXLSCellType::Number: return XLSNumberText(f->Number);
        case TXLSCellType::Boolean: return f->Value ? "TRUE" : "FALSE";
        case TXLSCellType::Error: return XLSErrorText(static_cast<TXLSCellError>(f->Value));
        default: return f->Text;
        }
    }
    }
    return {};
}

std::string TXLSWorksheet::GetAsFmtString(std::uint32_t col, std::uint32_t row) const {
    TXLSCell c;
    if (!FData.Cells.Get(col, row, c)) return {};
    double number;
    if (c.Type == TXLSCellType::Number) {
        number = c.Number;
    } else if (c.Type == TXLSCellType::Formula) {
        const TXLSFormula* f = FData.Cells.Formula(col, row);
        if (!f || f->ResultType != TXLSCellType::Number) return GetAsString(col, row);
        number = f->Number;
    } else {
        return GetAsString(col, row);
    }
    const TXc12Manager& m = FWorkbook.Manager();
    return XLSFormatNumber(number, m.StyleSheet.NumFmtOfXf(c.Style), m.Dates1904());
}

TXLSVariant TXLSWorksheet::GetAsVariant(std::uint32_t col, std::uint32_t row) const {
    TXLSCell c;
    if (!FData.Cells.Get(col, row, c)) return {};
    switch (c.Type) {
    case TXLSCellType::Number: return c.Number;
    case TXLSCellType::String: return std::string(FWorkbook.Manager().SST.Text(c.SST));
    case TXLSCellType::Boolean: return c.Value != 0;
    case TXLSCellType::Formula: {
        const TXLSFormula* f = FData.Cells.Formula(col, row);
        if (!f) return {};
        if (f->ResultType == TXLSCellType::Number) return f->Number;
        if (f->ResultType == TXLSCellType::Boolean) return f->Value != 0;
        return GetAsString(col, row);
    }
    case TXLSCellType::Error: return std::string(XLSErrorText(static_cast<TXLSCellError>(c.Value)));
    default: return {};
    }
}
