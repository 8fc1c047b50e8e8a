#include "workbook/XLSXWorksheetReader.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "base/StrUtil.h"
#include "workbook/OpcRelationship.h"
#include "workbook/XLSReadXLSX.h"
#include "workbook/XLSTypes.h"
#include "workbook/XLSXKeptParts.h"
#include "workbook/XLSXNames.h"
#include "workbook/XLSXSharedStringsReader.h"
#include "workbook/XLSXSheetScanner.h"
#include "workbook/XLSXSheetStream.h"
#include "workbook/XmlReader.h"
#include "workbook/ZipReadAhead.h"

namespace {

// The attributes of an element as raw XML (' name="value"' each).
std::string RawAttrs(const char** attrs) {
    std::string out;
    for (const char** a = attrs; *a; a += 2) {
        if (std::strncmp(a[0], "xmlns", 5) == 0 && (a[0][5] == '\0' || a[0][5] == ':')) continue;
        out += ' ';
        out += SplitXmlName(a[0]).Qualified();
        out += "=\"";
        XmlEscape(a[1], out);
        out += '"';
    }
    return out;
}

// The worksheet element's attributes and new declarations as ExtraRootAttrs keeps them.
std::string ExtraRootAttrs(const char** attrs, const TXmlReader& reader) {
    TXmlNode n;
    const auto& ns = reader.Namespaces();
    for (size_t i = ns.size() - reader.NewDeclarations(); i < ns.size(); ++i)
        n.Attrs.push_back({ns[i].first.empty() ? "xmlns" : "xmlns:" + ns[i].first, ns[i].second, false});
    std::string out = TXLSReadXLSX::ExtraRootAttrs(n);
    return out + RawAttrs(attrs);
}

// Elements of a worksheet in schema order; the reader keeps them as raw XML.
const std::set<std::string_view>& WorksheetElements() {
    static const std::set<std::string_view> names = {
        "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr",
        "sheetProtection", "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate",
        "customSheetViews", "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations",
        "hyperlinks", "printOptions", "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks",
        "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing", "legacyDrawing",
        "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls", "webPublishItems",
        "tableParts", "extLst", "AlternateContent"};
    return names;
}

class TWorksheetHandler : public TXmlHandler, public TXLSXSheetScanner::THandler {
public:
    using TAttr = TXLSXSheetScanner::TAttr;
    TXLSReadXLSX& Owner;
    TXLSXSharedStringsReader& Strings;
    TXLSWorksheet& Sheet;
    TXc12DataWorksheet& Data;
    TXc12DataSST& SST;
    TXmlReader* Reader = nullptr;
    TXLSXSheetScanner* Scanner = nullptr;
    uint32_t SSTLoaded = 0;                // strings read from the shared-strings part (once known)
    bool SSTKnown = true;                  // false while they are read on another thread
    uint64_t SSTBound = 0;                 // meanwhile: the most there can be
    // Waits for the shared strings: before a cell needs the table itself.
    void EnsureSST() {
        if (SSTKnown) return;
        Strings.Wait();
        SSTKnown = true;
        SSTLoaded = Strings.Loaded();
    }
    bool Date1904 = false;                 // serial numbers count from 1904-01-01
    std::set<std::string> DroppedRelIds;   // relationships to parts that are not kept
    std::set<std::string> Reported;        // unknown names already reported

    int Depth = 0;
    int Skip = 0;             // depth of a skipped unknown element
    bool InSheetData = false; // between the start and end tags of sheetData (the scanner reads what lies between)
    bool SheetDataSeen = false;
    bool HasDimension = false;
    TXLSDimension StoredDimension;
    TXmlTreeBuilder Tree;     // the current kept root-level element
    std::string TreeTarget;   // which raw text it goes to

    // Current row and cell.
    int64_t Row = -1;
    int64_t Col = -1;
    uint16_t CellStyle = 0;
    uint32_t CellCm = 0, CellVm = 0;   // cell and value metadata indexes (kept aside)
    enum class TKind { Number, Shared, Inline, Bool, Error, Str, Date } Kind = TKind::Number;
    std::vector<TXc12ColumnStyle> ColumnStyles;   // given to the sheet after its cells

    TWorksheetHandler(TXLSReadXLSX& owner, TXLSXSharedStringsReader& strings, TXLSWorksheet& sheet)
        : Owner(owner), Strings(strings), Sheet(sheet), Data(sheet.Data()), SST(strings.Table()) {}

    void StartElement(const char* name, const char** attrs) override {
        ++Depth;
        if (Skip) return;
        if (Tree.Active()) {
            Tree.Start(*Reader, name, attrs);
            return;
        }
        if (Depth == 1) {
            Data.Extras.RootAttributes = ExtraRootAttrs(attrs, *Reader);
            Tree.SkipOuterDecls = Reader->Namespaces().size();
            return;
        }
        std::string_view local = XmlLocalName(name);
        if (Depth == 2) {
            if (local == "sheetData") {
                InSheetData = true;
                SheetDataSeen = true;
                return;
            }
            if (local == "dimension") {
                const char* ref = XmlFindAttr(attrs, "ref");
                uint32_t c1, r1, c2, r2;
                if (ref && XLSParseCellRef(ref, c1, r1)) {
                    const char* colon = std::strchr(ref, ':');
                    if (!colon || !XLSParseCellRef(colon + 1, c2, r2)) { c2 = c1; r2 = r1; }
                    StoredDimension = {int32_t(std::min(r1, r2)), int32_t(std::max(r1, r2)),
                                       int32_t(std::min(c1, c2)), int32_t(std::max(c1, c2))};
                    HasDimension = true;
                }
                Skip = Depth;
                return;
            }
            if (!WorksheetElements().count(local)) {
                Owner.Unknown(Reader->Line(), true, SplitXmlName(name).Qualified(), Reported);
                Skip = Depth;
                return;
            }
            TreeTarget = local == "sheetPr" ? "pr" : SheetDataSeen ? "after" : "before";
            Tree.Start(*Reader, name, attrs);
            return;
        }
        // Rows and cells never come this way (the scanner takes them); any
        // other element deeper than the root's children belongs to a kept one.
    }

    void EndElement(const char*) override {
        if (Skip) {
            if (Depth == Skip) Skip = 0;
            --Depth;
            return;
        }
        if (Tree.Active()) {
            if (Tree.End()) KeepElement(Tree.Take());
        } else if (Depth == 2) {
            InSheetData = false;
        }
        --Depth;
    }

    void Characters(const char* s, int len) override {
        if (Skip) return;
        if (Tree.Active()) Tree.Text(s, len);
    }

    void KeepElement(std::unique_ptr<TXmlNode> node) {
        std::string_view local = node->LocalName();
        if (local == "cols") {
            for (const auto& c : node->Children) {
                if (c->IsText() || c->LocalName() != "col") continue;
                uint64_t mn = 0, mx = 0, st = 0;
                const TXmlAttr* a = c->Attr("min");
                const TXmlAttr* b = c->Attr("max");
                const TXmlAttr* s = c->Attr("style");
                if (!a || !b || !s || !XLSParseUInt(a->Value, mn) || !XLSParseUInt(b->Value, mx) ||
                    !XLSParseUInt(s->Value, st) || mn == 0 || mx < mn || st == 0 || st > 0xFFFF)
                    continue;
                ColumnStyles.push_back({uint32_t(mn - 1), uint32_t(std::min<uint64_t>(mx, XLSX_MAX_COLS) - 1), uint16_t(st)});
            }
        }
        if (local == "pageSetup" || local == "headerFooter" || local == "legacyDrawingHF" || local == "drawingHF" ||
            local == "picture" || local == "customSheetViews" || local == "customProperties") {
            DropRelRefs(*node);
        }
        std::string xml = node->ToString();
        if (TreeTarget == "pr") Data.Extras.SheetPr += xml;
        else if (TreeTarget == "before") Data.Extras.BeforeSheetData += xml;
        else Data.Extras.AfterSheetData += xml;
    }

    // Relationship ids that pointed at dropped parts (printer settings) are removed.
    void DropRelRefs(TXmlNode& node) {
        for (auto it = node.Attrs.begin(); it != node.Attrs.end();) {
            if (it->RelRef && DroppedRelIds.count(it->Value)) it = node.Attrs.erase(it);
            else ++it;
        }
        for (auto& c : node.Children) DropRelRefs(*c);
    }

    // --- from the sheet data scanner ---

    static std::string_view Local(std::string_view q) {
        size_t p = q.rfind(':');
        return p == std::string_view::npos ? q : q.substr(p + 1);
    }
    static bool IsDecl(std::string_view n) { return n == "xmlns" || n.substr(0, 6) == "xmlns:"; }

    void OnUnknown(std::string_view name) override { Owner.Unknown(Scanner->Line(), true, std::string(name), Reported); }
    void UnknownAttr(std::string_view name) { Owner.Unknown(Scanner->Line(), false, std::string(name), Reported); }

    [[noreturn]] void BadRef(const char* what, std::string_view text) {
        throw Exception("Invalid " + std::string(what) + " reference \"" + std::string(text) + "\" in \"" +
                        Reader->PartName() + "\" at line " + std::to_string(Scanner->Line()));
    }

    unsigned RowsSincePulse = 0;
    void OnRow(const std::vector<TAttr>& attrs) override {
        WorkPulseEvery4k(RowsSincePulse);
        int64_t r = Row + 1;
        TXLSRowRecord rec;
        rec.Flags = rfPresent;
        for (const TAttr& a : attrs) {
            std::string_view n = Local(a.Name);
            std::string_view v = a.Value;
            bool on = v == "1" || v == "true";
            if (n == "r") {
                uint64_t x = 0;
                if (!XLSParseUInt(v, x) || x == 0 || x > XLSX_MAX_ROWS) BadRef("row", v);
                r = int64_t(x) - 1;
            } else if (n == "s") {
                uint64_t x = 0;
                if (XLSParseUInt(v, x) && x <= 0xFFFF) rec.Style = uint16_t(x);
            } else if (n == "ht") {
                double h = -1;
                std::from_chars(v.data(), v.data() + v.size(), h);
                if (h >= 0 && h * 20 < 0xFFFF) rec.Height = uint16_t(h * 20 + 0.5);
            } else if (n == "customFormat") {
                if (on) rec.Flags |= rfCustomFormat;
            } else if (n == "hidden") {
                if (on) rec.Flags |= rfHidden;
            } else if (n == "customHeight") {
                if (on) rec.Flags |= rfCustomHeight;
            } else if (n == "outlineLevel") {
                uint64_t x = 0;
                if (XLSParseUInt(v, x) && x <= 7) rec.OutlineLevel = uint8_t(x);
            } else if (n == "collapsed") {
                if (on) rec.Flags |= rfCollapsed;
            } else if (n == "thickTop") {
                if (on) rec.Flags |= rfThickTop;
            } else if (n == "thickBot") {
                if (on) rec.Flags |= rfThickBottom;
            } else if (n == "ph") {
                if (on) rec.Flags |= rfPhonetic;
            } else if (n != "spans" && !IsDecl(a.Name)) {
                UnknownAttr(a.Name);
            }
        }
        Row = r;
        Col = -1;
        // Every row read keeps exactly its own attributes: one that carries
        // nothing but its number must not get the default height of a row
        // that receives its first cell without a record.
        Data.Cells.SetRowRecord(uint32_t(Row), rec);
    }

    // References to the strings of the file's table are counted here and
    // given to the table once the sheet is read: the table's entries lie far
    // apart in memory, the counts of one sheet close together.
    // One byte a string keeps the counts of a big table in the cache; a
    // count that fills its byte moves on to Overflow.
    std::vector<uint8_t> PendingRefs;
    std::unordered_map<uint32_t, uint64_t> Overflow;
    uint32_t PendingMin = UINT32_MAX, PendingMax = 0;
    void Ref(uint32_t idx) {
        if (SSTKnown && idx >= SSTLoaded) {   // a text added since the table was read
            SST.AddRef(idx);
            return;
        }
        if (idx >= PendingRefs.size()) {
            uint64_t limit = SSTKnown ? SSTLoaded : SSTBound;
            if (idx >= limit) throw Exception("Index out of range");
            PendingRefs.resize(size_t(std::min<uint64_t>(limit, std::max<uint64_t>(uint64_t(idx) + 1, PendingRefs.size() * 2))), 0);
        }
        if (++PendingRefs[idx] == 255) {
            Overflow[idx] += 255;
            PendingRefs[idx] = 0;
        }
        PendingMin = std::min(PendingMin, idx);
        PendingMax = std::max(PendingMax, idx);
    }
    void Unref(uint32_t idx) {
        if (idx < PendingRefs.size() && PendingRefs[idx] > 0) {
            --PendingRefs[idx];
            return;
        }
        auto it = Overflow.find(idx);
        if (it != Overflow.end() && it->second > 0) {
            --it->second;
            return;
        }
        EnsureSST();
        SST.Release(idx);
    }
    uint64_t PendingCount(uint32_t i) const {
        auto it = Overflow.find(i);
        return PendingRefs[i] + (it == Overflow.end() ? 0 : it->second);
    }
    void ApplyRefs() {
        if (PendingRefs.empty()) return;
        EnsureSST();
        // Indexes taken while the table was read must lie inside it.
        if (PendingMax >= SSTLoaded) {
            for (uint32_t i = std::max(PendingMin, SSTLoaded); i <= PendingMax && i < PendingRefs.size(); ++i)
                if (PendingCount(i)) throw Exception("Index out of range");
        }
        unsigned sincePulse = 0;
        for (uint32_t i = PendingMin; i <= PendingMax && i < PendingRefs.size(); ++i) {
            WorkPulseEvery4k(sincePulse);
            for (uint64_t k = PendingRefs[i]; k > 0; --k) SST.AddRef(i);
        }
        for (const auto& [i, n] : Overflow)
            for (uint64_t k = n; k > 0; --k) SST.AddRef(i);
        PendingRefs.clear();
        Overflow.clear();
        PendingMin = UINT32_MAX;
        PendingMax = 0;
    }
    ~TWorksheetHandler() override {
        try {
            if (SSTKnown) ApplyRefs();   // also after an error: the cells read so far keep their strings
        } catch (...) {
        }
    }

    // Cells go straight into the store: a read cell keeps exactly its value
    // and its own style (the column and row styles that new cells take do
    // not apply to it).
    void Put(const TXLSCell& cell, uint32_t row) {
        TXLSCell old;
        if (Data.Cells.Set(cell.Col, row, cell, &old) && old.Type == TXLSCellType::String) Unref(old.SST);
    }
    void PutString(uint32_t col, uint32_t row, uint32_t idx, bool counted = false) {
        if (!counted) Ref(idx);
        TXLSCell cell;
        cell.Col = col;
        cell.Type = TXLSCellType::String;
        cell.SST = idx;
        cell.Style = CellStyle;
        Put(cell, row);
    }

    void OnCell(const TXLSXSheetScanner::TCell& sc) override {
        if (Row < 0) Row = 0;
        int64_t c = Col + 1;
        CellStyle = 0;
        CellCm = CellVm = 0;
        Kind = TKind::Number;
        for (const TAttr& a : sc.Attrs) {
            std::string_view n = a.Name.size() == 1 ? a.Name : Local(a.Name);
            std::string_view v = a.Value;
            char n0 = n.size() == 1 ? n[0] : '\0';
            if (n0 == 'r') {
                uint32_t cc, rr;
                if (!XLSParseCellRef(v, cc, rr)) BadRef("cell", v);
                c = cc;
                if (int64_t(rr) != Row) Row = rr;   // a cell outside its row element: trust the reference
            } else if (n0 == 's') {
                uint64_t x = 0;
                if (XLSParseUInt(v, x) && x <= 0xFFFF) CellStyle = uint16_t(x);
            } else if (n0 == 't') {
                if (v.size() == 1 && v[0] == 's') Kind = TKind::Shared;
                else if (v == "inlineStr") Kind = TKind::Inline;
                else if (v == "b") Kind = TKind::Bool;
                else if (v == "e") Kind = TKind::Error;
                else if (v == "str") Kind = TKind::Str;
                else if (v == "d") Kind = TKind::Date;
                else Kind = TKind::Number;
            } else if (n == "cm" || n == "vm") {
                uint64_t x = 0;
                if (XLSParseUInt(v, x) && x <= 0xFFFFFFFFu) (n == "cm" ? CellCm : CellVm) = uint32_t(x);
            } else if (!IsDecl(a.Name)) {
                UnknownAttr(a.Name);
            }
        }
        if (c >= XLSX_MAX_COLS) BadRef("cell", "(after XFD)");
        Col = c;
        std::string dateText;
        StoreCell(sc, uint32_t(Col), uint32_t(Row), dateText);
        if (CellCm || CellVm || !dateText.empty())
            Data.Cells.SetMeta(uint32_t(Col), uint32_t(Row), TXLSCellMeta{CellCm, CellVm, std::move(dateText)});
    }

    // A formula cell with its kept attributes and its cached result of the cell's type.
    void StoreFormula(const TXLSXSheetScanner::TCell& sc, uint32_t col, uint32_t row) {
        std::string_view V = sc.V;
        bool HasV = sc.HasV;
        TXLSFormula f;
        f.Formula.assign(sc.F);
        for (const TAttr& a : sc.FAttrs) {
            if (IsDecl(a.Name)) continue;
            f.FormulaAttrs += ' ';
            f.FormulaAttrs.append(a.Name);
            f.FormulaAttrs += "=\"";
            XmlEscape(std::string(a.Value), f.FormulaAttrs);
            f.FormulaAttrs += '"';
        }
        if (!HasV || V.empty()) {
            f.ResultType = TXLSCellType::Blank;   // no cached result: the next calculation makes one
        } else if (Kind == TKind::Str || Kind == TKind::Shared || Kind == TKind::Inline || Kind == TKind::Date) {
            f.ResultType = TXLSCellType::String;
            f.Text = XLSXDecodeText(std::string(V));
        } else if (Kind == TKind::Bool) {
            f.ResultType = TXLSCellType::Boolean;
            f.Value = V == "1" || V == "true";
        } else if (Kind == TKind::Error) {
            TXLSCellError e = TXLSCellError::Value;
            XLSErrorFromText(std::string(V), e);
            f.ResultType = TXLSCellType::Error;
            f.Value = uint8_t(e);
        } else {
            f.ResultType = TXLSCellType::Number;
            double d = 0;
            XLSParseNumber(V, d);
            f.Number = d;
        }
        TXLSCell old;
        if (Data.Cells.Get(col, row, old) && old.Type == TXLSCellType::String) Unref(old.SST);
        Data.Cells.SetFormula(col, row, f, CellStyle);
    }

    void StoreCell(const TXLSXSheetScanner::TCell& sc, uint32_t col, uint32_t row, std::string& dateText) {
        std::string_view V = sc.V;
        bool HasV = sc.HasV;
        if (sc.HasF) {
            StoreFormula(sc, col, row);
            return;
        }
        TXLSCell cell;
        cell.Col = col;
        cell.Style = CellStyle;
        switch (Kind) {
            case TKind::Shared: {
                if (!HasV) break;
                uint64_t idx = 0;
                // Only the strings of the file's table count: those that
                // cells with their own text added since are no target.
                if (!XLSParseUInt(V, idx) || idx >= (SSTKnown ? uint64_t(SSTLoaded) : SSTBound))
                    throw Exception("Index out of range");
                PutString(col, row, uint32_t(idx));
                return;
            }
            case TKind::Date: {
                // A date cell keeps its value as a serial number (what Excel
                // makes of it) and its text, which is written back as it was.
                double serial = 0;
                if (HasV && !sc.HasIs && V.size() <= 40 && XLSParseIsoDate(V, serial)) {
                    if (Date1904 && V.size() >= 10 && V[4] == '-') serial -= 1462;
                    cell.Type = TXLSCellType::Number;
                    cell.Number = serial;
                    Put(cell, row);
                    dateText.assign(V);
                    return;
                }
                [[fallthrough]];
            }
            case TKind::Inline:
            case TKind::Str: {
                EnsureSST();
                // Inline strings become shared ones; plain texts share slots.
                if (sc.HasIs) {
                    if (sc.IsPlain) {
                        PutString(col, row, AddText(sc.IsText), true);
                    } else {
                        PutString(col, row, TXLSXSharedStringsReader::AddCaptured(SST, sc.IsXml, Reader->PartName(), nullptr));
                    }
                } else if (HasV) {
                    PutString(col, row, AddText(V), true);
                } else {
                    break;
                }
                return;
            }
            case TKind::Bool:
                if (!HasV) break;
                cell.Type = TXLSCellType::Boolean;
                cell.Value = V == "1" || V == "true";
                Put(cell, row);
                return;
            case TKind::Error: {
                if (!HasV) break;
                TXLSCellError e = TXLSCellError::Value;
                XLSErrorFromText(std::string(V), e);
                cell.Type = TXLSCellType::Error;
                cell.Value = uint8_t(e);
                Put(cell, row);
                return;
            }
            case TKind::Number: {
                if (!HasV) break;
                double d = 0;
                if (!XLSParseNumber(V, d)) break;
                cell.Type = TXLSCellType::Number;
                cell.Number = d;
                Put(cell, row);
                return;
            }
        }
        // No value: a cell that only carries a format.
        if (CellStyle != 0) {
            cell.Type = TXLSCellType::Blank;
            Put(cell, row);
        }
    }

    uint32_t AddText(std::string_view text) {
        if (text.find("_x") == std::string_view::npos) return SST.AddString(text);
        return SST.AddString(XLSXDecodeText(std::string(text)));
    }
};

}  // namespace

TXLSXWorksheetReader::TXLSXWorksheetReader(TXLSReadXLSX& owner, TXLSXSharedStringsReader& strings, bool date1904)
    : FOwner(owner), FStrings(strings), FDate1904(date1904) {}

void TXLSXWorksheetReader::Read(const std::string& name, TXLSWorksheet& sheet) {
    TXc12DataWorksheet& d = sheet.Data();
    d.Extras.Read = true;
    std::vector<TOpcRelationship> rels = FOwner.ReadRels(name);
    TWorksheetHandler h(FOwner, FStrings, sheet);
    h.SSTKnown = FStrings.Known();
    h.SSTLoaded = FStrings.Loaded();
    h.SSTBound = FStrings.Bound();
    h.Date1904 = FDate1904;
    TZipReader& zip = FOwner.Zip();
    for (const auto& r : rels) {
        if (!r.External && (TXLSXKeptParts::IsDropped(r.Target) || !zip.Find(r.Target))) {
            h.DroppedRelIds.insert(r.Id);
            continue;
        }
        d.KeptRels.push_back({r.Id, r.Type, r.External ? r.Target : OpcRelativeTarget(xlsx::kFirstSheetPart, r.Target),
                              r.External ? "External" : ""});
    }
    TXmlReader reader(h, name, FOwner.MaxDepth, false);
    h.Reader = &reader;
    TXLSXSheetStream stream(reader, h, h.InSheetData, h.Scanner, "sheetData", TXLSXSheetScanner::TMode::SheetData,
                            FOwner.MaxDepth);
    const TZipEntry& e = FOwner.ConsumePart(name);
    ZipReadAhead(zip, e, [&](const char* p, size_t n) { stream.Feed(p, n); });
    stream.Finish();
    h.ApplyRefs();
    d.ColumnStyles = std::move(h.ColumnStyles);
    // The dimension as the file states it (continuing a sheet starts after
    // it); computed only when the file has none, and none for a sheet
    // without cells.
    if (!d.Cells.HasCells()) d.Dimension = TXLSDimension{};
    else if (h.HasDimension) d.Dimension = h.StoredDimension;
    else d.Dimension = d.Cells.CalcDimension();
}
