#pragma once
// Part of the workbook data model (Xc12). What a read file holds about its sheets by position
// (names scoped to a sheet, the active tab, the parts of a sheet) has to follow when sheets are
// inserted or deleted. Only the reader of each file format knows its own: it lends the model a
// fix-up for them when it reads a workbook.
#include <cstddef>

class TXc12Manager;

class TXc12SheetFixup {
public:
    virtual ~TXc12SheetFixup() = default;
    // Called after the model's sheet list changed: a sheet was inserted at
    // index, or the sheet at index was deleted.
    virtual void SheetInserted(TXc12Manager& model, std::size_t index) = 0;
    virtual void SheetDeleted(TXc12Manager& model, std::size_t index) = 0;
};
