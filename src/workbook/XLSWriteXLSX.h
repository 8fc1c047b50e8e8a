#pragma once
// Writes the workbook model as an .xlsx package: SpreadsheetML parts in a zip
// container, each part streamed into the zip as it is produced (a sheet is
// serialised from the cell store straight into deflate, never held whole).
//
// Part order: docProps/core.xml, docProps/app.xml, xl/styles.xml, the
// worksheets, xl/sharedStrings.xml (when the table has entries),
// xl/workbook.xml, xl/theme/theme1.xml (unless the model kept a theme), the
// kept parts, [Content_Types].xml, the relationship parts.
#include <functional>
#include <map>
#include <string>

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

    // A worksheet part in three pieces: everything before the rows (the dimension
    // included), rows of a cell store, and everything after them.
    static std::string SheetPartName(std::size_t index);
    static void WriteSheetStart(TXmlWriter& w, const TXc12DataWorksheet& sheet);
    static void WriteSheetRows(TXmlWriter& w, const TXLSCellMMU& cells);
    static void WriteSheetEnd(TXmlWriter& w, const TXc12DataWorksheet& sheet);
    // The shared-string part after its declaration: the sst tag with the count, the si
    // elements of slots first to last - 1, and its end tag.
    static void WriteSharedStringsStart(TXmlWriter& w, const TXc12DataSST& sst);
    static void WriteSharedStringItems(TXmlWriter& w, const TXc12DataSST& sst, std::uint32_t first, std::uint32_t last);
    static void WriteSharedStringsEnd(TXmlWriter& w);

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
    void WriteCore(TOpcPackageWriter& pkg, const TXc12Manager& model);
    void WriteApp(TOpcPackageWriter& pkg, const TXc12Manager& model);
    void WriteStyles(TOpcPackageWriter& pkg, const TXc12Manager& model);
    void WriteSharedStrings(TOpcPackageWriter& pkg, const TXc12DataSST& sst);
    void WriteWorkbook(TOpcPackageWriter& pkg, const TXc12Manager& model, const std::vector<std::string>& sheetIds,
                       const std::map<std::string, std::string>& keptIds);
    void WriteTheme(TOpcPackageWriter& pkg);
    TRawPart FSharedStrings;
};

// Rewrites r:id="old" references of raw XML to the ids the writer gave.
std::string XLSRemapRelIds(const std::string& xml, const std::map<std::string, std::string>& ids);
