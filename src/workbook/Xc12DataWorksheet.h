#pragma once
// Part of the workbook data model (Xc12). The data-model side of one sheet: name, visibility,
// cells, dimension and the parts of a read sheet that the model does not interpret (kept as raw
// XML and written back unchanged).
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/XLSCellMMU.h"
#include "workbook/Xc12Package.h"

enum class TXc12Visibility : std::uint8_t { Visible, Hidden, VeryHidden };

// Style of a column range (from the cols element of a read sheet); a new cell
// in such a column takes the style.
struct TXc12ColumnStyle {
    std::uint32_t First = 0;
    std::uint32_t Last = 0;
    std::uint16_t Style = 0;
};

// The elements of a read worksheet part other than dimension and sheetData, as
// raw XML (complete elements, in schema order, namespace prefixes as in the
// worksheet element: default = main, r = relationships). Empty texts write
// nothing; a sheet that was not read writes the defaults of a new sheet.
struct TXc12SheetExtras {
    bool Read = false;           // the sheet came from a file: write these instead of the defaults
    std::string SheetPr;         // before dimension: sheetPr
    std::string BeforeSheetData; // sheetViews, sheetFormatPr, cols
    std::string AfterSheetData;  // sheetCalcPr ... extLst (pageMargins included)
    std::string RootAttributes;  // extra attributes/namespace declarations of the worksheet element (raw, e.g. ' xmlns:mc="..." mc:Ignorable="x14ac"')
};

// What the program sets on a sheet it creates: the top row frozen, a filter range,
// column widths (in characters; 0 leaves a column at the default width).
struct TXc12SheetLook {
    bool FreezeTopRow = false;
    TXLSDimension AutoFilter;  // empty: no filter
    std::vector<double> ColWidths;
};

class TXc12DataWorksheet {
public:
    std::string Name;
    TXc12Visibility Visibility = TXc12Visibility::Visible;
    TXLSCellMMU Cells;
    // As read from the file or as last computed; extended as cells are added.
    TXLSDimension Dimension;
    std::vector<TXc12ColumnStyle> ColumnStyles;
    TXc12SheetExtras Extras;
    TXc12SheetLook Look;  // written for sheets that were not read
    // Relationships of a read worksheet part, kept with their ids (the raw XML
    // above refers to them). The targets are kept parts of the manager.
    std::vector<TXc12Relationship> KeptRels;
    // A sheet of another kind (chart sheet, dialog sheet, macro sheet) read
    // from a file: the id of the kept workbook relationship to its part. The
    // writer lists it in the sheets element with that relationship and writes
    // no worksheet part for it; it has no cells.
    std::string KeptSheetRelId;
    // The sheet's record sequence as read from an .xls file, with markers in
    // place of the groups the model owns; empty for a sheet the program added
    // (the .xls writer then uses the default sheet records).
    std::vector<TXLSBiffRecord> BiffRecords;
    // The worksheet part this sheet was written to while its rows were made (a new
    // .xlsx file written as it fills); empty otherwise. Its cells are then gone.
    std::string StreamedPart;
};
