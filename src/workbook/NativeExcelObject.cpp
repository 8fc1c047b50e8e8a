/*
 * Fills the inventory by reading the whole workbook through TXLSDocument and serves cell reads
 * from the sheet CurrentSheet selects. Load lists every sheet name, runs the SheetNamesLoaded
 * hook, records row counts and row-0 headers for all sheets, and only then drops the sheets that
 * have no rows.
 */
#include "workbook/NativeExcelObject.h"

#include "base/Exception.h"

void TNativeExcelObject::Load(const std::string& fileName) {
    ClearLists();
    FFileName = fileName;
    FWorkbook = std::make_unique<TXLSDocument>();
    FWorkbook->Filename = fileName;
    // A failed read leaves no workbook, so Current returns null and cell reads answer empty
    // values.
    try {
        FWorkbook->Read();
    } catch (const std::exception& e) {
        FWorkbook.reset();
        throw Exception("Can not read file \"" + fileName + "\" as Excel file: " + e.what());
    }
    for (int i = 0; i < FWorkbook->Count(); ++i) FSheetNames.push_back(FWorkbook->Items(i).Name());
    SheetNamesLoaded();
    for (int i = 0; i < FWorkbook->Count(); ++i) {
        TXLSWorksheet& s = FWorkbook->Items(i);
        s.CalcDimensions();
        // A negative result clamps to 0; a last row index of 9 gives 10 rows.
        FRowCounts[s.Name()] = std::max(s.LastRow() + 1, 0);
    }
    for (int i = 0; i < FWorkbook->Count(); ++i) {
        const TXLSWorksheet& s = FWorkbook->Items(i);
        std::vector<std::string> header;
        if (!s.IsEmpty())
            for (int c = 0; c <= s.LastCol(); ++c) header.push_back(s.GetAsString(std::uint32_t(c), 0));
        FHeaders[s.Name()] = std::move(header);
    }
    // Runs backwards so an erase never shifts an index still to be visited.
    for (int i = int(FSheetNames.size()) - 1; i >= 0; --i)
        if (RowCount(FSheetNames[size_t(i)]) == 0) FSheetNames.erase(FSheetNames.begin() + i);
    for (const auto& n : FSheetNames) FTotalRowCount += RowCount(n);
}

const TXLSWorksheet* TNativeExcelObject::Current() const {
    if (!FWorkbook || CurrentSheet < 0 || CurrentSheet >= int(FSheetNames.size())) return nullptr;
    // Found by name because CurrentSheet counts only the non-empty sheets kept in FSheetNames, not
    // the workbook's sheets.
    for (int i = 0; i < FWorkbook->Count(); ++i)
        if (FWorkbook->Items(i).Name() == FSheetNames[size_t(CurrentSheet)]) return &FWorkbook->Items(i);
    return nullptr;
}

TXLSVariant TNativeExcelObject::Value(int col, int row) const {
    const TXLSWorksheet* s = Current();
    // Columns and rows arrive one-based; column 1, row 1 reads cell (0, 0).
    if (!s || col < 1 || row < 1) return {};
    return s->GetAsVariant(std::uint32_t(col - 1), std::uint32_t(row - 1));
}

std::string TNativeExcelObject::Text(int col, int row) const {
    const TXLSWorksheet* s = Current();
    if (!s || col < 1 || row < 1) return {};
    return s->GetAsString(std::uint32_t(col - 1), std::uint32_t(row - 1));
}

std::string TNativeExcelObject::FmtText(int col, int row) const {
    const TXLSWorksheet* s = Current();
    if (!s || col < 1 || row < 1) return {};
    return s->GetAsFmtString(std::uint32_t(col - 1), std::uint32_t(row - 1));
}
