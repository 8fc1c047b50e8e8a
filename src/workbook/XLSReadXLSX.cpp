#include "workbook/XLSReadXLSX.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <cstdlib>
#include <cstring>

#include "base/Exception.h"
#include "workbook/XLSWorkbook.h"
#include "workbook/XLSWorksheet.h"
#include "workbook/XLSXKeptParts.h"
#include "workbook/XLSXNames.h"
#include "workbook/XLSXSheetScanner.h"
#include "base/StrUtil.h"

namespace {

constexpr const char* kStrictRefusal =
    "The workbook is saved as Strict Open XML, which can not be read; save it as an Excel Workbook (.xlsx) and try again";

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

const char* FindAttr(const char** attrs, std::string_view local) {
    for (const char** a = attrs; *a; a += 2)
        if (XmlLocalName(a[0]) == local) return a[1];
    return nullptr;
}

// --- styles ---------------------------------------------------------------

class TStylesHandler : public TXmlHandler {
public:
    TXc12DataStyleSheet& Styles;
    int Depth = 0;
    bool InCellXfs = false;
    bool InNumFmts = false;
    explicit TStylesHandler(TXc12DataStyleSheet& s) : Styles(s) { Styles.XfNumFmtIds.clear(); Styles.NumFmts.clear(); }
    void StartElement(const char* name, const char** attrs) override {
        ++Depth;
        std::string_view local = XmlLocalName(name);
        if (Depth == 2) {
            InCellXfs = local == "cellXfs";
            InNumFmts = local == "numFmts";
        } else if (Depth == 3 && InCellXfs && local == "xf") {
            uint64_t id = 0;
            const char* v = FindAttr(attrs, "numFmtId");
            if (v) XLSParseUInt(v, id);
            Styles.XfNumFmtIds.push_back(uint16_t(std::min<uint64_t>(id, 0xFFFF)));
        } else if (Depth == 3 && InNumFmts && local == "numFmt") {
            uint64_t id = 0;
            const char* v = FindAttr(attrs, "numFmtId");
            const char* code = FindAttr(attrs, "formatCode");
            if (v && code && XLSParseUInt(v, id) && id <= 0xFFFF) Styles.NumFmts[uint16_t(id)] = code;
        }
    }
    void EndElement(const char*) override {
        if (Depth == 2) InCellXfs = InNumFmts = false;
        --Depth;
    }
};

// --- shared strings -------------------------------------------------------

// Plain text of a rich string: the t elements of its runs (phonetic runs left out).
void CollectRunText(const TXmlNode& node, std::string& out, bool top) {
    for (const auto& c : node.Children) {
        if (c->IsText()) continue;
        std::string_view n = c->LocalName();
        if (n == "t") {
            for (const auto& t : c->Children)
                if (t->IsText()) out += t->Text;
        } else if (n == "r") {
            CollectRunText(*c, out, false);
        }
    }
}

// Inner XML of a captured si/is element; the element's own namespace
// declarations go onto each child so that the children stand alone.
std::string InnerXml(const TXmlNode& node) {
    std::string out;
    std::vector<TXmlAttr> decls;
    for (const auto& a : node.Attrs)
        if (a.Name == "xmlns" || a.Name.rfind("xmlns:", 0) == 0) decls.push_back(a);
    for (const auto& c : node.Children) {
        if (c->IsText() || decls.empty()) {
            c->WriteTo(out);
            continue;
        }
        auto copy = c->Clone();
        for (const auto& d : decls) {
            bool has = std::any_of(copy->Attrs.begin(), copy->Attrs.end(), [&](const TXmlAttr& a) { return a.Name == d.Name; });
            if (!has) copy->Attrs.insert(copy->Attrs.begin(), d);
        }
        copy->WriteTo(out);
    }
    return out;
}

// Puts a captured si or is element into the table; returns its slot.
uint32_t AddCapturedString(TXc12DataSST& sst, const TXmlNode& node) {
    int tCount = 0, other = 0;
    for (const auto& c : node.Children) {
        if (c->IsText()) continue;
        if (c->LocalName() == "t" && c->Children.size() <= 1) ++tCount;
        else ++other;
    }
    std::string plain;
    CollectRunText(node, plain, true);
    plain = XLSXDecodeText(plain);
    if (tCount == 1 && other == 0) return sst.AddLoaded(plain);
    return sst.AddLoadedRich(plain, InnerXml(node));
}

// An element kept as raw XML by the scanner, made a tree (no namespace
// processing: prefixes stay as written). scope: declarations in force
// where it stood, repeated on its root (the default SpreadsheetML one is not).
std::unique_ptr<TXmlNode> ParseRawElement(std::string_view xml, const std::string& part,
                                          const std::vector<std::pair<std::string, std::string>>* scope) {
    class TTree : public TXmlHandler {
    public:
        TXmlReader* R = nullptr;
        TXmlTreeBuilder B;
        void StartElement(const char* name, const char** attrs) override { B.Start(*R, name, attrs); }
        void EndElement(const char*) override { B.End(); }
        void Characters(const char* text, int length) override { B.Text(text, length); }
    } h;
    TXmlReader reader(h, part, 64, false);
    h.R = &reader;
    reader.Parse(xml);
    auto node = h.B.Take();
    if (!node) throw Exception("XML error in \"" + part + "\": empty element");
    if (scope) {
        for (const auto& d : *scope) {
            if (d.first.empty() && d.second == xlsx::kNsMain) continue;
            std::string name = d.first.empty() ? "xmlns" : "xmlns:" + d.first;
            bool has = std::any_of(node->Attrs.begin(), node->Attrs.end(), [&](const TXmlAttr& a) { return a.Name == name; });
            if (!has) node->Attrs.insert(node->Attrs.begin(), {name, d.second, false});
        }
    }
    return node;
}

// The shared strings: the si elements are read by the scanner (plain ones
// straight into the table, the others through a tree), the root by Expat.
class TSSTHandler : public TXmlHandler, public TXLSXSheetScanner::THandler {
public:
    TXLSReadXLSX& Owner;
    TXc12DataSST& SST;
    TXmlReader* Reader = nullptr;
    TXLSXSheetScanner* Scanner = nullptr;
    int Depth = 0;
    bool InTarget = false;   // inside the root: its contents go to the scanner

    TSSTHandler(TXLSReadXLSX& owner, TXc12DataSST& sst) : Owner(owner), SST(sst) {}

    void StartElement(const char*, const char**) override {
        if (++Depth == 1) InTarget = true;
    }
    void EndElement(const char*) override {
        if (Depth-- == 1) InTarget = false;
    }
    void OnRow(const std::vector<TXLSXSheetScanner::TAttr>&) override {}
    void OnCell(const TXLSXSheetScanner::TCell&) override {}
    std::set<std::string>* Reported = nullptr;
    void OnUnknown(std::string_view name) override { Owner.Unknown(Scanner->Line(), true, std::string(name), Reported); }
    void OnString(bool plain, std::string_view s) override {
        if (plain) {
            if (s.find("_x") == std::string_view::npos) SST.AddLoaded(s);   // nothing escaped: no copy
            else SST.AddLoaded(XLSXDecodeText(std::string(s)));
            return;
        }
        auto node = ParseRawElement(s, Reader->PartName(), &Reader->Namespaces());
        AddCapturedString(SST, *node);
    }
};


// --- workbook part --------------------------------------------------------


// Root attributes that the writer does not write itself: namespace
// declarations other than the default and "r", and plain attributes.
std::string ExtraRootAttrs(const TXmlNode& root) {
    std::string out;
    for (const auto& a : root.Attrs) {
        if (a.Name == "xmlns" || a.Name == "xmlns:r") continue;
        out += ' ';
        out += a.Name;
        out += "=\"";
        XmlEscape(a.Value, out);
        out += '"';
    }
    return out;
}

std::string ExtraRootAttrs(const char** attrs, const TXmlReader& reader) {
    TXmlNode n;
    const auto& ns = reader.Namespaces();
    for (size_t i = ns.size() - reader.NewDeclarations(); i < ns.size(); ++i)
        n.Attrs.push_back({ns[i].first.empty() ? "xmlns" : "xmlns:" + ns[i].first, ns[i].second, false});
    std::string out = ExtraRootAttrs(n);
    return out + RawAttrs(attrs);
}

// --- worksheets -----------------------------------------------------------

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
        Owner.WaitSharedStrings();
        SSTKnown = true;
        SSTLoaded = Owner.SharedStringsLoaded();
    }
    bool Date1904 = false;                 // serial numbers count from 1904-01-01
    std::set<std::string> DroppedRelIds;   // relationships to parts that are not kept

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

    TWorksheetHandler(TXLSReadXLSX& owner, TXLSWorksheet& sheet, TXc12DataSST& sst)
        : Owner(owner), Sheet(sheet), Data(sheet.Data()), SST(sst) {}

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
                const char* ref = FindAttr(attrs, "ref");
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
                Owner.Unknown(*Reader, true, SplitXmlName(name).Qualified());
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

    void OnUnknown(std::string_view name) override { Owner.Unknown(Scanner->Line(), true, std::string(name)); }
    void UnknownAttr(std::string_view name) { Owner.Unknown(Scanner->Line(), false, std::string(name)); }

    [[noreturn]] void BadRef(const char* what, std::string_view text) {
        throw Exception("Invalid " + std::string(what) + " reference \"" + std::string(text) + "\" in \"" +
                        Reader->PartName() + "\" at line " + std::to_string(Scanner->Line()));
    }

    void OnRow(const std::vector<TAttr>& attrs) override {
        int64_t r = Row + 1;
        TXLSRowRecord rec;
        rec.Flags = rfPresent;
        bool any = false;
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
                any = true;
            } else if (n == "ht") {
                double h = -1;
                std::from_chars(v.data(), v.data() + v.size(), h);
                if (h >= 0 && h * 20 < 0xFFFF) rec.Height = uint16_t(h * 20 + 0.5);
                any = true;
            } else if (n == "customFormat") {
                if (on) rec.Flags |= rfCustomFormat;
                any = true;
            } else if (n == "hidden") {
                if (on) rec.Flags |= rfHidden;
                any = true;
            } else if (n == "customHeight") {
                if (on) rec.Flags |= rfCustomHeight;
                any = true;
            } else if (n == "outlineLevel") {
                uint64_t x = 0;
                if (XLSParseUInt(v, x) && x <= 7) rec.OutlineLevel = uint8_t(x);
                any = true;
            } else if (n == "collapsed") {
                if (on) rec.Flags |= rfCollapsed;
                any = true;
            } else if (n == "thickTop") {
                if (on) rec.Flags |= rfThickTop;
                any = true;
            } else if (n == "thickBot") {
                if (on) rec.Flags |= rfThickBottom;
                any = true;
            } else if (n == "ph") {
                if (on) rec.Flags |= rfPhonetic;
                any = true;
            } else if (n != "spans" && !IsDecl(a.Name)) {
                UnknownAttr(a.Name);
            }
        }
        Row = r;
        Col = -1;
        // A row that carries nothing but its number gets its record from
        // its first cell (the default one).
        if (any) Data.Cells.SetRowRecord(uint32_t(Row), rec);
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
        for (uint32_t i = PendingMin; i <= PendingMax && i < PendingRefs.size(); ++i)
            for (uint64_t k = PendingRefs[i]; k > 0; --k) SST.AddRef(i);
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

    void StoreCell(const TXLSXSheetScanner::TCell& sc, uint32_t col, uint32_t row, std::string& dateText) {
        std::string_view V = sc.V;
        bool HasV = sc.HasV;
        if (sc.HasF) {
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
                        auto node = ParseInlineString(sc.IsXml);
                        PutString(col, row, AddCapturedString(SST, *node));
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

    // An inline string with runs: its raw XML made a tree.
    std::unique_ptr<TXmlNode> ParseInlineString(std::string_view xml) {
        return ParseRawElement(xml, Reader->PartName(), nullptr);
    }
};

// Feeds a part to Expat, except for the contents of one element (sheetData
// of a worksheet, the root of the shared strings), which go to the scanner:
// Expat sees "<sheetData ...>" directly followed by "</sheetData>". The start
// tag is found in the byte stream and confirmed by Expat through the
// handler's flag (a "<sheetData" in a comment is no start tag).
class TSheetStream {
public:
    TSheetStream(TXmlReader& reader, TXLSXSheetScanner::THandler& handler, const bool& inTarget,
                 TXLSXSheetScanner*& scannerSlot, std::string_view target, TXLSXSheetScanner::TMode mode, int maxDepth)
        : FReader(reader), FHandler(handler), FInTarget(inTarget), FScannerSlot(scannerSlot), FTarget(target),
          FMode(mode), FMaxDepth(maxDepth) {}

    void Feed(const char* d, size_t n) {
        if (FState == TState::Tail) {
            FReader.Feed(d, n);
        } else if (FState == TState::Data) {
            FScanner->Feed(d, n);
            if (FScanner->Done()) EndData();
        } else {
            FPending.append(d, n);
            ScanPrefix();
        }
    }

    void Finish() {
        if (FState == TState::Prefix) {
            FReader.Feed(FPending.data(), FPending.size());
            FPending.clear();
        } else if (FState == TState::Data) {
            FScanner->Finish();
        }
        FReader.Finish();
    }

private:
    enum class TState { Prefix, Data, Tail };

    void ScanPrefix() {
        size_t i = 0;
        for (;;) {
            size_t lt = FPending.find('<', i);
            if (lt == std::string::npos) {
                Give(FPending.size());
                return;
            }
            size_t q = lt + 1;
            while (q < FPending.size() && IsNameByte(FPending[q])) ++q;
            if (q >= FPending.size()) {   // the name goes on in the next chunk
                Give(lt);
                return;
            }
            std::string_view name(FPending.data() + lt + 1, q - lt - 1);
            size_t colon = name.rfind(':');
            if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != FTarget) {
                i = q;
                continue;
            }
            size_t r = q;
            char quote = 0;
            for (; r < FPending.size(); ++r) {
                char c = FPending[r];
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (r >= FPending.size()) {   // the tag goes on in the next chunk
                Give(lt);
                return;
            }
            FReader.Feed(FPending.data(), r + 1);
            if (!FInTarget) {   // not the start tag of the element sought
                FPending.erase(0, r + 1);
                i = 0;
                continue;
            }
            std::string rest = FPending.substr(r + 1);
            FPending.clear();
            FPending.shrink_to_fit();
            FScanner = std::make_unique<TXLSXSheetScanner>(FHandler, FReader.PartName(), FReader.Line(), FMaxDepth,
                                                           TXLSXSheetScanner::DefaultMaxUnit, FMode);
            FScannerSlot = FScanner.get();
            FState = TState::Data;
            FScanner->Feed(rest.data(), rest.size());
            if (FScanner->Done()) EndData();
            return;
        }
    }

    static bool IsNameByte(char c) {
        auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == ':' ||
               u == '.' || u == '-' || u >= 0x80;
    }

    void Give(size_t n) {
        FReader.Feed(FPending.data(), n);
        FPending.erase(0, n);
    }

    void EndData() {
        FState = TState::Tail;
        FReader.LineOffset = FScanner->LinesScanned();
        std::string_view rest = FScanner->Rest();
        FReader.Feed(rest.data(), rest.size());
    }

    TXmlReader& FReader;
    TXLSXSheetScanner::THandler& FHandler;
    const bool& FInTarget;
    TXLSXSheetScanner*& FScannerSlot;
    std::string_view FTarget;
    TXLSXSheetScanner::TMode FMode;
    int FMaxDepth;
    TState FState = TState::Prefix;
    std::string FPending;
    std::unique_ptr<TXLSXSheetScanner> FScanner;
};

}  // namespace

// ---------------------------------------------------------------------------

// The shared strings of a big workbook are read on a second thread while
// the sheets are: cells only count references to them until the sheet is
// read (or until a cell needs the table), then wait for them.
struct TXLSReadXLSX::TSSTJob {
    std::thread Thread;
    std::exception_ptr Error;
    ~TSSTJob() {
        if (Thread.joinable()) Thread.join();
    }
};

TXLSReadXLSX::TXLSReadXLSX(TXLSWorkbook& workbook) : FWorkbook(workbook) {}
TXLSReadXLSX::~TXLSReadXLSX() = default;

void TXLSReadXLSX::Unknown(const TXmlReader& reader, bool element, const std::string& name) {
    Unknown(reader.Line(), element, name);
}

void TXLSReadXLSX::Unknown(int line, bool element, const std::string& name, std::set<std::string>* reported) {
    std::lock_guard<std::mutex> lock(FWarnLock);   // the shared strings report from their own thread
    std::string key = (element ? "E" : "A") + name;
    if (!(reported ? reported : &FReported)->insert(key).second) return;
    FWorkbook.AddWarning(2001, "XML read error: \"Row " + std::to_string(line) + ": Unknown " +
                                   (element ? "Element" : "Attribute") + " \"" + name + "\"\"");
}

void TXLSReadXLSX::Read(const std::string& fileName) {
    auto zip = TZipReader::OpenFile(fileName);
    ReadPackage(*zip);
}

void TXLSReadXLSX::ReadMemory(std::string data) {
    auto zip = TZipReader::OpenMemory(std::move(data));
    ReadPackage(*zip);
}

std::string TXLSReadXLSX::ReadPart(const std::string& name, bool required) {
    const TZipEntry* e = FZip->Find(name);
    if (!e) {
        if (required) throw Exception("The package has no part \"" + name + "\"");
        return {};
    }
    FConsumed.insert(LowerCase(e->Name));
    return FZip->ReadAll(*e);
}

void TXLSReadXLSX::StreamPart(const std::string& name, TXmlHandler& handler, TXmlReader& reader) {
    const TZipEntry* e = FZip->Find(name);
    if (!e) throw Exception("The package has no part \"" + name + "\"");
    FConsumed.insert(LowerCase(e->Name));
    FCurrentPart = name;
    FReported.clear();
    FZip->Read(*e, [&](const char* d, size_t n) { reader.Feed(d, n); });
    reader.Finish();
}

std::vector<TOpcRelationship> TXLSReadXLSX::ReadRels(const std::string& sourcePart) {
    std::string relsName = OpcRelsPartName(sourcePart);
    const TZipEntry* e = FZip->Find(relsName);
    if (!e) return {};
    FConsumed.insert(LowerCase(e->Name));
    return OpcParseRelationships(FZip->ReadAll(*e), relsName, sourcePart);
}


void TXLSReadXLSX::ReadPackage(TZipReader& zip) {
    FZip = &zip;
    zip.SetLimits(MaxPartSize, MaxTotalSize);
    TXc12Manager& m = FWorkbook.Manager();
    m.SheetFixup = &TXLSXKeptParts::Instance();

    std::string ct = ReadPart("[Content_Types].xml", true);
    FContentTypes.Parse(ct);
    {
        // Defaults the writer does not write itself travel with the kept parts.
        auto standard = [](const std::string& ext) {
            for (const auto& d : xlsx::kStandardDefaults)
                if (ext == d.Extension) return true;
            return false;
        };
        auto root = ParseXmlTree(ct, "[Content_Types].xml");
        for (const auto& c : root->Children) {
            if (c->IsText() || c->LocalName() != "Default") continue;
            const TXmlAttr* ext = c->Attr("Extension");
            const TXmlAttr* type = c->Attr("ContentType");
            if (ext && type && !standard(LowerCase(ext->Value))) m.KeptDefaults.push_back({ext->Value, type->Value});
        }
    }

    std::vector<TOpcRelationship> rootRels = ReadRels("");
    // Strict Open XML (ISO/IEC 29500 strict) uses other namespaces throughout,
    // in every part the writer would keep as it is: written back into a
    // transitional package they would no longer be understood. Such files
    // are refused before anything is read.
    for (const auto& r : rootRels) {
        if (OpcRelKind(r.Type) == "officeDocument" && r.Type.find(xlsx::kNsStrictPrefix) != std::string::npos)
            throw Exception(kStrictRefusal);
    }
    std::string workbookPart;
    for (const auto& r : rootRels) {
        std::string_view kind = OpcRelKind(r.Type);
        if (kind == "officeDocument" && !r.External && workbookPart.empty()) {
            workbookPart = r.Target;
        } else if (kind == "core-properties" && !r.External) {
            m.CoreXml = ReadPart(r.Target, false);
            if (!m.CoreXml.empty()) ParseXmlTree(m.CoreXml, r.Target);   // refuse a damaged one now
        } else if (kind == "extended-properties" || (!r.External && TXLSXKeptParts::IsDropped(r.Target))) {
            // rewritten from the model
        } else {
            m.KeptRootRels.push_back({r.Id, r.Type, r.External ? r.Target : OpcRelativeTarget("", r.Target),
                                      r.External ? "External" : ""});
        }
    }
    if (workbookPart.empty()) throw Exception("The package has no workbook part");
    if (!zip.Find(workbookPart)) throw Exception("The package has no part \"" + workbookPart + "\"");

    std::vector<TOpcRelationship> wbRels = ReadRels(workbookPart);
    for (const auto& r : wbRels) {
        if (r.External) continue;
        std::string_view kind = OpcRelKind(r.Type);
        if (kind == "styles" && FZip->Find(r.Target)) ReadStyles(r.Target);
    }
    for (const auto& r : wbRels) {
        if (r.External) continue;
        std::string_view kind = OpcRelKind(r.Type);
        if (kind == "sharedStrings" && FZip->Find(r.Target)) {
            StartSharedStrings(r.Target);
            break;
        }
    }
    // The strings' thread ends before anything here goes, whatever happens.
    struct TJoin {
        std::unique_ptr<TSSTJob>& Job;
        ~TJoin() { Job.reset(); }
    } join{FSSTJob};
    ReadWorkbookPart(workbookPart, wbRels);
    WaitSharedStrings();
    TXLSXKeptParts::KeepRemaining(zip, FConsumed, FContentTypes, m);
    FZip = nullptr;
}

void TXLSReadXLSX::ReadStyles(const std::string& name) {
    TXc12DataStyleSheet& styles = FWorkbook.Manager().StyleSheet;
    std::string xml = ReadPart(name, true);
    TStylesHandler h(styles);
    TXmlReader reader(h, name, MaxDepth);
    FCurrentPart = name;
    reader.Parse(xml);
    if (styles.XfNumFmtIds.empty()) styles.XfNumFmtIds.push_back(0);
    styles.ReadXml = std::move(xml);
}

namespace {
// Inflates an entry on a second thread while the caller's sink parses what
// came before: for the big parts (a sheet of a million rows inflates to some
// hundred megabytes) the two take about as long as each other. The worker
// hands over buffers of 256 KiB and stays at most four ahead.
void InflateAhead(TZipReader& zip, const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink) {
    struct TCancelled {};
    constexpr size_t kBuffer = 256 * 1024;
    constexpr size_t kAhead = 4;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> full;
    std::vector<std::string> spare;
    bool done = false, cancel = false;
    std::exception_ptr error;

    std::thread worker([&] {
        try {
            std::string cur;
            cur.reserve(kBuffer + 65536);
            auto push = [&] {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return cancel || full.size() < kAhead; });
                if (cancel) throw TCancelled{};
                full.push_back(std::move(cur));
                if (!spare.empty()) {
                    cur = std::move(spare.back());
                    spare.pop_back();
                } else {
                    cur = std::string();
                    cur.reserve(kBuffer + 65536);
                }
                cur.clear();
                cv.notify_all();
            };
            zip.Read(entry, [&](const char* d, size_t n) {
                cur.append(d, n);
                if (cur.size() >= kBuffer) push();
            });
            if (!cur.empty()) push();
        } catch (const TCancelled&) {
        } catch (...) {
            std::lock_guard<std::mutex> lock(m);
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(m);
        done = true;
        cv.notify_all();
    });
    auto stop = [&] {
        {
            std::lock_guard<std::mutex> lock(m);
            cancel = true;
        }
        cv.notify_all();
        worker.join();
    };
    try {
        for (;;) {
            std::string buf;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return done || !full.empty(); });
                if (full.empty()) break;
                buf = std::move(full.front());
                full.pop_front();
                cv.notify_all();
            }
            sink(buf.data(), buf.size());
            std::lock_guard<std::mutex> lock(m);
            spare.push_back(std::move(buf));
        }
    } catch (...) {
        stop();
        throw;
    }
    worker.join();
    if (error) std::rethrow_exception(error);
}
}  // namespace

void TXLSReadXLSX::StreamEntry(const TZipEntry& entry, const std::function<void(const char*, size_t)>& sink) {
    if (entry.Method == 8 && entry.UncompressedSize >= (4u << 20) && std::thread::hardware_concurrency() > 1)
        InflateAhead(*FZip, entry, sink);
    else
        FZip->Read(entry, sink);
}

void TXLSReadXLSX::ReadSharedStrings(const std::string& name, std::set<std::string>& reported) {
    TSSTHandler h(*this, FWorkbook.Manager().SST);
    h.Reported = &reported;
    TXmlReader reader(h, name, MaxDepth, false);
    h.Reader = &reader;
    TSheetStream stream(reader, h, h.InTarget, h.Scanner, "sst", TXLSXSheetScanner::TMode::SharedStrings, MaxDepth);
    const TZipEntry* e = FZip->Find(name);
    if (!e) throw Exception("The package has no part \"" + name + "\"");
    FZip->Read(*e, [&](const char* p, size_t n) { stream.Feed(p, n); });
    stream.Finish();
}

void TXLSReadXLSX::StartSharedStrings(const std::string& name) {
    const TZipEntry* e = FZip->Find(name);
    if (!e) throw Exception("The package has no part \"" + name + "\"");
    FConsumed.insert(LowerCase(e->Name));
    FSSTReported.clear();
    // No entry is shorter than "<si/>": a bound for the indexes cells may hold meanwhile.
    FSSTBound = e->UncompressedSize / 5 + 1;
    if (e->UncompressedSize < (1u << 20) || std::thread::hardware_concurrency() < 2) {
        ReadSharedStrings(name, FSSTReported);
        FSSTLoaded = FWorkbook.Manager().SST.Count();
        return;
    }
    FSSTJob = std::make_unique<TSSTJob>();
    TSSTJob* job = FSSTJob.get();
    job->Thread = std::thread([this, job, name] {
        try {
            ReadSharedStrings(name, FSSTReported);
        } catch (...) {
            job->Error = std::current_exception();
        }
    });
}

void TXLSReadXLSX::WaitSharedStrings() {
    if (!FSSTJob) return;
    FSSTJob->Thread.join();
    std::exception_ptr error = FSSTJob->Error;
    FSSTJob.reset();
    if (error) std::rethrow_exception(error);
    FSSTLoaded = FWorkbook.Manager().SST.Count();
}

void TXLSReadXLSX::ReadWorkbookPart(const std::string& name, const std::vector<TOpcRelationship>& rels) {
    TXc12Manager& m = FWorkbook.Manager();
    std::string xml = ReadPart(name, true);
    FCurrentPart = name;
    FReported.clear();
    if (xml.find(xlsx::kNsStrictPrefix) != std::string::npos && xml.find("spreadsheetml/main") != std::string::npos)
        throw Exception(kStrictRefusal);
    auto root = ParseXmlTree(xml, name);
    if (root->LocalName() != "workbook") throw Exception("The part \"" + name + "\" is no workbook");

    struct TSheetRef {
        std::string Name;
        TXc12Visibility Visibility;
        std::string Part;
    };
    std::vector<TSheetRef> sheets;
    // Filled aside and set after the sheets are in: inserting them must not
    // shift the sheet positions these settings hold.
    TXc12WorkbookSettings settings;
    settings.Read = true;
    settings.RootAttributes = ExtraRootAttrs(*root);
    std::set<std::string> keptIds;
    bool afterSheets = false;
    for (auto& c : root->Children) {
        if (c->IsText()) continue;
        if (c->LocalName() == "sheets") {
            afterSheets = true;
            for (const auto& s : c->Children) {
                if (s->IsText() || s->LocalName() != "sheet") continue;
                const TXmlAttr* nm = s->Attr("name");
                const TXmlAttr* id = nullptr;
                for (const auto& a : s->Attrs)
                    if (a.RelRef && a.Name.size() >= 3 && a.Name.compare(a.Name.size() - 3, 3, ":id") == 0) id = &a;
                const TXmlAttr* state = s->Attr("state");
                if (!nm || !id) throw Exception("The part \"" + name + "\" has a sheet without name or relationship");
                auto rel = std::find_if(rels.begin(), rels.end(), [&](const TOpcRelationship& r) { return r.Id == id->Value; });
                if (rel == rels.end() || rel->External)
                    throw Exception("The package has no part for sheet \"" + nm->Value + "\"");
                if (OpcRelKind(rel->Type) != "worksheet") {
                    if (!FZip->Find(rel->Target)) throw Exception("The package has no part \"" + rel->Target + "\"");
                    // Chart sheets and the like are kept whole.
                    keptIds.insert(rel->Id);
                    sheets.push_back({nm->Value, TXc12Visibility::Visible, ""});
                    TSheetRef& ref = sheets.back();
                    ref.Part = "\x01" + rel->Id;
                } else {
                    sheets.push_back({nm->Value, TXc12Visibility::Visible, rel->Target});
                }
                if (state && state->Value == "hidden") sheets.back().Visibility = TXc12Visibility::Hidden;
                if (state && state->Value == "veryHidden") sheets.back().Visibility = TXc12Visibility::VeryHidden;
            }
            continue;
        }
        if (c->LocalName() == "workbookPr") {
            const TXmlAttr* d = c->Attr("date1904");
            FDate1904 = d && (d->Value == "1" || d->Value == "true");
        }
        std::string raw = c->ToString();
        (afterSheets ? settings.AfterSheets : settings.BeforeSheets) += raw;
    }

    // Relationships of the workbook part that the writer does not make itself.
    for (const auto& r : rels) {
        std::string_view kind = OpcRelKind(r.Type);
        if (kind == "styles" || kind == "worksheet" || kind == "sharedStrings" || kind == "calcChain") continue;
        if (!r.External && TXLSXKeptParts::IsDropped(r.Target)) continue;
        if (!r.External && !FZip->Find(r.Target)) continue;   // dangling: nothing to keep
        if (kind == "chartsheet" || kind == "dialogsheet" || kind == "xlMacrosheet" || kind == "xlIntlMacrosheet") {
            if (!keptIds.count(r.Id)) continue;
        }
        m.KeptWorkbookRels.push_back({r.Id, r.Type,
                                      r.External ? r.Target : OpcRelativeTarget(xlsx::kWorkbookPart, r.Target),
                                      r.External ? "External" : ""});
    }

    for (const auto& s : sheets) {
        TXc12DataWorksheet* d = m.InsertSheet(m.Sheets.size(), s.Name);
        d->Visibility = s.Visibility;
        if (!s.Part.empty() && s.Part[0] == '\x01') d->KeptSheetRelId = s.Part.substr(1);
    }
    m.Workbook = std::move(settings);
    FWorkbook.RebuildSheets();
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].Part.empty() || sheets[i].Part[0] == '\x01') continue;
        ReadWorksheet(sheets[i].Part, FWorkbook.Items(int(i)));
    }
}

void TXLSReadXLSX::ReadWorksheet(const std::string& name, TXLSWorksheet& sheet) {
    TXc12DataWorksheet& d = sheet.Data();
    d.Extras.Read = true;
    std::vector<TOpcRelationship> rels = ReadRels(name);
    TWorksheetHandler h(*this, sheet, FWorkbook.Manager().SST);
    h.SSTKnown = SharedStringsKnown();
    h.SSTLoaded = FSSTLoaded;
    h.SSTBound = FSSTBound;
    h.Date1904 = FDate1904;
    for (const auto& r : rels) {
        if (!r.External && (TXLSXKeptParts::IsDropped(r.Target) || !FZip->Find(r.Target))) {
            h.DroppedRelIds.insert(r.Id);
            continue;
        }
        d.KeptRels.push_back({r.Id, r.Type, r.External ? r.Target : OpcRelativeTarget(xlsx::kFirstSheetPart, r.Target),
                              r.External ? "External" : ""});
    }
    TXmlReader reader(h, name, MaxDepth, false);
    h.Reader = &reader;
    TSheetStream stream(reader, h, h.InSheetData, h.Scanner, "sheetData", TXLSXSheetScanner::TMode::SheetData, MaxDepth);
    const TZipEntry* e = FZip->Find(name);
    if (!e) throw Exception("The package has no part \"" + name + "\"");
    FConsumed.insert(LowerCase(e->Name));
    FCurrentPart = name;
    FReported.clear();
    StreamEntry(*e, [&](const char* p, size_t n) { stream.Feed(p, n); });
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

