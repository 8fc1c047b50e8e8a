/*
 * Keeps the list of sheet wrappers in step with the data-model sheets in FManager. Insert and
 * Delete change both lists at the same position, and RebuildSheets recreates the wrappers from the
 * model. Each of these ends with Renumber, so every wrapper's FIndex equals its position. Sheet
 * names are compared ignoring case through XLSUpperCase.
 */
#include "workbook/XLSWorkbook.h"

#include "base/Exception.h"

// A new workbook starts with one sheet named by GenerateSheetName, such as "Sheet1" with the
// default prefix.
TXLSWorkbook::TXLSWorkbook() { Add(); }
TXLSWorkbook::~TXLSWorkbook() = default;

TXLSWorksheet& TXLSWorkbook::Items(int index) {
    if (index < 0 || index >= Count()) throw Exception("Index out of range");
    return *FSheets[static_cast<std::size_t>(index)];
}

const TXLSWorksheet& TXLSWorkbook::Items(int index) const {
    if (index < 0 || index >= Count()) throw Exception("Index out of range");
    return *FSheets[static_cast<std::size_t>(index)];
}

TXLSWorksheet* TXLSWorkbook::SheetByName(const std::string& name) {
    std::string upper = XLSUpperCase(name);
    for (auto& s : FSheets)
        if (XLSUpperCase(s->Name()) == upper) return s.get();
    return nullptr;
}

void TXLSWorkbook::AddWarning(int code, const std::string& message) {
    FWarnings.push_back({code, message});
    if (OnWarning) OnWarning(FWarnings.back());
}

std::string TXLSWorkbook::GenerateSheetName(std::size_t adding) const {
    std::size_t count = FManager.Sheets.size() + adding;
    // The number starts at the model's sheet count plus adding and rises past taken names,
    // compared ignoring case. With two sheets and adding 1, the first try is "Sheet3", then
    // "Sheet4"; after 1001 tries it gives up.
    for (std::size_t i = 0; i <= 1000; ++i) {
        std::string candidate = SheetNamePrefix + std::to_string(i + count);
        std::string upper = XLSUpperCase(candidate);
        bool taken = false;
        for (const auto& s : FManager.Sheets)
            if (XLSUpperCase(s->Name) == upper) {
                taken = true;
                break;
            }
        if (!taken) return candidate;
    }
    throw Exception("Can not create unique worksheet name");
}

void TXLSWorkbook::Renumber() {
    for (std::size_t i = 0; i < FSheets.size(); ++i) FSheets[i]->FIndex = static_cast<int>(i);
}

TXLSWorksheet& TXLSWorkbook::Add() {
    Insert(Count(), 1);
    return *FSheets.back();
}

void TXLSWorkbook::Insert(int index, int n) {
    if (index < 0 || n <= 0) return;
    if (index > Count()) index = Count();
    for (int k = 0; k < n; ++k) {
        std::size_t pos = static_cast<std::size_t>(index + k);
        // The name first: inserting shifts the sheet positions of names and tabs, and a
        // failure after it would leave them shifted.
        std::string name;
        try {
            name = GenerateSheetName(1);
        } catch (...) {
            // Sheets added in earlier rounds stay in both lists; renumbering before rethrowing
            // keeps their indexes equal to their positions.
            Renumber();
            throw;
        }
        TXc12DataWorksheet* data = FManager.InsertSheet(pos, name);
        FSheets.insert(FSheets.begin() + static_cast<std::ptrdiff_t>(pos), std::make_unique<TXLSWorksheet>(*this, *data));
    }
    Renumber();
}

void TXLSWorkbook::Delete(int index, int n) {
    if (index < 0 || index >= Count() || n < 1) return;
    for (int k = 0; k < n && index < Count(); ++k) {
        // Wrapper and model sheet are removed at the same position, so the lists stay aligned; the
        // loop stops at the list's end, so a large n removes only the tail.
        FSheets.erase(FSheets.begin() + index);
        FManager.DeleteSheet(static_cast<std::size_t>(index));
    }
    Renumber();
}

void TXLSWorkbook::RebuildSheets() {
    FSheets.clear();
    for (auto& s : FManager.Sheets) FSheets.push_back(std::make_unique<TXLSWorksheet>(*this, *s));
    Renumber();
}
