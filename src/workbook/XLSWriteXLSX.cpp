#include "workbook/XLSWriteXLSX.h"

#include <cmath>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "workbook/XLSTypes.h"
#include "workbook/XLSXNames.h"

namespace {

// Column letters of every column, built once, each padded to four bytes so that a cell
// reference copies a fixed four and moves on by the length.
struct TColumnNames {
    char Name[XLSX_MAX_COLS][4] = {};
    std::uint8_t Len[XLSX_MAX_COLS];
    TColumnNames() {
        for (std::uint32_t c = 0; c < XLSX_MAX_COLS; ++c) {
            std::string s = XLSColumnName(c);
            Len[c] = static_cast<std::uint8_t>(s.size());
            std::memcpy(Name[c], s.data(), s.size());
        }
    }
};
const TColumnNames& ColumnNames() {
    static const TColumnNames names;
    return names;
}

inline char* PutLit(char* p, const char* s, std::size_t n) {
    std::memcpy(p, s, n);
    return p + n;
}
#define LIT(p, s) p = PutLit(p, s, sizeof(s) - 1)

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
constexpr std::uint64_t kPow10[20] = {0,  // 0 for the digit count of 0 (one digit)
                                      10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                      100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                      1000000000000ull, 10000000000000ull, 100000000000000ull,
                                      1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                      1000000000000000000ull, 10000000000000000000ull};

// Decimal digits of v: the same text as std::to_chars, written two digits at a time
// from the end once the length is known.
inline char* PutUInt(char* p, std::uint64_t v) {
    int bits = 64 - __builtin_clzll(v | 1);
    int t = (bits * 1233) >> 12;
    int n = t + (v >= kPow10[t] ? 1 : 0);
    char* e = p + n;
    char* q = e;
    while (v >= 100) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        q -= 2;
        std::memcpy(q, kDigitPairs + 2 * v, 2);
    } else {
        *--q = static_cast<char>('0' + v);
    }
    return e;
}

inline char* PutInt(char* p, std::int64_t v) {
    if (v < 0) {
        *p++ = '-';
        return PutUInt(p, 0 - static_cast<std::uint64_t>(v));
    }
    return PutUInt(p, static_cast<std::uint64_t>(v));
}

// A number as XLSNumberText writes it; whole numbers below 1e15 (most) without the call.
inline char* PutNumber(char* p, double v) {
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) return PutInt(p, static_cast<std::int64_t>(v));
    return p + XLSNumberText(v, p);
}

// A scaled integer (value * 10^digits, digits <= 4) as a number text without trailing zeros.
inline char* PutScaled(char* p, std::int64_t n, std::uint32_t scale, int digits) {
    if (n < 0) {
        *p++ = '-';
        n = -n;
    }
    std::uint64_t a = static_cast<std::uint64_t>(n);
    p = PutUInt(p, a / scale);
    std::uint32_t f = static_cast<std::uint32_t>(a % scale);
    if (f) {
        *p++ = '.';
        char d[4];
        for (int i = digits - 1; i >= 0; --i) {
            d[i] = static_cast<char>('0' + f % 10);
            f /= 10;
        }
        int len = digits;
        while (d[len - 1] == '0') --len;
        std::memcpy(p, d, 4);  // the room is there; only len of them count
        p += len;
    }
    return p;
}

std::string RangeRef(const TXLSDimension& d) {
    std::string first = XLSCellRef(static_cast<std::uint32_t>(d.FirstCol), static_cast<std::uint32_t>(d.FirstRow));
    if (d.FirstCol == d.LastCol && d.FirstRow == d.LastRow) return first;
    return first + ":" + XLSCellRef(static_cast<std::uint32_t>(d.LastCol), static_cast<std::uint32_t>(d.LastRow));
}

}  // namespace

std::string XLSRemapRelIds(const std::string& xml, const std::map<std::string, std::string>& ids) {
    if (ids.empty()) return xml;
    std::string out;
    out.reserve(xml.size());
    const std::string key = "r:id=\"";
    std::size_t pos = 0;
    for (;;) {
        std::size_t k = xml.find(key, pos);
        if (k == std::string::npos) break;
        std::size_t vs = k + key.size();
        std::size_t ve = xml.find('"', vs);
        if (ve == std::string::npos) break;
        out.append(xml, pos, vs - pos);
        std::string id = xml.substr(vs, ve - vs);
        auto it = ids.find(id);
        out += it == ids.end() ? id : it->second;
        pos = ve;
    }
    out.append(xml, pos, std::string::npos);
    return out;
}

TXLSWriteXLSX::TXLSWriteXLSX() = default;
TXLSWriteXLSX::~TXLSWriteXLSX() = default;

void TXLSWriteXLSX::Write(TXc12Manager& model, TXLSFileStream& stream) {
    TXLSZipArchive zip(stream);
    Write(model, zip);
}

void TXLSWriteXLSX::Write(TXc12Manager& model, TXLSZipArchive& zip) {
    TOpcPackageWriter pkg(zip);
    pkg.Open();

    WriteCore(pkg, model);
    pkg.AddRelationship("", xlsx::kWorkbookPart, xlsx::kRelOfficeDocument);
    const std::string workbookType = model.Workbook.ContentType.empty() ? xlsx::kCtWorkbook : model.Workbook.ContentType;
    pkg.AddOverride(xlsx::kWorkbookPart, workbookType);
    WriteApp(pkg, model);
    WriteStyles(pkg, model);

    std::vector<std::string> sheetIds;
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        if (!model.Sheets[i]->KeptSheetRelId.empty()) {
            // A chart sheet (or the like) of a read file: its kept part is listed below.
            sheetIds.emplace_back();
            continue;
        }
        const std::string& streamed = model.Sheets[i]->StreamedPart;
        std::string part = streamed.empty() ? SheetPartName(i) : streamed;
        // A part name that a sheet written ahead took (sheets moved since) goes to the next free number.
        for (std::size_t n = model.Sheets.size() + 1; streamed.empty() && zip.HasEntry(part); ++n) part = SheetPartName(n);
        sheetIds.push_back(pkg.AddRelationship(xlsx::kWorkbookPart, part, xlsx::kRelWorksheet));
        if (streamed.empty()) {
            TXmlWriter& w = pkg.BeginPart(part, xlsx::kCtWorksheet);
            WriteSheetStart(w, *model.Sheets[i]);
            WriteSheetRows(w, model.Sheets[i]->Cells);
            WriteSheetEnd(w, *model.Sheets[i]);
            pkg.EndPart();
        } else {
            // Written while its rows were made: its directory record takes this place.
            pkg.AddOverride(part, xlsx::kCtWorksheet);
            zip.ListEntry(part);
        }
        for (const auto& rel : model.Sheets[i]->KeptRels) pkg.AddKeptRelationship(part, rel, true);
    }
    if (!model.SST.Empty()) {
        pkg.AddRelationship(xlsx::kWorkbookPart, "xl/sharedStrings.xml", xlsx::kRelSharedStrings);
        if (FSharedStrings.Copy)
            pkg.WriteRawPart("xl/sharedStrings.xml", xlsx::kCtSharedStrings, 8, FSharedStrings.Crc,
                             FSharedStrings.CompressedSize, FSharedStrings.Size, FSharedStrings.Copy);
        else
            WriteSharedStrings(pkg, model.SST);
    }
    bool ownTheme = !model.HasKeptTheme();
    if (ownTheme) pkg.AddRelationship(xlsx::kWorkbookPart, "xl/theme/theme1.xml", xlsx::kRelTheme);
    std::map<std::string, std::string> keptIds;
    for (const auto& rel : model.KeptWorkbookRels) {
        // The part of a chart sheet that was deleted goes with it.
        std::string kind = rel.Type.substr(rel.Type.rfind('/') + 1);
        if (kind == "chartsheet" || kind == "dialogsheet" || kind == "xlMacrosheet" || kind == "xlIntlMacrosheet") {
            bool listed = false;
            for (const auto& sh : model.Sheets) listed = listed || sh->KeptSheetRelId == rel.Id;
            if (!listed) continue;
        }
        keptIds[rel.Id] = pkg.AddKeptRelationship(xlsx::kWorkbookPart, rel, false);
    }
    for (const auto& rel : model.KeptRootRels) pkg.AddKeptRelationship("", rel, false);
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        auto it = keptIds.find(model.Sheets[i]->KeptSheetRelId);
        if (!model.Sheets[i]->KeptSheetRelId.empty() && it != keptIds.end()) sheetIds[i] = it->second;
    }
    WriteWorkbook(pkg, model, sheetIds, keptIds);

    if (ownTheme) WriteTheme(pkg);
    for (const auto& d : model.KeptDefaults) pkg.AddDefault(d.Extension, d.ContentType);
    for (const auto& part : model.KeptParts) {
        if (part.Source)
            pkg.CopyPart(part.Name, part.ContentType, *part.Source, part.Entry);
        else
            pkg.WritePart(part.Name, part.ContentType, part.Data);
    }
    pkg.Close();
    zip.Close();
}

void TXLSWriteXLSX::WriteCore(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    pkg.AddRelationship("", "docProps/core.xml", xlsx::kRelCoreProperties);
    if (!model.CoreXml.empty()) {
        pkg.WritePart("docProps/core.xml", xlsx::kCtCoreProperties, model.CoreXml);
        return;
    }
    TXmlWriter& w = pkg.BeginPart("docProps/core.xml", xlsx::kCtCoreProperties);
    w.StartElement("cp:coreProperties",
                   TXmlAttributes()
                       .Add("xmlns:cp", xlsx::kNsCoreProperties)
                       .Add("xmlns:dc", xlsx::kNsDublinCore)
                       .Add("xmlns:dcterms", xlsx::kNsDublinCoreTerms)
                       .Add("xmlns:dcmitype", xlsx::kNsDublinCoreTypes)
                       .Add("xmlns:xsi", xlsx::kNsSchemaInstance));
    w.EmptyElement("dc:creator");
    w.EmptyElement("cp:lastModifiedBy");
    w.SimpleElement("dcterms:created", "2000-01-01T12:00:00Z", TXmlAttributes().Add("xsi:type", "dcterms:W3CDTF"));
    w.SimpleElement("dcterms:modified", "2000-01-01T12:00:00Z", TXmlAttributes().Add("xsi:type", "dcterms:W3CDTF"));
    w.EndElement("cp:coreProperties");
    pkg.EndPart();
}

void TXLSWriteXLSX::WriteApp(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    pkg.AddRelationship("", "docProps/app.xml", xlsx::kRelExtendedProperties);
    TXmlWriter& w = pkg.BeginPart("docProps/app.xml", xlsx::kCtExtendedProperties);
    w.StartElement("Properties", TXmlAttributes()
                                     .Add("xmlns", xlsx::kNsExtendedProperties)
                                     .Add("xmlns:vt", xlsx::kNsDocPropsVTypes));
    w.StartElement("HeadingPairs");
    w.StartElement("vt:vector", TXmlAttributes().AddInt("size", 2).Add("baseType", "variant"));
    w.StartElement("vt:variant");
    w.SimpleElement("vt:lpstr", "Worksheets");
    w.EndElement("vt:variant");
    w.StartElement("vt:variant");
    w.SimpleElement("vt:i4", std::to_string(model.Sheets.size()));
    w.EndElement("vt:variant");
    w.EndElement("vt:vector");
    w.EndElement("HeadingPairs");
    w.StartElement("TitlesOfParts");
    w.StartElement("vt:vector", TXmlAttributes().AddInt("size", static_cast<std::int64_t>(model.Sheets.size())).Add("baseType", "lpstr"));
    for (const auto& s : model.Sheets) w.SimpleElement("vt:lpstr", s->Name);
    w.EndElement("vt:vector");
    w.EndElement("TitlesOfParts");
    w.SimpleElement("Application", "Microsoft Excel");
    w.SimpleElement("AppVersion", "12.000");
    w.EndElement("Properties");
    pkg.EndPart();
}

void TXLSWriteXLSX::WriteStyles(TOpcPackageWriter& pkg, const TXc12Manager& model) {
    pkg.AddRelationship(xlsx::kWorkbookPart, "xl/styles.xml", xlsx::kRelStyles);
    if (!model.StyleSheet.IsDefault()) {
        pkg.WritePart("xl/styles.xml", xlsx::kCtStyles,
                      model.StyleSheet.HasAdded() ? model.StyleSheet.ReadXmlWithAdded() : model.StyleSheet.ReadXml);
        return;
    }
    const TXc12DataStyleSheet& styles = model.StyleSheet;
    bool bold = false;
    for (const auto& x : styles.AddedXfs) bold = bold || x.Bold;
    TXmlWriter& w = pkg.BeginPart("xl/styles.xml", xlsx::kCtStyles);
    w.StartElement("styleSheet", TXmlAttributes().Add("xmlns", xlsx::kNsMain));
    if (!styles.AddedNumFmtIds.empty()) {
        w.StartElement("numFmts", TXmlAttributes().AddInt("count", static_cast<int>(styles.AddedNumFmtIds.size())));
        for (std::uint16_t id : styles.AddedNumFmtIds)
            w.EmptyElement("numFmt", TXmlAttributes().AddInt("numFmtId", id).Add("formatCode", styles.NumFmts.at(id)));
        w.EndElement("numFmts");
    }
    w.StartElement("fonts", TXmlAttributes().AddInt("count", bold ? 2 : 1));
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
    auto xf = [](bool withXfId) {
        TXmlAttributes a;
        a.AddInt("numFmtId", 0).AddInt("fontId", 0).AddInt("fillId", 0).AddInt("borderId", 0).AddInt("xfId", 0);
        return a;
    };
    w.StartElement("cellStyleXfs", TXmlAttributes().AddInt("count", 1));
    w.EmptyElement("xf", xf(true));
    w.EndElement("cellStyleXfs");
    w.StartElement("cellXfs", TXmlAttributes().AddInt("count", 1 + static_cast<int>(styles.AddedXfs.size())));
    w.EmptyElement("xf", xf(true));
    for (const auto& x : styles.AddedXfs) {
        TXmlAttributes a;
        a.AddInt("numFmtId", x.NumFmtId).AddInt("fontId", x.Bold ? 1 : 0).AddInt("fillId", 0).AddInt("borderId", 0).AddInt("xfId", 0);
        if (x.NumFmtId) a.AddInt("applyNumberFormat", 1);
        if (x.Bold) a.AddInt("applyFont", 1);
        w.EmptyElement("xf", a);
    }
    w.EndElement("cellXfs");
    w.StartElement("cellStyles", TXmlAttributes().AddInt("count", 1));
    w.EmptyElement("cellStyle", TXmlAttributes().Add("name", "Normal").AddInt("xfId", 0));
    w.EndElement("cellStyles");
    w.EndElement("styleSheet");
    pkg.EndPart();
}

std::string TXLSWriteXLSX::SheetPartName(std::size_t index) {
    return "xl/worksheets/sheet" + std::to_string(index + 1) + ".xml";
}

void TXLSWriteXLSX::WriteSheetStart(TXmlWriter& w, const TXc12DataWorksheet& sheet) {
    if (sheet.Extras.RootAttributes.empty()) {
        w.StartElement("worksheet", TXmlAttributes().Add("xmlns", xlsx::kNsMain).Add("xmlns:r", xlsx::kNsRelationships));
    } else {
        w.Raw("<worksheet xmlns=\"");
        w.Raw(xlsx::kNsMain);
        w.Raw("\" xmlns:r=\"");
        w.Raw(xlsx::kNsRelationships);
        w.Raw("\" ");
        w.KeptXml(sheet.Extras.RootAttributes);
        w.Raw(" >\r");
    }
    const bool read = sheet.Extras.Read;
    if (read) w.KeptXml(sheet.Extras.SheetPr);
    if (!sheet.Dimension.Empty()) w.EmptyElement("dimension", TXmlAttributes().Add("ref", RangeRef(sheet.Dimension)));
    if (read) w.KeptXml(sheet.Extras.BeforeSheetData);
    const TXc12SheetLook& look = sheet.Look;
    if (!read && look.FreezeTopRow) {
        w.StartElement("sheetViews");
        w.StartElement("sheetView", TXmlAttributes().AddInt("workbookViewId", 0));
        w.EmptyElement("pane", TXmlAttributes()
                                   .AddInt("ySplit", 1)
                                   .Add("topLeftCell", "A2")
                                   .Add("activePane", "bottomLeft")
                                   .Add("state", "frozen"));
        w.EmptyElement("selection", TXmlAttributes().Add("pane", "bottomLeft"));
        w.EndElement("sheetView");
        w.EndElement("sheetViews");
    }
    if (!read && !look.ColWidths.empty()) {
        w.StartElement("cols");
        for (std::size_t i = 0; i < look.ColWidths.size(); ++i) {
            if (look.ColWidths[i] <= 0) continue;
            w.EmptyElement("col", TXmlAttributes()
                                      .AddInt("min", static_cast<std::int64_t>(i + 1))
                                      .AddInt("max", static_cast<std::int64_t>(i + 1))
                                      .AddNumber("width", look.ColWidths[i])
                                      .AddInt("customWidth", 1));
        }
        w.EndElement("cols");
    }
    w.StartElement("sheetData");
}

void TXLSWriteXLSX::WriteSheetEnd(TXmlWriter& w, const TXc12DataWorksheet& sheet) {
    w.EndElement("sheetData");
    if (sheet.Extras.Read) {
        w.KeptXml(sheet.Extras.AfterSheetData);
    } else {
        const TXc12SheetLook& look = sheet.Look;
        if (!look.AutoFilter.Empty()) w.EmptyElement("autoFilter", TXmlAttributes().Add("ref", RangeRef(look.AutoFilter)));
        w.EmptyElement("pageMargins", TXmlAttributes()
                                          .AddNumber("left", 0.7)
                                          .AddNumber("right", 0.7)
                                          .AddNumber("top", 0.75)
                                          .AddNumber("bottom", 0.75)
                                          .AddNumber("header", 0.3)
                                          .AddNumber("footer", 0.3));
    }
    w.EndElement("worksheet");
}

void TXLSWriteXLSX::WriteSheetRows(TXmlWriter& w, const TXLSCellMMU& cells) {
    const TColumnNames& cols = ColumnNames();
    TXLSCellMMU::TRowIterator rows(cells);
    TXLSCellMMU::TRowView v;
    TXLSCell c;
    const bool hasMeta = cells.HasMeta();
    unsigned sincePulse = 0;  // the streaming thread has no pulse hook: a test only
    while (rows.Next(v)) {
        WorkPulseEvery4k(sincePulse);
        const TXLSRowRecord& rec = v.Rec;
        if (v.Begin == v.End && rec.Height == XLS_DEFAULT_ROW_HEIGHT && rec.Style == 0 && (rec.Flags & ~rfPresent) == 0 &&
            rec.OutlineLevel == 0)
            continue;  // nothing to say about this row
        char rowText[24] = {};
        std::size_t rowLen = static_cast<std::size_t>(PutUInt(rowText, v.Row + 1) - rowText);

        char* p = w.Reserve(256);
        LIT(p, "<row r=\"");
        p = PutLit(p, rowText, rowLen);
        LIT(p, "\" ");
        if (rec.Style) {
            LIT(p, "s=\"");
            p = PutUInt(p, rec.Style);
            LIT(p, "\" ");
        }
        if (rec.Flags & rfCustomFormat) LIT(p, "customFormat=\"1\" ");
        if (rec.Height != XLS_ROW_NO_HEIGHT) {
            LIT(p, "ht=\"");
            if (rec.Height % 20 == 0)
                p = PutUInt(p, rec.Height / 20u);
            else
                p += XLSNumberText(rec.Height / 20.0, p);
            LIT(p, "\" ");
        }
        if (rec.Flags & rfHidden) LIT(p, "hidden=\"1\" ");
        if (rec.Flags & rfCustomHeight) LIT(p, "customHeight=\"1\" ");
        if (rec.OutlineLevel) {
            LIT(p, "outlineLevel=\"");
            p = PutUInt(p, rec.OutlineLevel);
            LIT(p, "\" ");
        }
        if (rec.Flags & rfCollapsed) LIT(p, "collapsed=\"1\" ");
        if (rec.Flags & rfThickTop) LIT(p, "thickTop=\"1\" ");
        if (rec.Flags & rfThickBottom) LIT(p, "thickBot=\"1\" ");
        if (rec.Flags & rfPhonetic) LIT(p, "ph=\"1\" ");
        LIT(p, ">\r");
        w.Advance(p);

        TXLSCellMMU::TCellCursor cur(v.Begin, v.End);
        while (cur.Next(c)) {
            p = w.Reserve(160);
            LIT(p, "<c r=\"");
            // Fixed-size copies (the room is there), moved on by the real lengths.
            std::memcpy(p, cols.Name[c.Col], 4);
            p += cols.Len[c.Col];
            std::memcpy(p, rowText, 8);  // at most 7 digits
            p += rowLen;
            LIT(p, "\" ");
            if (c.Style) {
                LIT(p, "s=\"");
                p = PutUInt(p, c.Style);
                LIT(p, "\" ");
            }
            // Metadata a read cell carried (its text is bounded by the reader).
            const TXLSCellMeta* meta = hasMeta ? cells.Meta(c.Col, v.Row) : nullptr;
            if (meta) {
                if (meta->Cm) {
                    LIT(p, "cm=\"");
                    p = PutUInt(p, meta->Cm);
                    LIT(p, "\" ");
                }
                if (meta->Vm) {
                    LIT(p, "vm=\"");
                    p = PutUInt(p, meta->Vm);
                    LIT(p, "\" ");
                }
                if (c.Type == TXLSCellType::Number && !meta->DateText.empty()) {
                    LIT(p, "t=\"d\" >\r<v>");
                    p = PutLit(p, meta->DateText.data(), meta->DateText.size());
                    LIT(p, "</v>\r</c>\r");
                    w.Advance(p);
                    continue;
                }
            }
            switch (c.Type) {
            case TXLSCellType::Blank:
                LIT(p, "/>\r");
                break;
            case TXLSCellType::Number:
                LIT(p, ">\r<v>");
                switch (cur.LastEncoding()) {
                case TXLSCellMMU::encInt8:
                case TXLSCellMMU::encInt16:
                case TXLSCellMMU::encInt32: p = PutInt(p, cur.LastInt()); break;
                case TXLSCellMMU::encScaled100: p = PutScaled(p, cur.LastInt(), 100, 2); break;
                case TXLSCellMMU::encScaled10000: p = PutScaled(p, cur.LastInt(), 10000, 4); break;
                default: p = PutNumber(p, c.Number); break;
                }
                LIT(p, "</v>\r</c>\r");
                break;
            case TXLSCellType::String:
                LIT(p, "t=\"s\" >\r<v>");
                p = PutUInt(p, c.SST);
                LIT(p, "</v>\r</c>\r");
                break;
            case TXLSCellType::Boolean:
                LIT(p, "t=\"b\" >\r<v>");
                *p++ = c.Value ? '1' : '0';
                LIT(p, "</v>\r</c>\r");
                break;
            case TXLSCellType::Error:
                LIT(p, "t=\"e\" >\r<v>");
                {
                    const char* e = XLSErrorText(static_cast<TXLSCellError>(c.Value));
                    p = PutLit(p, e, std::strlen(e));
                }
                LIT(p, "</v>\r</c>\r");
                break;
            case TXLSCellType::Formula: {
                const TXLSFormula* f = cells.Formula(c.Col, v.Row);
                TXLSFormula empty;
                if (!f) f = &empty;
                switch (f->ResultType) {
                case TXLSCellType::String: LIT(p, "t=\"str\" "); break;
                case TXLSCellType::Boolean: LIT(p, "t=\"b\" "); break;
                case TXLSCellType::Error: LIT(p, "t=\"e\" "); break;
                default: break;
                }
                LIT(p, ">\r");
                w.Advance(p);
                if (f->Formula.empty() && !f->FormulaAttrs.empty()) {
                    w.Raw("<f ");
                    w.KeptXml(f->FormulaAttrs);
                    w.Raw(" />\r");
                } else if (!f->FormulaAttrs.empty()) {
                    w.Raw("<f ");
                    w.KeptXml(f->FormulaAttrs);
                    w.Raw(" >");
                    w.Text(f->Formula);
                    w.Raw("</f>\r");
                } else {
                    w.SimpleElement("f", f->Formula);
                }
                switch (f->ResultType) {
                case TXLSCellType::String: w.SimpleElement("v", f->Text); break;
                case TXLSCellType::Boolean: w.SimpleElement("v", f->Value ? "1" : "0"); break;
                case TXLSCellType::Error: w.SimpleElement("v", XLSErrorText(static_cast<TXLSCellError>(f->Value))); break;
                case TXLSCellType::Blank: break;   // no cached result: the next calculation makes one
                default: w.SimpleElement("v", XLSNumberText(f->Number)); break;
                }
                w.EndElement("c");
                p = w.Reserve(0);
                break;
            }
            }
            w.Advance(p);
        }
        p = w.Reserve(8);
        LIT(p, "</row>\r");
        w.Advance(p);
    }
}

namespace {
// Rich text as read, without the blanks and line breaks between its tags (those outside
// the text elements, which carry no text).
std::string WithoutLayoutBlanks(const std::string& xml) {
    std::string r;
    r.reserve(xml.size());
    bool inText = false;
    for (std::size_t i = 0; i < xml.size();) {
        if (xml[i] == '<') {
            std::size_t e = xml.find('>', i);
            if (e == std::string::npos) e = xml.size() - 1;
            std::string_view tag(xml.data() + i, e + 1 - i);
            auto named = [&](std::string_view open) {
                return tag.size() > open.size() && tag.substr(0, open.size()) == open &&
                       (tag[open.size()] == '>' || tag[open.size()] == ' ' || tag[open.size()] == '/');
            };
            if ((named("<t") || named("<x:t")) && tag[tag.size() - 2] != '/') inText = true;
            if (tag == "</t>" || tag == "</x:t>") inText = false;
            r.append(tag);
            i = e + 1;
            continue;
        }
        std::size_t e = xml.find('<', i);
        if (e == std::string::npos) e = xml.size();
        std::string_view text(xml.data() + i, e - i);
        bool blank = text.find_first_not_of(" \t\r\n") == std::string_view::npos;
        if (inText || !blank) r.append(text);
        i = e;
    }
    return r;
}

// The workbook-part content after the sheets of a read file, with its calculation
// properties asking for a full recalculation on open: the export changed cells that
// formulas of other sheets read, and their kept results are out of date.
std::string WithFullCalcOnLoad(const std::string& afterSheets) {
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
        std::size_t attr = r.find("fullCalcOnLoad=", calc);
        if (attr != std::string::npos && attr < end) {
            std::size_t q = attr + 15;
            char quote = r[q];
            std::size_t close = r.find(quote, q + 1);
            r.replace(q, close + 1 - q, "\"1\"");
        } else {
            r.insert(calc + 7, " fullCalcOnLoad=\"1\"");
        }
        return r;
    }
    // None: one goes where the schema places it, before the first of the elements that
    // follow it.
    std::size_t at = r.size();
    for (const char* later : {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                              "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"})
        at = std::min(at, startTag(later, 0));
    r.insert(at, "<calcPr fullCalcOnLoad=\"1\"/>");
    return r;
}

}  // namespace

void TXLSWriteXLSX::WriteSharedStrings(TOpcPackageWriter& pkg, const TXc12DataSST& sst) {
    TXmlWriter& w = pkg.BeginPart("xl/sharedStrings.xml", xlsx::kCtSharedStrings);
    WriteSharedStringsStart(w, sst);
    WriteSharedStringItems(w, sst, 0, sst.Count());
    WriteSharedStringsEnd(w);
    pkg.EndPart();
}

void TXLSWriteXLSX::WriteSharedStringsStart(TXmlWriter& w, const TXc12DataSST& sst) {
    w.StartElement("sst", TXmlAttributes().Add("xmlns", xlsx::kNsMain).AddInt("count", sst.Count()));
}

void TXLSWriteXLSX::WriteSharedStringsEnd(TXmlWriter& w) { w.EndElement("sst"); }

void TXLSWriteXLSX::WriteSharedStringItems(TXmlWriter& w, const TXc12DataSST& sst, std::uint32_t first, std::uint32_t last) {
    // Nothing between the tags inside "si" and "r": streaming readers (exceljs) take a
    // line break there for part of the string.
    unsigned sincePulse = 0;  // a thread without a pulse hook: a test only
    for (std::uint32_t i = first; i < last; ++i) {
        WorkPulseEvery4k(sincePulse);
        if (const std::string* rich = sst.RichXml(i)) {
            w.Raw("<si>", 4);
            w.KeptXml(WithoutLayoutBlanks(*rich));
            w.Raw("</si>\r", 6);
        } else {
            w.SharedStringItem(sst.TextAt(i));
        }
    }
}

void TXLSWriteXLSX::WriteWorkbook(TOpcPackageWriter& pkg, const TXc12Manager& model, const std::vector<std::string>& sheetIds,
                                  const std::map<std::string, std::string>& keptIds) {
    const TXc12WorkbookSettings& s = model.Workbook;
    TXmlWriter& w = pkg.BeginPart(xlsx::kWorkbookPart,
                                  s.ContentType.empty() ? std::string(xlsx::kCtWorkbook) : s.ContentType);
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
    if (s.Read) {
        w.KeptXml(XLSRemapRelIds(s.BeforeSheets, keptIds));
    } else {
        w.EmptyElement("fileVersion",
                       TXmlAttributes().Add("appName", "xl").Add("lastEdited", "4").Add("lowestEdited", "4").Add("rupBuild", "5246"));
        w.EmptyElement("workbookPr", TXmlAttributes().Add("defaultThemeVersion", "124226"));
    }
    w.StartElement("sheets");
    for (std::size_t i = 0; i < model.Sheets.size(); ++i) {
        const TXc12DataWorksheet& sh = *model.Sheets[i];
        TXmlAttributes a;
        a.Add("name", sh.Name).AddInt("sheetId", static_cast<std::int64_t>(i + 1));
        if (sh.Visibility == TXc12Visibility::Hidden) a.Add("state", "hidden");
        if (sh.Visibility == TXc12Visibility::VeryHidden) a.Add("state", "veryHidden");
        a.Add("r:id", sheetIds[i]);
        w.EmptyElement("sheet", a);
    }
    w.EndElement("sheets");
    if (s.Read)
        w.KeptXml(WithFullCalcOnLoad(XLSRemapRelIds(s.AfterSheets, keptIds)));
    else
        w.EmptyElement("calcPr", TXmlAttributes().Add("calcId", "125725"));
    w.EndElement("workbook");
    pkg.EndPart();
}

void TXLSWriteXLSX::WriteTheme(TOpcPackageWriter& pkg) {
    TXmlWriter& w = pkg.BeginPart("xl/theme/theme1.xml", xlsx::kCtTheme);
    w.StartElement("a:theme", TXmlAttributes().Add("xmlns:a", xlsx::kNsDrawingMain).Add("name", "Office Theme"));
    w.StartElement("a:themeElements");
    w.StartElement("a:clrScheme", TXmlAttributes().Add("name", "Office"));
    w.StartElement("a:dk1");
    w.EmptyElement("a:sysClr", TXmlAttributes().Add("val", "windowText").Add("lastClr", "000000"));
    w.EndElement("a:dk1");
    w.StartElement("a:lt1");
    w.EmptyElement("a:sysClr", TXmlAttributes().Add("val", "window").Add("lastClr", "FFFFFF"));
    w.EndElement("a:lt1");
    const std::pair<const char*, const char*> colours[] = {
        {"a:dk2", "1F497D"},     {"a:lt2", "EEECE1"},     {"a:accent1", "4F81BD"}, {"a:accent2", "C0504D"},
        {"a:accent3", "9BBB59"}, {"a:accent4", "8064A2"}, {"a:accent5", "4BACC6"}, {"a:accent6", "F79646"},
        {"a:hlink", "0000FF"},   {"a:folHlink", "800080"},
    };
    for (const auto& [name, rgb] : colours) {
        w.StartElement(name);
        w.EmptyElement("a:srgbClr", TXmlAttributes().Add("val", rgb));
        w.EndElement(name);
    }
    w.EndElement("a:clrScheme");

    w.StartElement("a:fontScheme", TXmlAttributes().Add("name", "Office"));
    const std::pair<const char*, const char*> majorScripts[] = {
        {"Jpan", "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"},
        {"Hang", "\xEB\xA7\x91\xEC\x9D\x80 \xEA\xB3\xA0\xEB\x94\x95"},
        {"Hans", "\xE5\xAE\x8B\xE4\xBD\x93"},
        {"Hant", "\xE6\x96\xB0\xE7\xB4\xB0\xE6\x98\x8E\xE9\xAB\x94"},
        {"Arab", "Times New Roman"},
        {"Hebr", "Times New Roman"},
        {"Thai", "Tahoma"},
        {"Viet", "Times New Roman"},
    };
    for (const char* which : {"a:majorFont", "a:minorFont"}) {
        bool major = which[2] == 'm' && which[3] == 'a';
        w.StartElement(which);
        w.EmptyElement("a:latin", TXmlAttributes().Add("typeface", major ? "Cambria" : "Calibri"));
        w.EmptyElement("a:ea", TXmlAttributes().Add("typeface", ""));
        w.EmptyElement("a:cs", TXmlAttributes().Add("typeface", ""));
        for (const auto& [script, face] : majorScripts) {
            std::string f = face;
            if (!major && (std::string(script) == "Arab" || std::string(script) == "Hebr")) f = "Arial";
            w.EmptyElement("a:font", TXmlAttributes().Add("script", script).Add("typeface", f));
        }
        w.EndElement(which);
    }
    w.EndElement("a:fontScheme");

    w.StartElement("a:fmtScheme", TXmlAttributes().Add("name", "Office"));
    auto solid = [&w] {
        w.StartElement("a:solidFill");
        w.EmptyElement("a:schemeClr", TXmlAttributes().Add("val", "phClr"));
        w.EndElement("a:solidFill");
    };
    w.StartElement("a:fillStyleLst");
    for (int i = 0; i < 3; ++i) solid();
    w.EndElement("a:fillStyleLst");
    w.StartElement("a:lnStyleLst");
    for (int width : {9525, 25400, 38100}) {
        w.StartElement("a:ln", TXmlAttributes().AddInt("w", width).Add("cap", "flat").Add("cmpd", "sng").Add("algn", "ctr"));
        solid();
        w.EmptyElement("a:prstDash", TXmlAttributes().Add("val", "solid"));
        w.EndElement("a:ln");
    }
    w.EndElement("a:lnStyleLst");
    w.StartElement("a:effectStyleLst");
    for (int i = 0; i < 3; ++i) {
        w.StartElement("a:effectStyle");
        w.EmptyElement("a:effectLst");  // required, even when empty
        w.EndElement("a:effectStyle");
    }
    w.EndElement("a:effectStyleLst");
    w.StartElement("a:bgFillStyleLst");
    for (int i = 0; i < 3; ++i) solid();
    w.EndElement("a:bgFillStyleLst");
    w.EndElement("a:fmtScheme");
    w.EndElement("a:themeElements");
    w.EmptyElement("a:objectDefaults");
    w.EmptyElement("a:extraClrSchemeLst");
    w.EndElement("a:theme");
    pkg.EndPart();
}
