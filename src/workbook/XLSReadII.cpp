// The .xls (BIFF8) reader: records of a workbook stream into the workbook model.
#include "workbook/XLSReadII.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "workbook/BIFF5.h"
#include "workbook/BIFFRecords.h"
#include "workbook/Xc12Manager.h"

using namespace biff;

namespace {

[[noreturn]] void Bad(const std::string& what) { throw Exception("Bad record in file: " + what); }

struct TRec {
    std::uint16_t Id;
    const std::uint8_t* P;
    std::uint16_t Len;
    std::size_t Pos;  // stream position of the header
};

// Record walker over a stream: a header must fit, and so must its data.
class TRecReader {
public:
    explicit TRecReader(const std::string& s) : FData(reinterpret_cast<const std::uint8_t*>(s.data())), FSize(s.size()) {}
    void Seek(std::size_t pos) {
        if (pos >= FSize) Bad("sheet position past the end of the stream");
        FPos = pos;
    }
    bool AtEnd() const { return FPos + 4 > FSize; }
    TRec Next() {
        if (FPos + 4 > FSize) Bad("stream ends inside a record header at " + std::to_string(FPos));
        TRec r{U16(FData + FPos), FData + FPos + 4, U16(FData + FPos + 2), FPos};
        if (r.Id & 0x8000) Bad("record id " + std::to_string(r.Id) + " at " + std::to_string(FPos));
        if (r.Len > FSize - FPos - 4) Bad("record length past the end of the stream at " + std::to_string(FPos));
        FPos += 4 + r.Len;
        FConsumed += 4 + r.Len;
        return r;
    }
    // Bytes read so far: sheets that overlap would read the same bytes again.
    std::size_t Consumed() const { return FConsumed; }
    std::uint16_t PeekId() const { return FPos + 4 <= FSize ? U16(FData + FPos) : 0xFFFF; }

private:
    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
    std::size_t FConsumed = 0;
};

std::string Raw(const TRec& r) {
    std::string s;
    Put16(s, r.Id);
    Put16(s, r.Len);
    s.append(reinterpret_cast<const char*>(r.P), r.Len);
    return s;
}

// Latin-1 or UTF-16LE characters to UTF-8.
std::string CharsToUtf8(const std::uint8_t* p, std::size_t count, bool wide) {
    if (!wide) {
        std::string out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t c = p[i];
            if (c < 0x80) out.push_back(static_cast<char>(c));
            else { out.push_back(static_cast<char>(0xC0 | (c >> 6))); out.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
        }
        return out;
    }
    std::u16string w(count, u'\0');
    for (std::size_t i = 0; i < count; ++i) w[i] = U16(p + 2 * i);
    return Utf8(w);
}

// An XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count) at off.
std::string ReadXLString(const TRec& r, std::size_t& off, bool shortCount) {
    std::size_t need = shortCount ? 2 : 3;
    if (off + need > r.Len) Bad("string past the end of its record");
    std::size_t cch = shortCount ? r.P[off] : U16(r.P + off);
    off += shortCount ? 1 : 2;
    std::uint8_t flags = r.P[off++];
    bool wide = flags & 1;
    std::size_t runs = 0, ext = 0;
    if (flags & 0x08) { if (off + 2 > r.Len) Bad("string past the end of its record"); runs = U16(r.P + off); off += 2; }
    if (flags & 0x04) { if (off + 4 > r.Len) Bad("string past the end of its record"); ext = U32(r.P + off); off += 4; }
    std::size_t bytes = cch * (wide ? 2 : 1);
    if (bytes > r.Len - off) Bad("string past the end of its record");
    std::string text = CharsToUtf8(r.P + off, cch, wide);
    off += bytes;
    std::size_t tail = runs * 4 + ext;
    off = tail > r.Len - off ? r.Len : off + tail;
    return text;
}

// The SST record and its CONTINUE records as one sequence of segments; a
// string's characters that cross into the next segment start with a flags byte.
class TSSTReader {
public:
    void Add(const std::uint8_t* p, std::size_t n) { FSegs.push_back({p, n}); FLeft += n; }
    std::size_t Left() const { return FLeft; }
    void Read(std::uint8_t* dst, std::size_t n) {
        if (n > FLeft) Bad("SST holds fewer strings than it claims");
        while (n) {
            Skip();
            std::size_t k = std::min(n, FSegs[FSeg].N - FPos);
            if (dst) { std::memcpy(dst, FSegs[FSeg].P + FPos, k); dst += k; }
            FPos += k;
            FLeft -= k;
            n -= k;
        }
    }
    void ReadInto(std::string& out, std::size_t n) {
        if (n > FLeft) Bad("SST holds fewer strings than it claims");
        out.resize(n);
        Read(reinterpret_cast<std::uint8_t*>(out.data()), n);
    }
    std::uint8_t Byte() { std::uint8_t b; Read(&b, 1); return b; }
    std::uint16_t Word() { std::uint8_t b[2]; Read(b, 2); return U16(b); }
    std::uint32_t Dword() { std::uint8_t b[4]; Read(b, 4); return U32(b); }
    std::string Chars(std::size_t cch, bool wide) {
        std::u16string w;
        w.reserve(std::min(cch, FLeft));
        while (w.size() < cch) {
            if (FPos == FSegs[FSeg].N) {
                if (FSeg + 1 >= FSegs.size()) Bad("SST holds fewer strings than it claims");
                ++FSeg;
                FPos = 0;
                wide = Byte() & 1;
                continue;
            }
            std::size_t avail = (FSegs[FSeg].N - FPos) / (wide ? 2 : 1);
            if (avail == 0) Bad("SST string split inside a character");
            std::size_t k = std::min(avail, cch - w.size());
            const std::uint8_t* p = FSegs[FSeg].P + FPos;
            for (std::size_t i = 0; i < k; ++i) w.push_back(wide ? U16(p + 2 * i) : p[i]);
            std::size_t used = k * (wide ? 2 : 1);
            FPos += used;
            FLeft -= used;
        }
        return Utf8(w);
    }

private:
    void Skip() {
        while (FPos == FSegs[FSeg].N && FSeg + 1 < FSegs.size()) { ++FSeg; FPos = 0; }
    }
    struct TSeg { const std::uint8_t* P; std::size_t N; };
    std::vector<TSeg> FSegs;
    std::size_t FSeg = 0, FPos = 0, FLeft = 0;
};

void ReadSST(TSSTReader& in, TXc12DataSST& sst) {
    if (in.Left() < 8) Bad("SST too short");
    in.Dword();
    std::uint32_t count = in.Dword();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every string takes at least 3 bytes: a count larger than the data can hold is refused early.
        if (in.Left() < 3) Bad("SST holds fewer strings than it claims");
        std::size_t cch = in.Word();
        std::uint8_t flags = in.Byte();
        std::size_t runs = (flags & 0x08) ? in.Word() : 0;
        std::size_t ext = (flags & 0x04) ? in.Dword() : 0;
        std::string text = in.Chars(cch, flags & 1);
        TXc12DataSST::TBiffRich rich;
        if (runs) in.ReadInto(rich.Runs, runs * 4);
        if (ext) in.ReadInto(rich.Phonetic, ext);
        sst.AddLoadedBiff(text, std::move(rich));
    }
}

bool InGroup(std::uint16_t marker, std::uint16_t id) {
    switch (marker) {
    case mkStyles: return id == FONT || id == FORMAT || id == XF || id == STYLE || id == PALETTE;
    case mkNames: return id == SUPBOOK || id == EXTERNSHEET || id == EXTERNNAME || id == NAME;
    case mkDrawingGroup: return id == MSODRAWINGGROUP;
    case mkPageBreaks: return id == HORIZONTALPAGEBREAKS || id == VERTICALPAGEBREAKS;
    case mkHeaderFooter: return id == HEADER || id == FOOTER;
    case mkMargins: return id == LEFTMARGIN || id == RIGHTMARGIN || id == TOPMARGIN || id == BOTTOMMARGIN;
    case mkColInfo: return id == COLINFO;
    case mkSheetTail:
        return id == PANE || id == SELECTION || id == MERGEDCELLS || id == CONDFMT || id == CF || id == HLINK ||
               id == HLINKTOOLTIP || id == DVAL || id == DV || id == FEATHEADR;
    default: return false;
    }
}

// Record sequences with markers: a group's records are collected at the place
// of the first one as long as they follow each other; a member that comes
// later, after other records, stays where it is, so the order never changes.
class TKeptSequence {
public:
    TKeptSequence(std::vector<TXLSBiffRecord>& seq, std::initializer_list<std::uint16_t> markers)
        : FSeq(seq), FMarkers(markers) {}
    // Returns the marker the record went to (0: kept plain).
    std::uint16_t Add(const TRec& r) {
        if (r.Id == CONTINUE && FLastGroup) {
            FSeq.back().Data += Raw(r);
            return FLastGroup;
        }
        for (std::uint16_t m : FMarkers) {
            if (!InGroup(m, r.Id)) continue;
            if (FLastGroup == m) { FSeq.back().Data += Raw(r); return m; }
            if (std::find(FSeen.begin(), FSeen.end(), m) == FSeen.end()) {
                FSeen.push_back(m);
                FSeq.push_back({m, Raw(r)});
                FLastGroup = m;
                return m;
            }
            break;
        }
        FSeq.push_back({r.Id, std::string(reinterpret_cast<const char*>(r.P), r.Len)});
        FLastGroup = 0;
        return 0;
    }
    // A marker whose content the model owns.
    void Marker(std::uint16_t m) {
        if (std::find(FSeen.begin(), FSeen.end(), m) != FSeen.end()) return;
        FSeen.push_back(m);
        FSeq.push_back({m, {}});
        FLastGroup = 0;
    }
    bool Seen(std::uint16_t m) const { return std::find(FSeen.begin(), FSeen.end(), m) != FSeen.end(); }
    void Drop() { FLastGroup = 0; }

private:
    std::vector<TXLSBiffRecord>& FSeq;
    std::vector<std::uint16_t> FMarkers;
    std::vector<std::uint16_t> FSeen;
    std::uint16_t FLastGroup = 0;
};

struct TSheetEntry {
    std::uint32_t Pos;
    std::uint8_t Visibility;
    std::string Name;
};

TXLSCellError ErrorOfCode(std::uint8_t code) {
    switch (code) {
    case 0x00: return TXLSCellError::Null;
    case 0x07: return TXLSCellError::Div0;
    case 0x0F: return TXLSCellError::Value;
    case 0x17: return TXLSCellError::Ref;
    case 0x1D: return TXLSCellError::Name;
    case 0x24: return TXLSCellError::Num;
    case 0x2B: return TXLSCellError::GettingData;
    default: return TXLSCellError::NA;
    }
}

// Cells of one sheet into the model.
class TCellSink {
public:
    TCellSink(TXc12DataWorksheet& sheet, TXc12DataSST& sst, bool styles) : FSheet(sheet), FSST(sst), FStyles(styles) {}
    // Model style of a cell format (0, the default, when the file's formats are not kept).
    std::uint16_t StyleOf(std::uint16_t xf) const { return FStyles ? static_cast<std::uint16_t>(xf + 1) : 0; }
    void Put(std::uint32_t col, std::uint32_t row, TXLSCell cell) {
        if (col >= XLS97_MAX_COLS || row >= XLS97_MAX_ROWS) Bad("cell outside the sheet");
        cell.Col = col;
        TXLSCell old;
        if (FSheet.Cells.Set(col, row, cell, &old) && old.Type == TXLSCellType::String) FSST.Release(old.SST);
    }
    void Number(const TRec& r, std::size_t off, std::uint32_t row, std::uint32_t col, std::uint16_t xf, double v) {
        (void)r; (void)off;
        TXLSCell c;
        c.Type = TXLSCellType::Number;
        c.Number = v;
        c.Style = StyleOf(xf);
        Put(col, row, c);
    }
    void StringIndex(std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint32_t index) {
        if (index >= FSST.Count()) Bad("string index outside the SST");
        FSST.AddRef(index);
        TXLSCell c;
        c.Type = TXLSCellType::String;
        c.SST = index;
        c.Style = StyleOf(xf);
        Put(col, row, c);
    }
    void Text(std::uint32_t row, std::uint32_t col, std::uint16_t xf, const std::string& text) {
        TXLSCell c;
        c.Type = TXLSCellType::String;
        c.SST = FSST.AddString(text);
        c.Style = StyleOf(xf);
        try {
            Put(col, row, c);
        } catch (...) {
            FSST.Release(c.SST);
            throw;
        }
    }
    void Simple(std::uint32_t row, std::uint32_t col, std::uint16_t xf, TXLSCellType type, std::uint8_t value) {
        TXLSCell c;
        c.Type = type;
        c.Value = value;
        c.Style = StyleOf(xf);
        Put(col, row, c);
    }
    TXc12DataWorksheet& FSheet;
    TXc12DataSST& FSST;
    bool FStyles;
};

std::uint32_t Need(const TRec& r, std::size_t n) {
    if (r.Len < n) Bad("record " + std::to_string(r.Id) + " too short at " + std::to_string(r.Pos));
    return 0;
}

// One cell record of either BIFF version (the layouts of these records are the
// same in BIFF5 and BIFF8, LABEL's string aside). False: not a cell record.
bool ReadCell(const TRec& r, TCellSink& sink, bool biff8) {
    switch (r.Id) {
    case NUMBER:
        Need(r, 14);
        sink.Number(r, 6, U16(r.P), U16(r.P + 2), U16(r.P + 4), F64(r.P + 6));
        return true;
    case RK:
        Need(r, 10);
        sink.Number(r, 6, U16(r.P), U16(r.P + 2), U16(r.P + 4), RkDecode(U32(r.P + 6)));
        return true;
    case MULRK: {
        Need(r, 6);
        std::uint32_t row = U16(r.P), first = U16(r.P + 2);
        std::size_t n = (r.Len - 6) / 6;
        if (r.Len != 6 + 6 * n || first + n > XLS97_MAX_COLS) Bad("MULRK of a wrong size");
        for (std::size_t i = 0; i < n; ++i)
            sink.Number(r, 0, row, first + static_cast<std::uint32_t>(i), U16(r.P + 4 + 6 * i), RkDecode(U32(r.P + 6 + 6 * i)));
        return true;
    }
    case LABELSST:
        Need(r, 10);
        sink.StringIndex(U16(r.P), U16(r.P + 2), U16(r.P + 4), U32(r.P + 6));
        return true;
    case LABEL:
    case RSTRING: {
        Need(r, 8);
        std::size_t off = 6;
        std::string text;
        if (biff8) {
            text = ReadXLString(r, off, false);
        } else {
            std::size_t cch = U16(r.P + 6);
            if (cch > r.Len - 8u) Bad("string past the end of its record");
            text = CharsToUtf8(r.P + 8, cch, false);
        }
        sink.Text(U16(r.P), U16(r.P + 2), U16(r.P + 4), text);
        return true;
    }
    case BLANK:
        Need(r, 6);
        sink.Simple(U16(r.P), U16(r.P + 2), U16(r.P + 4), TXLSCellType::Blank, 0);
        return true;
    case MULBLANK: {
        Need(r, 6);
        std::uint32_t row = U16(r.P), first = U16(r.P + 2);
        std::size_t n = (r.Len - 6) / 2;
        if (r.Len != 6 + 2 * n || first + n > XLS97_MAX_COLS) Bad("MULBLANK of a wrong size");
        for (std::size_t i = 0; i < n; ++i)
            sink.Simple(row, first + static_cast<std::uint32_t>(i), U16(r.P + 4 + 2 * i), TXLSCellType::Blank, 0);
        return true;
    }
    case BOOLERR:
        Need(r, 8);
        if (r.P[7]) sink.Simple(U16(r.P), U16(r.P + 2), U16(r.P + 4), TXLSCellType::Error, static_cast<std::uint8_t>(ErrorOfCode(r.P[6])));
        else sink.Simple(U16(r.P), U16(r.P + 2), U16(r.P + 4), TXLSCellType::Boolean, r.P[6] ? 1 : 0);
        return true;
    default:
        return false;
    }
}

// The cached result of a FORMULA record.
void FormulaResult(const TRec& r, TXLSFormula& f) {
    const std::uint8_t* v = r.P + 6;
    if (U16(v + 6) != 0xFFFF) {
        f.ResultType = TXLSCellType::Number;
        f.Number = F64(v);
        return;
    }
    switch (v[0]) {
    case 0: f.ResultType = TXLSCellType::String; break;  // text in the STRING record that follows
    case 1: f.ResultType = TXLSCellType::Boolean; f.Value = v[2] ? 1 : 0; break;
    case 2: f.ResultType = TXLSCellType::Error; f.Value = static_cast<std::uint8_t>(ErrorOfCode(v[2])); break;
    default: f.ResultType = TXLSCellType::String; break;  // empty text
    }
}

void ReadSheet8(TRecReader& in, TXc12DataWorksheet& sheet, TXc12DataSST& sst) {
    TRec bof = in.Next();
    if (bof.Id != BOF || bof.Len < 4) Bad("sheet does not start with BOF");
    TKeptSequence seq(sheet.BiffRecords, {mkPageBreaks, mkHeaderFooter, mkMargins, mkColInfo, mkSheetTail});
    sheet.BiffRecords.push_back({BOF, std::string(reinterpret_cast<const char*>(bof.P), bof.Len)});
    const bool worksheet = U16(bof.P + 2) == 0x0010;
    TCellSink sink(sheet, sst, true);
    int depth = 0;  // embedded chart substreams (BOF ... EOF inside the sheet)
    unsigned sincePulse = 0;
    for (;;) {
        WorkPulseEvery4k(sincePulse);
        TRec r = in.Next();
        if (r.Id == BOF) ++depth;
        if (depth > 0) {
            if (r.Id == EOF_) --depth;
            seq.Drop();
            seq.Add(r);
            continue;
        }
        if (r.Id == EOF_) {
            seq.Add(r);
            break;
        }
        if (!worksheet) {
            seq.Add(r);
            continue;
        }
        switch (r.Id) {
        case INDEX:
        case DBCELL:
            seq.Drop();
            continue;
        case DIMENSIONS: {
            Need(r, 14);
            std::uint32_t r1 = U32(r.P), r2 = U32(r.P + 4), c1 = U16(r.P + 8), c2 = U16(r.P + 10);
            TXLSDimension d;
            if (r2 > r1 && c2 > c1 && r2 <= XLS97_MAX_ROWS && c2 <= XLS97_MAX_COLS)
                d = {static_cast<std::int32_t>(r1), static_cast<std::int32_t>(r2 - 1), static_cast<std::int32_t>(c1), static_cast<std::int32_t>(c2 - 1)};
            sheet.Dimension = d;
            sheet.BiffRecords.push_back({DIMENSIONS, {}});
            seq.Drop();
            continue;
        }
        case ROW: {
            Need(r, 16);
            std::uint32_t row = U16(r.P);
            std::uint32_t flags = U16(r.P + 12), high = U16(r.P + 14);
            TXLSRowRecord rec;
            rec.Height = U16(r.P + 6) & 0x7FFF;
            rec.OutlineLevel = flags & 7;
            rec.Flags = rfPresent;
            if (flags & 0x10) rec.Flags |= rfCollapsed;
            if (flags & 0x20) rec.Flags |= rfHidden;
            if (flags & 0x40) rec.Flags |= rfCustomHeight;
            if (flags & 0x80) rec.Flags |= rfCustomFormat;
            if (high & 0x1000) rec.Flags |= rfThickTop;
            if (high & 0x2000) rec.Flags |= rfThickBottom;
            if (high & 0x4000) rec.Flags |= rfPhonetic;
            rec.Style = static_cast<std::uint16_t>((high & 0x0FFF) + 1);
            sheet.Cells.SetRowRecord(row, rec);
            seq.Marker(mkCells);
            continue;
        }
        case FORMULA: {
            Need(r, 20);
            std::uint32_t row = U16(r.P), col = U16(r.P + 2);
            TXLSFormula f;
            FormulaResult(r, f);
            f.Biff = Raw(r);
            // The records that belong to the formula follow it directly.
            while (!in.AtEnd()) {
                std::uint16_t next = in.PeekId();
                if (next != SHRFMLA && next != ARRAY && next != TABLE && next != STRING && next != CONTINUE) break;
                TRec x = in.Next();
                f.Biff += Raw(x);
                if (x.Id == STRING && f.ResultType == TXLSCellType::String && x.Len >= 3) {
                    std::size_t off = 0;
                    f.Text = ReadXLString(x, off, false);
                }
            }
            if (col >= XLS97_MAX_COLS || row >= XLS97_MAX_ROWS) Bad("cell outside the sheet");
            TXLSCell old;
            if (sheet.Cells.Get(col, row, old) && old.Type == TXLSCellType::String) {
                sheet.Cells.Remove(col, row);
                sst.Release(old.SST);
            }
            sheet.Cells.SetFormula(col, row, f, static_cast<std::uint16_t>(U16(r.P + 4) + 1));
            seq.Marker(mkCells);
            continue;
        }
        case COLINFO:
            if (r.Len >= 10) {
                std::uint32_t first = U16(r.P), last = U16(r.P + 2);
                std::uint16_t xf = U16(r.P + 6);
                if (first <= last && last < 256 && xf != 15)
                    sheet.ColumnStyles.push_back({first, last, static_cast<std::uint16_t>(xf + 1)});
            }
            break;
        default:
            if (ReadCell(r, sink, true)) {
                seq.Marker(mkCells);
                continue;
            }
            break;
        }
        seq.Add(r);
    }
    if (!std::any_of(sheet.BiffRecords.begin(), sheet.BiffRecords.end(), [](const TXLSBiffRecord& x) { return x.Id == mkCells; }) && worksheet) {
        // A sheet without cells gets its cell table before WINDOW2 (or before EOF).
        auto at = std::find_if(sheet.BiffRecords.begin(), sheet.BiffRecords.end(),
                               [](const TXLSBiffRecord& x) { return x.Id == WINDOW2 || x.Id == EOF_; });
        sheet.BiffRecords.insert(at, {mkCells, {}});
    }
}

}  // namespace

void TXLSReadII::ReadBiff8(const std::string& stream) {
    TRecReader in(stream);
    TRec bof = in.Next();
    if (bof.Id != BOF || bof.Len < 4 || U16(bof.P) != 0x0600 || U16(bof.P + 2) != 0x0005)
        throw Exception("The file is not an Excel workbook");
    FBiff.Globals.clear();
    FBiff.Globals.push_back({BOF, std::string(reinterpret_cast<const char*>(bof.P), bof.Len)});
    TKeptSequence seq(FBiff.Globals, {mkStyles, mkNames, mkDrawingGroup});
    TXc12DataStyleSheet& styles = FModel.StyleSheet;
    styles.XfNumFmtIds.clear();
    std::vector<std::uint16_t> xfFormats;
    std::vector<TSheetEntry> sheets;
    bool inStyles = false;
    for (;;) {
        TRec r = in.Next();
        if (r.Id == FILEPASS) throw Exception("The workbook is encrypted");
        if (r.Id == BOUNDSHEET) {
            Need(r, 8);
            TSheetEntry e{U32(r.P), static_cast<std::uint8_t>(r.P[4] & 3), {}};
            std::size_t off = 6;
            e.Name = ReadXLString(r, off, true);
            sheets.push_back(std::move(e));
            seq.Marker(mkSheets);
            continue;
        }
        if (r.Id == SST) {
            TSSTReader sr;
            sr.Add(r.P, r.Len);
            while (in.PeekId() == CONTINUE) {
                TRec c = in.Next();
                sr.Add(c.P, c.Len);
            }
            if (FModel.SST.Count() == 0) ReadSST(sr, FModel.SST);
            seq.Marker(mkSST);
            continue;
        }
        if (r.Id == EXTSST) {
            while (in.PeekId() == CONTINUE) in.Next();
            seq.Marker(mkSST);
            continue;
        }
        if (r.Id == FORMAT && r.Len >= 5) {
            std::size_t off = 2;
            styles.NumFmts[U16(r.P)] = ReadXLString(r, off, false);
        }
        if (r.Id == DATEMODE && r.Len >= 2) FModel.Workbook.Date1904 = U16(r.P) == 1;
        if (r.Id == XF) {
            Need(r, 4);
            xfFormats.push_back(U16(r.P + 2));
        }
        std::uint16_t to = seq.Add(r);
        if (to == mkStyles || (r.Id == CONTINUE && inStyles)) {
            // The model owns these: they move from the marker into the style sheet.
            std::string& group = FBiff.Globals.back().Data;
            styles.BiffRecords.push_back({r.Id, std::string(reinterpret_cast<const char*>(r.P), r.Len)});
            group.clear();
            inStyles = true;
        } else {
            inStyles = false;
        }
        if (r.Id == EOF_) break;
    }
    // Model style s is XF s - 1; style 0 is the default cell format (XF 15).
    styles.XfNumFmtIds.assign(xfFormats.size() + 1, 0);
    if (xfFormats.size() > 15) styles.XfNumFmtIds[0] = xfFormats[15];
    for (std::size_t i = 0; i < xfFormats.size(); ++i) styles.XfNumFmtIds[i + 1] = xfFormats[i];
    if (std::none_of(FBiff.Globals.begin(), FBiff.Globals.end(), [](const TXLSBiffRecord& x) { return x.Id == mkSST; })) {
        // A workbook without SST gets one before its EOF (LABELSST cells need it when the program adds text).
        FBiff.Globals.insert(FBiff.Globals.end() - 1, {mkSST, {}});
    }
    if (std::none_of(FBiff.Globals.begin(), FBiff.Globals.end(), [](const TXLSBiffRecord& x) { return x.Id == mkStyles; }))
        throw Exception("The file is not an Excel workbook: no cell formats");

    if (sheets.size() > stream.size() / 20) Bad("more sheets than the stream can hold");
    FBiff.ReadSheetNames.clear();
    for (const TSheetEntry& e : sheets) FBiff.ReadSheetNames.push_back(e.Name);
    for (const TSheetEntry& e : sheets) {
        auto sheet = std::make_unique<TXc12DataWorksheet>();
        sheet->Name = e.Name;
        sheet->Visibility = static_cast<TXc12Visibility>(e.Visibility > 2 ? 1 : e.Visibility);
        // Sheets of a sound file do not overlap, so all of them together are read
        // in at most the stream's length; overlapping ones are refused before they
        // make the work grow with the square of the file's size.
        if (in.Consumed() > 2 * stream.size()) Bad("sheets overlap");
        in.Seek(e.Pos);
        ReadSheet8(in, *sheet, FModel.SST);
        FModel.Sheets.push_back(std::move(sheet));
    }
}

void TXLSReadII::ReadBiff5(const std::string& stream) {
    TRecReader in(stream);
    TRec bof = in.Next();
    if (bof.Id != BOF || bof.Len < 4 || U16(bof.P + 2) != 0x0005) throw Exception("The file is not an Excel workbook");
    std::vector<TSheetEntry> sheets;
    for (;;) {
        TRec r = in.Next();
        if (r.Id == FILEPASS) throw Exception("The workbook is encrypted");
        if (r.Id == BOUNDSHEET) {
            Need(r, 7);
            std::size_t cch = r.P[6];
            if (cch > r.Len - 7u) Bad("sheet name past the end of its record");
            sheets.push_back({U32(r.P), static_cast<std::uint8_t>(r.P[4] & 3), CharsToUtf8(r.P + 7, cch, false)});
        }
        if (r.Id == EOF_) break;
    }
    if (sheets.size() > stream.size() / 20) Bad("more sheets than the stream can hold");
    for (const TSheetEntry& e : sheets) {
        auto sheet = std::make_unique<TXc12DataWorksheet>();
        sheet->Name = XLSCutChars(e.Name, 31);
        sheet->Visibility = static_cast<TXc12Visibility>(e.Visibility > 2 ? 1 : e.Visibility);
        if (in.Consumed() > 2 * stream.size()) Bad("sheets overlap");
        in.Seek(e.Pos);
        TRec sbof = in.Next();
        if (sbof.Id != BOF || sbof.Len < 4) Bad("sheet does not start with BOF");
        bool worksheet = U16(sbof.P + 2) == 0x0010;
        TCellSink sink(*sheet, FModel.SST, false);
        int depth = 0;
        bool formulaString = false;
        TXLSCell pending;
        std::uint32_t pendingRow = 0;
        for (;;) {
            TRec r = in.Next();
            if (r.Id == BOF) ++depth;
            if (r.Id == EOF_) {
                if (depth == 0) break;
                --depth;
                continue;
            }
            if (depth > 0 || !worksheet) continue;
            // The formats of a BIFF5 file are not kept: cells take the default format.
            if (r.Id == FORMULA || r.Id == FORMULA_BIFF5) {
                Need(r, 20);
                TXLSFormula f;
                FormulaResult(r, f);
                std::uint32_t row = U16(r.P), col = U16(r.P + 2);
                // Formula tokens differ between the versions: the cached result is kept as a value.
                formulaString = false;
                switch (f.ResultType) {
                case TXLSCellType::Number: sink.Number(r, 0, row, col, 0, f.Number); break;
                case TXLSCellType::Boolean:
                case TXLSCellType::Error: sink.Simple(row, col, 0, f.ResultType, f.Value); break;
                default:
                    formulaString = true;
                    pending.Col = col;
                    pendingRow = row;
                    break;
                }
                continue;
            }
            if (r.Id == STRING && formulaString) {
                formulaString = false;
                if (r.Len >= 2) {
                    std::size_t cch = U16(r.P);
                    if (cch > r.Len - 2u) Bad("string past the end of its record");
                    sink.Text(pendingRow, pending.Col, 0, CharsToUtf8(r.P + 2, cch, false));
                }
                continue;
            }
            TRec plain = r;
            if (r.Id == NUMBER || r.Id == RK || r.Id == MULRK || r.Id == LABEL || r.Id == RSTRING || r.Id == BLANK ||
                r.Id == MULBLANK || r.Id == BOOLERR) {
                ReadCell(plain, sink, false);
            }
        }
        sheet->Dimension = sheet->Cells.CalcDimension();
        FModel.Sheets.push_back(std::move(sheet));
    }
}

void TBIFF5::Read(const std::string& bytes, TXc12Manager& model) {
    TCompoundEntry root = ReadCompoundFile(bytes);
    const TCompoundEntry* wb = root.Find("Workbook");
    bool biff5 = false;
    if (!wb || wb->IsStorage) {
        wb = root.Find("Book");
        biff5 = true;
    }
    if (!wb || wb->IsStorage) throw Exception("The file is not an Excel workbook");
    std::string stream = wb->Data;
    root.Remove("Workbook");
    root.Remove("Book");
    model.Clear();
    model.Version = xvExcel97;
    Globals.clear();
    TXLSReadII reader(*this, model);
    if (biff5) {
        // The globals come from the empty template; the file gives sheets and values.
        TBIFF5 empty;
        TXc12Manager templ;
        TXLSReadII(empty, templ).ReadBiff8(ReadCompoundFile(XLSEmptyTemplate()).Find("Workbook")->Data);
        Globals = std::move(empty.Globals);
        model.StyleSheet.BiffRecords = std::move(templ.StyleSheet.BiffRecords);
        model.StyleSheet.XfNumFmtIds = std::move(templ.StyleSheet.XfNumFmtIds);
        model.StyleSheet.NumFmts = std::move(templ.StyleSheet.NumFmts);
        reader.ReadBiff5(stream);
    } else {
        reader.ReadBiff8(stream);
    }
    Streams = std::move(root);
    if (model.Sheets.empty()) {
        auto sheet = std::make_unique<TXc12DataWorksheet>();
        sheet->Name = "Sheet1";
        model.Sheets.push_back(std::move(sheet));
    }
}
