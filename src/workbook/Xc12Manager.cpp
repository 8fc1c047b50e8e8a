// The workbook data model (the Xc12 classes): sheets, shared strings and styles.
#include "workbook/Xc12Manager.h"

#include "base/Exception.h"
#include "platform/WorkPulse.h"
#include "workbook/XLSXNames.h"

// Each kept part is checked in turn; only its content type decides, so any kept part with the
// theme content type counts.
TXc12Manager::TXc12Manager() = default;

bool TXc12Manager::HasKeptTheme() const {
    for (const auto& p : KeptParts)
        if (p.ContentType == xlsx::kCtTheme) return true;
    return false;
}

// An .xls file sets Date1904 from its DATEMODE record. A read .xlsx file keeps the setting only
// inside the raw BeforeSheets XML, so the text is searched for the attribute with either true
// value.
bool TXc12Manager::Dates1904() const {
    if (Workbook.Date1904) return true;
    const std::string& x = Workbook.BeforeSheets;
    return x.find("date1904=\"1\"") != std::string::npos || x.find("date1904=\"true\"") != std::string::npos;
}

void TXc12Manager::Clear() {
    Sheets.clear();
    SST.Clear();
    StyleSheet.Reset();
    Workbook = {};
    CoreXml.clear();
    KeptParts.clear();
    KeptDefaults.clear();
    KeptRootRels.clear();
    KeptWorkbookRels.clear();
    // The fix-up is only lent by the reader of a file, so it is dropped here and not deleted.
    // Otherwise it would go on fixing a workbook that no longer holds that file's sheets.
    SheetFixup = nullptr;
}

TXc12DataWorksheet* TXc12Manager::InsertSheet(std::size_t index, const std::string& name) {
    // An index past the end appends the sheet: with 5 sheets, index 9 becomes 5.
    if (index > Sheets.size()) index = Sheets.size();
    auto sheet = std::make_unique<TXc12DataWorksheet>();
    sheet->Name = name;
    // The raw pointer is taken before ownership moves into Sheets. It stays valid while the sheet
    // is in the list.
    auto* p = sheet.get();
    Sheets.insert(Sheets.begin() + static_cast<std::ptrdiff_t>(index), std::move(sheet));
    // The fix-up runs after the insert, so it sees the new list, with the new sheet at index.
    if (SheetFixup) SheetFixup->SheetInserted(*this, index);
    return p;
}

void TXc12Manager::DeleteSheet(std::size_t index) {
    if (index >= Sheets.size()) throw Exception("Index out of range");
    // Release the shared strings the sheet's cells refer to.
    TXc12DataWorksheet& s = *Sheets[index];
    TXLSCellMMU::TRowIterator rows(s.Cells);
    TXLSCellMMU::TRowView v;
    unsigned sincePulse = 0;
    while (rows.Next(v)) {
        WorkPulseEvery4k(sincePulse);
        TXLSCellMMU::TCellCursor cur(v.Begin, v.End);
        TXLSCell c;
        while (cur.Next(c))
            if (c.Type == TXLSCellType::String) SST.Release(c.SST);
    }
    Sheets.erase(Sheets.begin() + static_cast<std::ptrdiff_t>(index));
    // The fix-up is told after the erase, with the deleted sheet's old position.
    if (SheetFixup) SheetFixup->SheetDeleted(*this, index);
}
