/*
 * Writes the model as a zipped package of parts. Write sends properties, styles, worksheets,
 * shared strings, the workbook and a theme through TOpcPackageWriter, then the kept parts, and
 * closes the package before the zip. WriteSheets returns one relationship id per entry of
 * model.Sheets, leaving an empty id for each kept sheet. AddKeptRelationships maps old ids to new
 * ones, and those fill the empty ids. The workbook part is written only after both steps, because
 * it needs every sheet id.
 */
#include "workbook/XLSWriteXLSX.h"

#include "workbook/XLSXDocPropsWriter.h"
#include "workbook/XLSXNames.h"
#include "workbook/XLSXSharedStringsWriter.h"
#include "workbook/XLSXStylesWriter.h"
#include "workbook/XLSXThemeWriter.h"
#include "workbook/XLSXWorkbookWriter.h"
#include "workbook/XLSXWorksheetWriter.h"

TXLSWriteXLSX::TXLSWriteXLSX() = default;
TXLSWriteXLSX::~TXLSWriteXLSX() = default;

// The file stream is wrapped in a zip archive, and the zip overload does all the work.
void TXLSWriteXLSX::Write(TXc12Manager& model, TXLSFileStream& stream) {
    TXLSZipArchive zip(stream);
    Write(model, zip);
}

void TXLSWriteXLSX::Write(TXc12Manager& model, TXLSZipArchive& zip) {
    TOpcPackageWriter pkg(zip);
    pkg.Open();

    TXLSXDocPropsWriter::WriteCore(pkg, model);
    pkg.AddRelationship("", xlsx::kWorkbookPart, xlsx::kRelOfficeDocument);
    // A content type the model carries is reused; otherwise the standard workbook type is used.
    const std::string workbookType = model.Workbook.ContentType.empty() ? xlsx::kCtWorkbook : model.Workbook.ContentType;
    pkg.AddOverride(xlsx::kWorkbookPart, workbookType);
    TXLSXDocPropsWriter::WriteApp(pkg, model);
    TXLSXStylesWriter::Write(pkg, model);

    std::vector<std::string> sheetIds = WriteSheets(pkg, model, zip);
    if (!model.SST.Empty()) WriteSharedStrings(pkg, model.SST);
    // The theme relationship is added here, but the theme part itself is written only after the
    // workbook part.
    bool ownTheme = !model.HasKeptTheme();
    if (ownTheme) pkg.AddRelationship(xlsx::kWorkbookPart, "xl/theme/theme1.xml", xlsx::kRelTheme);
    std::map<std::string, std::string> keptIds = AddKeptRelationships(pkg, model);
    // Kept sheets still hold the empty ids from WriteSheets; each one takes the new id given to
    // its old relationship id, and stays empty if that id was not added.
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        auto it = keptIds.find(model.Sheets[i]->KeptSheetRelId);
        if (!model.Sheets[i]->KeptSheetRelId.empty() && it != keptIds.end()) sheetIds[i] = it->second;
    }
    TXLSXWorkbookWriter::Write(pkg, model, sheetIds, keptIds);

    if (ownTheme) TXLSXThemeWriter::Write(pkg);
    WriteKeptParts(pkg, model);
    // The package closes first, so its remaining parts reach the zip before the zip is closed.
    pkg.Close();
    zip.Close();
}

std::vector<std::string> TXLSWriteXLSX::WriteSheets(TOpcPackageWriter& pkg, TXc12Manager& model, TXLSZipArchive& zip) {
    std::vector<std::string> sheetIds;
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        // The empty entry keeps sheetIds index-aligned with model.Sheets.
        if (!model.Sheets[i]->KeptSheetRelId.empty()) {
            // A chart sheet (or the like) of a read file: its kept part is listed below.
            sheetIds.emplace_back();
            continue;
        }
        const std::string& streamed = model.Sheets[i]->StreamedPart;
        std::string part = streamed.empty() ? TXLSXWorksheetWriter::PartName(i) : streamed;
        // A part name that a sheet written ahead took (sheets moved since) goes to the next free number.
        for (std::size_t n = model.Sheets.size() + 1; streamed.empty() && zip.HasEntry(part); ++n)
            part = TXLSXWorksheetWriter::PartName(n);
        sheetIds.push_back(pkg.AddRelationship(xlsx::kWorkbookPart, part, xlsx::kRelWorksheet));
        if (streamed.empty()) {
            TXmlWriter& w = pkg.BeginPart(part, xlsx::kCtWorksheet);
            TXLSXWorksheetWriter::WriteStart(w, *model.Sheets[i]);
            TXLSXWorksheetWriter::WriteRows(w, model.Sheets[i]->Cells);
            TXLSXWorksheetWriter::WriteEnd(w, *model.Sheets[i]);
            pkg.EndPart();
        } else {
            // Written while its rows were made: its directory record takes this place.
            pkg.AddOverride(part, xlsx::kCtWorksheet);
            zip.ListEntry(part);
        }
        // The sheet's own kept relationships are attached to whichever part name was chosen.
        for (const auto& rel : model.Sheets[i]->KeptRels) pkg.AddKeptRelationship(part, rel, true);
    }
    return sheetIds;
}

void TXLSWriteXLSX::WriteSharedStrings(TOpcPackageWriter& pkg, const TXc12DataSST& sst) {
    pkg.AddRelationship(xlsx::kWorkbookPart, "xl/sharedStrings.xml", xlsx::kRelSharedStrings);
    // A part deflated beforehand is copied as raw bytes with its CRC and sizes; 8 is the zip
    // deflate method.
    if (FSharedStrings.Copy)
        pkg.WriteRawPart("xl/sharedStrings.xml", xlsx::kCtSharedStrings, 8, FSharedStrings.Crc,
                         FSharedStrings.CompressedSize, FSharedStrings.Size, FSharedStrings.Copy);
    else
        TXLSXSharedStringsWriter::Write(pkg, sst);
}

std::map<std::string, std::string> TXLSWriteXLSX::AddKeptRelationships(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    std::map<std::string, std::string> keptIds;
    for (const auto& rel : model.KeptWorkbookRels) {
        // The part of a chart sheet that was deleted goes with it.
        std::string kind = rel.Type.substr(rel.Type.rfind('/') + 1);
        if (kind == "chartsheet" || kind == "dialogsheet" || kind == "xlMacrosheet" || kind == "xlIntlMacrosheet") {
            bool listed = false;
            for (const auto& sh : model.Sheets) listed = listed || sh->KeptSheetRelId == rel.Id;
            // A sheet-type relationship that no sheet still names is dropped, together with its
            // id.
            if (!listed) continue;
        }
        keptIds[rel.Id] = pkg.AddKeptRelationship(xlsx::kWorkbookPart, rel, false);
    }
    // Package-level relationships are added without recording their new ids.
    for (const auto& rel : model.KeptRootRels) pkg.AddKeptRelationship("", rel, false);
    return keptIds;
}

void TXLSWriteXLSX::WriteKeptParts(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    for (const auto& d : model.KeptDefaults) pkg.AddDefault(d.Extension, d.ContentType);
    // A part with a source is copied from that entry; any other part is written from its stored
    // data.
    for (const auto& part : model.KeptParts) {
        if (part.Source)
            pkg.CopyPart(part.Name, part.ContentType, *part.Source, part.Entry);
        else
            pkg.WritePart(part.Name, part.ContentType, part.Data);
    }
}
