#pragma once
// Writes the workbook model as an .xlsx package: SpreadsheetML parts in a zip
// container, each part streamed into the zip as it is produced (a sheet is
// serialised from the cell store straight into deflate, never held whole). This
// class keeps the package's order and relationships; a writer per part writes it
// (XLSXDocPropsWriter, XLSXStylesWriter, XLSXWorksheetWriter, XLSXSharedStringsWriter,
// XLSXWorkbookWriter, XLSXThemeWriter).
//
// Part order: docProps/core.xml, docProps/app.xml, xl/styles.xml, the
// worksheets, xl/sharedStrings.xml (when the table has entries),
// xl/workbook.xml, xl/theme/theme1.xml (unless the model kept a theme), the
// kept parts, [Content_Types].xml, the relationship parts.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "workbook/OpcPackageWriter.h"
#include "workbook/XLSZipArchive.h"
#include "workbook/Xc12Manager.h"

class TXLSWriteXLSX {
public:
    TXLSWriteXLSX();
    ~TXLSWriteXLSX();
    // Writes the whole package into stream; any error ends the write and is
    // raised (the partly written file stays).
    void Write(TXc12Manager& model, TXLSFileStream& stream);
    // The same into an open zip; sheets with a StreamedPart were written ahead into it
    // (their entries are listed here, in sheet order).
    void Write(TXc12Manager& model, TXLSZipArchive& zip);

    // A part deflated beforehand: its CRC and sizes, and copy hands its compressed bytes on.
    struct TRawPart {
        std::uint32_t Crc = 0;
        std::uint64_t CompressedSize = 0, Size = 0;
        std::function<void(const TXLSZipArchive::TRawSink& sink)> Copy;
    };
    // The shared-string part as it was deflated while the sheets were written ahead; Write
    // puts it in its place instead of writing it from the table.
    void SetSharedStringsPart(TRawPart part) { FSharedStrings = std::move(part); }

private:
    // Each sheet's relationship id (empty for a kept sheet, listed with the kept parts).
    std::vector<std::string> WriteSheets(TOpcPackageWriter& pkg, TXc12Manager& model, TXLSZipArchive& zip);
    void WriteSharedStrings(TOpcPackageWriter& pkg, const TXc12DataSST& sst);
    // The kept relationships of the workbook and the package; the ids given, by the old id.
    std::map<std::string, std::string> AddKeptRelationships(TOpcPackageWriter& pkg, const TXc12Manager& model);
    void WriteKeptParts(TOpcPackageWriter& pkg, const TXc12Manager& model);
    TRawPart FSharedStrings;
};
