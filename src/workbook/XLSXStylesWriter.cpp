/*
 * Writes the styles part and adds its workbook relationship. A read style sheet goes out as its
 * kept text. Otherwise a minimal style sheet is built from fixed defaults plus the formats the
 * export added, with the helpers writing number formats, fonts, fills and borders, then cell
 * formats. Font and xf indices written by the helpers must agree: font 1 exists only when some
 * added format is bold.
 */
#include "workbook/XLSXStylesWriter.h"

#include "workbook/XLSXNames.h"

namespace {
// The default cell format: every id 0.
TXmlAttributes DefaultXf() {
    TXmlAttributes a;
    a.AddInt("numFmtId", 0).AddInt("fontId", 0).AddInt("fillId", 0).AddInt("borderId", 0).AddInt("xfId", 0);
    return a;
}
}  // namespace

void TXLSXStylesWriter::Write(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    // The relationship is added on both paths, for the kept part and for the built one.
    pkg.AddRelationship(xlsx::kWorkbookPart, "xl/styles.xml", xlsx::kRelStyles);
    if (!model.StyleSheet.IsDefault()) {
        pkg.WritePart("xl/styles.xml", xlsx::kCtStyles,
                      model.StyleSheet.HasAdded() ? model.StyleSheet.ReadXmlWithAdded() : model.StyleSheet.ReadXml);
        return;
    }
    const TXc12DataStyleSheet& styles = model.StyleSheet;
    bool bold = false;
    // A single bold added format is enough to add the second font, which WriteCellXfs refers to as
    // fontId 1.
    for (const auto& x : styles.AddedXfs) bold = bold || x.Bold;
    TXmlWriter& w = pkg.BeginPart("xl/styles.xml", xlsx::kCtStyles);
    w.StartElement("styleSheet", TXmlAttributes().Add("xmlns", xlsx::kNsMain));
    WriteNumFmts(w, styles);
    WriteFonts(w, bold);
    WriteFillsAndBorders(w);
    WriteCellXfs(w, styles);
    w.StartElement("cellStyles", TXmlAttributes().AddInt("count", 1));
    w.EmptyElement("cellStyle", TXmlAttributes().Add("name", "Normal").AddInt("xfId", 0));
    w.EndElement("cellStyles");
    w.EndElement("styleSheet");
    pkg.EndPart();
}

void TXLSXStylesWriter::WriteNumFmts(TXmlWriter& w, const TXc12DataStyleSheet& styles) {
    // The numFmts element is left out entirely when the export added no number format.
    if (styles.AddedNumFmtIds.empty()) return;
    w.StartElement("numFmts", TXmlAttributes().AddInt("count", static_cast<int>(styles.AddedNumFmtIds.size())));
    for (std::uint16_t id : styles.AddedNumFmtIds)
        w.EmptyElement("numFmt", TXmlAttributes().AddInt("numFmtId", id).Add("formatCode", styles.NumFmts.at(id)));
    w.EndElement("numFmts");
}

// The default font, and a bold one when an added format asks for it.
void TXLSXStylesWriter::WriteFonts(TXmlWriter& w, bool bold) {
    w.StartElement("fonts", TXmlAttributes().AddInt("count", bold ? 2 : 1));
    // Font 0 is the regular one; font 1, when present, differs only by the b element.
    for (int f = 0; f < (bold ? 2 : 1); ++f) {
        w.StartElement("font");
        if (f == 1) w.EmptyElement("b");
        w.EmptyElement("sz", TXmlAttributes().AddInt("val", 11));
        w.EmptyElement("color", TXmlAttributes().AddInt("theme", 1));
        w.EmptyElement("name", TXmlAttributes().Add("val", "Calibri"));
        w.EmptyElement("family", TXmlAttributes().AddInt("val", 2));
        w.EmptyElement("scheme", TXmlAttributes().Add("val", "minor"));
        w.EndElement("font");
    }
    w.EndElement("fonts");
}

void TXLSXStylesWriter::WriteFillsAndBorders(TXmlWriter& w) {
    // Two fills are written, none then gray125, in that order.
    w.StartElement("fills", TXmlAttributes().AddInt("count", 2));
    for (const char* pattern : {"none", "gray125"}) {
        w.StartElement("fill");
        w.EmptyElement("patternFill", TXmlAttributes().Add("patternType", pattern));
        w.EndElement("fill");
    }
    w.EndElement("fills");
    w.StartElement("borders", TXmlAttributes().AddInt("count", 1));
    // Spreadsheet programs expect the sides of the empty border spelt out.
    w.StartElement("border");
    for (const char* side : {"left", "right", "top", "bottom", "diagonal"}) w.EmptyElement(side);
    w.EndElement("border");
    w.EndElement("borders");
}

// The default format, then one per format the export added (its number format, bold).
void TXLSXStylesWriter::WriteCellXfs(TXmlWriter& w, const TXc12DataStyleSheet& styles) {
    w.StartElement("cellStyleXfs", TXmlAttributes().AddInt("count", 1));
    w.EmptyElement("xf", DefaultXf());
    w.EndElement("cellStyleXfs");
    // The default xf takes index 0, so the k-th added format (counting from 0) ends up at
    // cell-format index k+1; the count is computed to match.
    w.StartElement("cellXfs", TXmlAttributes().AddInt("count", 1 + static_cast<int>(styles.AddedXfs.size())));
    w.EmptyElement("xf", DefaultXf());
    for (const auto& x : styles.AddedXfs) {
        TXmlAttributes a;
        a.AddInt("numFmtId", x.NumFmtId).AddInt("fontId", x.Bold ? 1 : 0).AddInt("fillId", 0).AddInt("borderId", 0).AddInt("xfId", 0);
        // The apply flags are set only where the format differs from the default: a nonzero number
        // format, or the bold font.
        if (x.NumFmtId) a.AddInt("applyNumberFormat", 1);
        if (x.Bold) a.AddInt("applyFont", 1);
        w.EmptyElement("xf", a);
    }
    w.EndElement("cellXfs");
}
