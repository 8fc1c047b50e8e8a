#include "workbook/XLSXWorksheetWriter.h"

#include <cmath>
#include <cstring>

#include "platform/WorkPulse.h"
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

// A row with no cells and nothing but defaults says nothing and is left out.
inline bool IsPlainEmptyRow(const TXLSCellMMU::TRowView& v) {
    const TXLSRowRecord& rec = v.Rec;
    return v.Begin == v.End && rec.Height == XLS_DEFAULT_ROW_HEIGHT && rec.Style == 0 && (rec.Flags & ~rfPresent) == 0 &&
           rec.OutlineLevel == 0;
}

// The row's start tag with the attributes its record sets.
inline char* PutRowStart(char* p, const TXLSRowRecord& rec, const char* rowText, std::size_t rowLen) {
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
    return p;
}

// The cell's start tag up to its type: reference and style. Fixed-size copies (the room
// is there), moved on by the real lengths.
inline char* PutCellStart(char* p, const TColumnNames& cols, const TXLSCell& c, const char* rowText, std::size_t rowLen) {
    LIT(p, "<c r=\"");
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
    return p;
}

// Metadata a read cell carried (its text is bounded by the reader). A date kept as its
// text ends the cell here: dateDone tells.
inline char* PutCellMeta(char* p, const TXLSCellMeta& meta, const TXLSCell& c, bool& dateDone) {
    if (meta.Cm) {
        LIT(p, "cm=\"");
        p = PutUInt(p, meta.Cm);
        LIT(p, "\" ");
    }
    if (meta.Vm) {
        LIT(p, "vm=\"");
        p = PutUInt(p, meta.Vm);
        LIT(p, "\" ");
    }
    if (c.Type == TXLSCellType::Number && !meta.DateText.empty()) {
        LIT(p, "t=\"d\" >\r<v>");
        p = PutLit(p, meta.DateText.data(), meta.DateText.size());
        LIT(p, "</v>\r</c>\r");
        dateDone = true;
    }
    return p;
}

// A number cell's value in the encoding the store kept it in.
inline char* PutNumberValue(char* p, const TXLSCell& c, const TXLSCellMMU::TCellCursor& cur) {
    switch (cur.LastEncoding()) {
    case TXLSCellMMU::encInt8:
    case TXLSCellMMU::encInt16:
    case TXLSCellMMU::encInt32: return PutInt(p, cur.LastInt());
    case TXLSCellMMU::encScaled100: return PutScaled(p, cur.LastInt(), 100, 2);
    case TXLSCellMMU::encScaled10000: return PutScaled(p, cur.LastInt(), 10000, 4);
    default: return PutNumber(p, c.Number);
    }
}

// The rest of a plain cell (not a formula): its type, value and end tag.
inline char* PutCellValue(char* p, const TXLSCell& c, const TXLSCellMMU::TCellCursor& cur) {
    switch (c.Type) {
    case TXLSCellType::Blank:
        LIT(p, "/>\r");
        break;
    case TXLSCellType::Number:
        LIT(p, ">\r<v>");
        p = PutNumberValue(p, c, cur);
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
    case TXLSCellType::Error: {
        LIT(p, "t=\"e\" >\r<v>");
        const char* e = XLSErrorText(static_cast<TXLSCellError>(c.Value));
        p = PutLit(p, e, std::strlen(e));
        LIT(p, "</v>\r</c>\r");
        break;
    }
    default: break;
    }
    return p;
}

// The rest of a formula cell: the formula, with the attributes a read one kept. Rare next
// to plain cells: out of the hot path. Formulas come only from read workbooks, and the
// export changed cells they may read, so their kept results may be out of date: without
// one, readers that calculate (LibreOffice, gnumeric, Excel) compute the formula on
// opening, where LibreOffice ignores the workbook's request to recalculate on load.
[[gnu::noinline]] char* WriteFormulaCell(TXmlWriter& w, char* p, const TXLSFormula* formula) {
    TXLSFormula empty;
    const TXLSFormula& f = formula ? *formula : empty;
    LIT(p, ">\r");
    w.Advance(p);
    if (f.Formula.empty() && !f.FormulaAttrs.empty()) {
        w.Raw("<f ");
        w.KeptXml(f.FormulaAttrs);
        w.Raw(" />\r");
    } else if (!f.FormulaAttrs.empty()) {
        w.Raw("<f ");
        w.KeptXml(f.FormulaAttrs);
        w.Raw(" >");
        w.Text(f.Formula);
        w.Raw("</f>\r");
    } else {
        w.SimpleElement("f", f.Formula);
    }
    w.EndElement("c");
    return w.Reserve(0);
}

}  // namespace

std::string TXLSXWorksheetWriter::PartName(std::size_t index) {
    return "xl/worksheets/sheet" + std::to_string(index + 1) + ".xml";
}

void TXLSXWorksheetWriter::WriteStart(TXmlWriter& w, const TXc12DataWorksheet& sheet) {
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

void TXLSXWorksheetWriter::WriteEnd(TXmlWriter& w, const TXc12DataWorksheet& sheet) {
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

void TXLSXWorksheetWriter::WriteRows(TXmlWriter& w, const TXLSCellMMU& cells) {
    const TColumnNames& cols = ColumnNames();
    TXLSCellMMU::TRowIterator rows(cells);
    TXLSCellMMU::TRowView v;
    TXLSCell c;
    const bool hasMeta = cells.HasMeta();
    unsigned sincePulse = 0;  // the streaming thread has no pulse hook: a test only
    while (rows.Next(v)) {
        WorkPulseEvery4k(sincePulse);
        if (IsPlainEmptyRow(v)) continue;
        char rowText[24] = {};
        std::size_t rowLen = static_cast<std::size_t>(PutUInt(rowText, v.Row + 1) - rowText);
        w.Advance(PutRowStart(w.Reserve(256), v.Rec, rowText, rowLen));

        TXLSCellMMU::TCellCursor cur(v.Begin, v.End);
        while (cur.Next(c)) {
            char* p = PutCellStart(w.Reserve(160), cols, c, rowText, rowLen);
            const TXLSCellMeta* meta = hasMeta ? cells.Meta(c.Col, v.Row) : nullptr;
            if (meta) {
                bool dateDone = false;
                p = PutCellMeta(p, *meta, c, dateDone);
                if (dateDone) {
                    w.Advance(p);
                    continue;
                }
            }
            if (c.Type == TXLSCellType::Formula)
                p = WriteFormulaCell(w, p, cells.Formula(c.Col, v.Row));
            else
                p = PutCellValue(p, c, cur);
            w.Advance(p);
        }
        char* p = w.Reserve(8);
        LIT(p, "</row>\r");
        w.Advance(p);
    }
}
