/*
 * Writes the workbook part. For a workbook read from a file, the kept text before and after the
 * sheet list is written back with relationship ids remapped. The program's filter names are merged
 * into definedNames and a full recalculation on load is forced. For a new workbook, fixed
 * fileVersion, workbookPr and calcPr elements surround the sheet list. The helpers edit plain
 * strings by searching for tags, so they depend on the kept text being the XML it was read as.
 */
#include "workbook/XLSXWorkbookWriter.h"

#include <algorithm>

#include "workbook/XLSTypes.h"
#include "workbook/XLSXNames.h"

namespace {
// The workbook-part content after the sheets of a read file, with its calculation
// properties asking for a full recalculation on open: the export changed cells that
// formulas of other sheets read, and their kept results are out of date.
std::string WithFullCalcOnLoad(const std::string& afterSheets) {
    // Finds "<name" only as a whole tag name: the next character must end the name, so a search
    // for calcPr does not stop at a longer name that starts with it. Returns npos when the tag is
    // absent.
    auto startTag = [&](const char* name, std::size_t from) {
        std::string open = std::string("<") + name;
        for (std::size_t p = afterSheets.find(open, from); p != std::string::npos; p = afterSheets.find(open, p + 1)) {
            char next = p + open.size() < afterSheets.size() ? afterSheets[p + open.size()] : '\0';
            if (next == ' ' || next == '/' || next == '>' || next == '\r' || next == '\n' || next == '\t') return p;
        }
        return std::string::npos;
    };
    std::string r = afterSheets;
    std::size_t calc = startTag("calcPr", 0);
    if (calc != std::string::npos) {
        std::size_t end = r.find('>', calc);
        // The attribute counts only if it lies inside the calcPr start tag, before its first '>'.
        std::size_t attr = r.find("fullCalcOnLoad=", calc);
        if (attr != std::string::npos && attr < end) {
            // Skips the 15 characters of fullCalcOnLoad= and replaces the quoted value, whichever
            // quote it used, with "1" in double quotes.
            std::size_t q = attr + 15;
            char quote = r[q];
            std::size_t close = r.find(quote, q + 1);
            r.replace(q, close + 1 - q, "\"1\"");
        } else {
            // 7 is the length of "<calcPr", so the attribute goes right after the tag name.
            r.insert(calc + 7, " fullCalcOnLoad=\"1\"");
        }
        return r;
    }
    // None: one goes where the schema places it, before the first of the elements that
    // follow it.
    std::size_t at = r.size();
    // startTag gives npos for an absent tag, so min keeps the earliest tag present; with none
    // present, the element is appended at the end.
    for (const char* later : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                              "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"})
        at = std::min(at, startTag(later, 0));
    r.insert(at, "<calcPr fullCalcOnLoad=\"1\"/>");
    return r;
}

// The hidden name of each filter the program made: LibreOffice shows an autoFilter only
// when its sheet has this name, and Excel writes it too.
std::string FilterNamesXml(const TXc12Manager& model) {
    auto escaped = [](const std::string& text) {
        std::string r;
        for (char c : text) {
            switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            // Sheet names are written between apostrophes, so an apostrophe inside one is doubled;
            // the other four characters become entities for the XML text.
            case '\'': r += "''"; break;  // doubled inside the quoted sheet name
            default: r += c;
            }
        }
        return r;
    };
    // Turns a reference such as B3 into $B$3 by splitting at the first digit; col and row go to
    // XLSCellRef as given.
    auto absolute = [](int col, int row) {
        std::string ref = XLSCellRef(static_cast<std::uint32_t>(col), static_cast<std::uint32_t>(row));
        std::size_t digits = ref.find_first_of("0123456789");
        return "$" + ref.substr(0, digits) + "$" + ref.substr(digits);
    };
    std::string xml;
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        const TXc12DataWorksheet& sheet = *model.Sheets[i];
        const TXLSDimension& f = sheet.Look.AutoFilter;
        // Only sheets the program wrote (not read from the file) that have a filter get a name.
        if (sheet.Extras.Read || f.Empty()) continue;
        // localSheetId is the sheet's zero-based position, while WriteSheets writes sheetId as
        // position plus one. Example: a second sheet named O'Brien filtering A1:C10 gives
        // localSheetId="1" and the text 'O''Brien'!$A$1:$C$10.
        xml += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) + "\" hidden=\"1\" >";
        xml += "'" + escaped(sheet.Name) + "'!" + absolute(f.FirstCol, f.FirstRow) + ":" + absolute(f.LastCol, f.LastRow);
        xml += "</definedName>\r";
    }
    return xml;
}

// The kept content after the sheets of a read file with the filter names of the sheets the
// program wrote: a replaced sheet's old name goes, the new one joins the others.
std::string WithFilterNames(std::string after, const TXc12Manager& model) {
    const std::string names = FilterNamesXml(model);
    if (names.empty()) return after;
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        if (model.Sheets[i]->Extras.Read || model.Sheets[i]->Look.AutoFilter.Empty()) continue;
        // The search text includes the closing quote, so localSheetId="1" does not match
        // localSheetId="10".
        const std::string local = "localSheetId=\"" + std::to_string(i) + "\"";
        for (std::size_t at = after.find("<definedName "); at != std::string::npos;) {
            std::size_t open = after.find('>', at);
            std::size_t stop = after.find("</definedName>", at);
            if (open == std::string::npos || stop == std::string::npos) break;
            std::string_view head(after.data() + at, open - at);
            // Only the first matching filter name per sheet is removed, together with the line
            // breaks after it; 14 is the length of "</definedName>".
            if (head.find("_xlnm._FilterDatabase") != std::string_view::npos && head.find(local) != std::string_view::npos) {
                std::size_t end = stop + 14;
                while (end < after.size() && (after[end] == '\r' || after[end] == '\n')) ++end;
                after.erase(at, end - at);
                break;
            }
            at = after.find("<definedName ", at + 1);
        }
    }
    // The new names then join an existing list before its end tag, or fill an empty one (15 is the
    // length of "<definedNames/>").
    std::size_t close = after.find("</definedNames>");
    if (close != std::string::npos) return after.insert(close, names);
    std::size_t empty = after.find("<definedNames/>");
    if (empty != std::string::npos) return after.replace(empty, 15, "<definedNames>" + names + "</definedNames>");
    // None yet: the element goes before the first of those the schema puts after it.
    std::size_t at = after.size();
    // Unlike startTag, these are plain substring searches, so a longer tag name beginning with one
    // of these strings also counts.
    for (const char* later : {"<calcPr", "<oleSize", "<customWorkbookViews", "<pivotCaches", "<smartTagPr", "<smartTagTypes",
                              "<webPublishing", "<fileRecoveryPr", "<webPublishObjects", "<extLst"})
        at = std::min(at, after.find(later));
    return after.insert(at, "<definedNames>\r" + names + "</definedNames>\r");
}

}  // namespace

std::string XLSRemapRelIds(const std::string& xml, const std::map<std::string, std::string>& ids) {
    if (ids.empty()) return xml;
    std::string out;
    out.reserve(xml.size());
    const std::string key = "r:id=\"";
    std::size_t pos = 0;
    for (;;) {
        // Only double-quoted r:id attributes are seen, and ids with no entry in the map are copied
        // unchanged. Example: with rId3 mapped to rId7, r:id="rId3" becomes r:id="rId7".
        std::size_t k = xml.find(key, pos);
        if (k == std::string::npos) break;
        std::size_t vs = k + key.size();
        std::size_t ve = xml.find('"', vs);
        if (ve == std::string::npos) break;
        out.append(xml, pos, vs - pos);
        std::string id = xml.substr(vs, ve - vs);
        auto it = ids.find(id);
        out += it == ids.end() ? id : it->second;
        // Resuming at the closing quote copies that quote with the next stretch of text.
        pos = ve;
    }
    out.append(xml, pos, std::string::npos);
    return out;
}

void TXLSXWorkbookWriter::Write(TOpcPackageWriter& pkg, const TXc12Manager& model, const std::vector<std::string>& sheetIds,
                                const std::map<std::string, std::string>& keptIds) {
    const TXc12WorkbookSettings& s = model.Workbook;
    TXmlWriter& w = pkg.BeginPart(xlsx::kWorkbookPart,
                                  s.ContentType.empty() ? std::string(xlsx::kCtWorkbook) : s.ContentType);
    WriteStart(w, s);
    if (s.Read) {
        w.KeptXml(XLSRemapRelIds(s.BeforeSheets, keptIds));
    } else {
        w.EmptyElement("fileVersion",
                       TXmlAttributes().Add("appName", "xl").Add("lastEdited", "4").Add("lowestEdited", "4").Add("rupBuild", "5246"));
        w.EmptyElement("workbookPr", TXmlAttributes().Add("defaultThemeVersion", "124226"));
    }
    WriteSheets(w, model, sheetIds);
    if (s.Read) {
        // The order matters: ids are remapped first, filter names are merged next, and calcPr is
        // patched last, on the text that will be written.
        w.KeptXml(WithFullCalcOnLoad(WithFilterNames(XLSRemapRelIds(s.AfterSheets, keptIds), model)));
    } else {
        if (std::string names = FilterNamesXml(model); !names.empty()) {
            w.StartElement("definedNames");
            w.KeptXml(names);
            w.EndElement("definedNames");
        }
        // A new workbook always gets a calcPr, placed after any definedNames.
        w.EmptyElement("calcPr", TXmlAttributes().Add("calcId", "125725"));
    }
    w.EndElement("workbook");
    pkg.EndPart();
}

// The root tag, with the attributes a read workbook kept.
void TXLSXWorkbookWriter::WriteStart(TXmlWriter& w, const TXc12WorkbookSettings& s) {
    if (s.RootAttributes.empty()) {
        w.StartElement("workbook", TXmlAttributes().Add("xmlns", xlsx::kNsMain).Add("xmlns:r", xlsx::kNsRelationships));
    } else {
        w.Raw("<workbook xmlns=\"");
        w.Raw(xlsx::kNsMain);
        w.Raw("\" xmlns:r=\"");
        w.Raw(xlsx::kNsRelationships);
        w.Raw("\" ");
        w.KeptXml(s.RootAttributes);
        w.Raw(" >\r");
    }
}

void TXLSXWorkbookWriter::WriteSheets(TXmlWriter& w, const TXc12Manager& model, const std::vector<std::string>& sheetIds) {
    w.StartElement("sheets");
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        const TXc12DataWorksheet& sh = *model.Sheets[i];
        TXmlAttributes a;
        // sheetIds needs an entry for every sheet, at the same position; state is written only for
        // hidden and very hidden sheets.
        a.Add("name", sh.Name).AddInt("sheetId", static_cast<std::int64_t>(i + 1));
        if (sh.Visibility == TXc12Visibility::Hidden) a.Add("state", "hidden");
        if (sh.Visibility == TXc12Visibility::VeryHidden) a.Add("state", "veryHidden");
        a.Add("r:id", sheetIds[i]);
        w.EmptyElement("sheet", a);
    }
    w.EndElement("sheets");
}
