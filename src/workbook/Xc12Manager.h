#pragma once
// Xc12 names the workbook data model, shared by the .xlsx and .xls code.
// The data model of a workbook: sheets, shared strings, style sheet, workbook
// settings and what a read package carries that the model does not interpret.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "workbook/XLSTypes.h"
#include "workbook/Xc12DataSST.h"
#include "workbook/Xc12DataStyleSheet.h"
#include "workbook/Xc12DataWorksheet.h"
#include "workbook/Xc12Package.h"
#include "workbook/Xc12SheetFixup.h"

// Workbook-part content of a read file other than the sheets element, as raw
// XML in schema order (default namespace = main, r = relationships). A
// workbook that was not read writes the fixed settings of a new workbook.
struct TXc12WorkbookSettings {
    bool Read = false;
    std::string BeforeSheets;    // fileVersion, fileSharing, workbookPr, workbookProtection, bookViews
    std::string AfterSheets;     // functionGroups, externalReferences, definedNames, calcPr, ... extLst
    std::string RootAttributes;  // extra attributes/namespaces of the workbook element (raw)
    // Content type of the workbook part as read (a macro-enabled workbook or a template
    // keeps its own); empty: the plain workbook type.
    std::string ContentType;
    // Dates count from 1904 (an .xls file's DATEMODE; an .xlsx file says it in BeforeSheets).
    bool Date1904 = false;
};

class TXc12Manager {
public:
    TXc12Manager();

    TXLSVersion Version = xvExcel2007;

    std::vector<std::unique_ptr<TXc12DataWorksheet>> Sheets;
    TXc12DataSST SST;
    TXc12DataStyleSheet StyleSheet;
    TXc12WorkbookSettings Workbook;

    // docProps/core.xml of a read file, whole; empty: the fixed core properties.
    std::string CoreXml;

    // Parts kept from a read package (written back under their names), the
    // content-type defaults it had beyond the standard ones, and the kept
    // relationships from the package root and from the workbook part (ids as
    // read: raw XML above may refer to them; the writer renumbers them after
    // its own relationships and rewrites r:id references in the raw XML).
    std::vector<TXc12KeptPart> KeptParts;
    std::vector<TXc12ContentTypeDefault> KeptDefaults;
    std::vector<TXc12Relationship> KeptRootRels;
    std::vector<TXc12Relationship> KeptWorkbookRels;

    // Lent by the reader of the file the model was read from (none for a new
    // workbook): keeps what the file holds about sheet positions right as
    // sheets are inserted and deleted.
    TXc12SheetFixup* SheetFixup = nullptr;

    // True when the workbook counts dates from 1904 rather than 1900.
    bool Dates1904() const;

    // True when a kept part is a theme (then the writer does not add its own).
    bool HasKeptTheme() const;

    // Back to an empty workbook: no sheets, empty tables, default style sheet,
    // nothing kept, no fix-up.
    void Clear();
    TXc12DataWorksheet* InsertSheet(std::size_t index, const std::string& name);
    void DeleteSheet(std::size_t index);
};
