#pragma once
// What the .xlsx reader keeps of a package without reading it into the model,
// and how that stays right afterwards. Every part the reader did not read is
// kept, but for the calculation chain, the extended properties and printer
// settings: they describe the old file and would be stale. When sheets come
// and go, the workbook settings that count sheets by position follow, and
// the parts a deleted sheet leaves behind go.
#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include "workbook/OpcContentTypes.h"
#include "workbook/Xc12Manager.h"
#include "workbook/Xc12SheetFixup.h"
#include "workbook/ZipReader.h"

class TXLSXKeptParts : public TXc12SheetFixup {
public:
    // The fix-up every workbook read from an .xlsx file borrows.
    static TXLSXKeptParts& Instance();

    // A part that is neither read nor kept.
    static bool IsDropped(const std::string& partName);
    // Keeps the parts of zip not read into the model (consumed: their
    // lower-case names) with their content types; relationships of kept
    // parts to dropped ones go. Each kept part is inflated once into nothing
    // to check it; the model then refers to it in zip, which it shares.
    static void KeepRemaining(const std::shared_ptr<TZipReader>& zip, const std::set<std::string>& consumed, const TOpcContentTypes& types,
                              TXc12Manager& model);
    // Sheets were inserted (delta > 0) or one was deleted (delta = -1) at index:
    // the workbook settings of a read file that count sheets by position follow
    // (sheet-scoped defined names, the active and first tab of the book views); a
    // name scoped to a deleted sheet goes with it.
    static void ShiftSheetIndexes(TXc12WorkbookSettings& settings, int index, int delta, int newCount);
    // Drops the kept parts that nothing refers to any more (the drawings,
    // comments, tables ... of a deleted sheet), following the relationships
    // from the package, the workbook and the sheets.
    static void Prune(TXc12Manager& model);

    void SheetInserted(TXc12Manager& model, std::size_t index) override;
    void SheetDeleted(TXc12Manager& model, std::size_t index) override;
};
