// The .xls (BIFF8) reader: records of a workbook stream into the workbook model.
#include "workbook/XLSReadII.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "workbook/BIFF5.h"
#include "workbook/BIFFRecords.h"
#include "workbook/XLSReadIIRecords.h"
#include "workbook/Xc12Manager.h"

using namespace xlsread;

namespace {

// The SST record and its CONTINUE records as one sequence of segments; a
// string's characters that cross into the next segment start with a flags byte.
class TSSTReader {
public:
    // Only pointers to the record data are kept, so that data must stay alive and unchanged until
    // reading ends; FLeft is the byte total of every segment added.
    void Add(const std::uint8_t* p, std::size_t n) { FSegs.push_back({p, n}); FLeft += n; }
    std::size_t Left() const { return FLeft; }
    // Copies n raw bytes across segment boundaries without treating any byte as a flag, and a null
    // dst only skips. Checking FLeft first keeps the loop from running past the last segment.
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
    // The check comes before the resize, so a length larger than the remaining data fails without
    // allocating it.
    void ReadInto(std::string& out, std::size_t n) {
        if (n > FLeft) Bad("SST holds fewer strings than it claims");
        out.resize(n);
        Read(reinterpret_cast<std::uint8_t*>(out.data()), n);
    }
    std::uint8_t Byte() { std::uint8_t b; Read(&b, 1); return b; }
    std::uint16_t Word() { std::uint8_t b[2]; Read(b, 2); return U16(b); }
    std::uint32_t Dword() { std::uint8_t b[4]; Read(b, 4); return U32(b); }
    // Reads cch characters, 8-bit or UTF-16 according to wide. When the current segment is used
    // up, the next one starts with a flags byte whose bit 0 sets the width of the characters after
    // it. Example: 5 wide characters with 6 bytes left take 3, then a CONTINUE starting with 0
    // supplies the last 2 as single bytes. The reserve is capped by the remaining bytes, so a huge
    // cch allocates nothing in advance.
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
            // A wide character with only its first byte left in the segment gives avail 0, and the
            // string is refused.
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
    // Moves past used-up segments but never past the last one, so Read's FLeft check is what
    // reports a short SST.
    void Skip() {
        while (FPos == FSegs[FSeg].N && FSeg + 1 < FSegs.size()) { ++FSeg; FPos = 0; }
    }
    struct TSeg { const std::uint8_t* P; std::size_t N; };
    std::vector<TSeg> FSegs;
    std::size_t FSeg = 0, FPos = 0, FLeft = 0;
};

// The first dword, the total count of string references, is skipped, and the second, the count of
// unique strings, drives the loop. Each string has a character count and a flags byte. Bit 0 of
// the flags gives the width, bit 3 announces a count of 4-byte formatting runs, and bit 2 a byte
// count of phonetic data. The characters come first, then the runs and phonetic bytes, which are
// kept raw beside the text.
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

// Pos is the stream offset of the sheet's BOF record, and Visibility is the low two bits of the
// option byte.
struct TSheetEntry {
    std::uint32_t Pos;
    std::uint8_t Visibility;
    std::string Name;
};

}  // namespace

// Reads the globals substream up to its EOF, collecting sheet entries, shared strings, number
// formats, the date system and cell-format numbers, then reads each sheet from its recorded
// offset. Only a BIFF8 workbook-globals BOF is accepted.
void TXLSReadII::ReadBiff8(const std::string& stream) {
    TRecReader in(stream);
    TRec bof = in.Next();
    if (bof.Id != BOF || bof.Len < 4 || U16(bof.P) != 0x0600 || U16(bof.P + 2) != 0x0005)
        throw Exception("The file is not an Excel workbook");
    FBiff.Globals.clear();
    FBiff.Globals.push_back({BOF, std::string(reinterpret_cast<const char*>(bof.P), bof.Len)});
    TKeptSequence seq(FBiff.Globals, {mkStyles, mkNames, mkDrawingGroup});
    TXc12DataStyleSheet& styles = FModel.StyleSheet;
    // XfNumFmtIds is rebuilt from the XF records of this stream only.
    styles.XfNumFmtIds.clear();
    std::vector<std::uint16_t> xfFormats;
    std::vector<TSheetEntry> sheets;
    bool inStyles = false;
    for (;;) {
        TRec r = in.Next();
        if (r.Id == FILEPASS) throw Exception("The workbook is encrypted");
        if (r.Id == BOUNDSHEET) {
            Need(r, 8);
            // The name starts at offset 6. The record itself is not passed to seq.Add; seq.Marker
            // is called with mkSheets instead.
            TSheetEntry e{U32(r.P), static_cast<std::uint8_t>(r.P[4] & 3), {}};
            std::size_t off = 6;
            e.Name = ReadXLString(r, off, true);
            sheets.push_back(std::move(e));
            seq.Marker(mkSheets);
            continue;
        }
        if (r.Id == SST) {
            // The SST and every CONTINUE right after it are read as one sequence; when the model
            // already holds strings, the SST is consumed but not loaded again.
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
        // EXTSST and its CONTINUE records are consumed without being kept; only the mkSST marker
        // is given.
        if (r.Id == EXTSST) {
            while (in.PeekId() == CONTINUE) in.Next();
            seq.Marker(mkSST);
            continue;
        }
        // FORMAT, DATEMODE and XF records are read here and still fall through to seq.Add below.
        if (r.Id == FORMAT && r.Len >= 5) {
            std::size_t off = 2;
            styles.NumFmts[U16(r.P)] = ReadXLString(r, off, false);
        }
        // DATEMODE 1 selects the 1904 date system, and any other value the 1900 one.
        if (r.Id == DATEMODE && r.Len >= 2) FModel.Workbook.Date1904 = U16(r.P) == 1;
        if (r.Id == XF) {
            Need(r, 4);
            // The number-format index at offset 2 of each XF is kept in XF order for the mapping
            // after the loop.
            xfFormats.push_back(U16(r.P + 2));
        }
        std::uint16_t to = seq.Add(r);
        // Records that seq.Add files under mkStyles are copied into styles.BiffRecords and cleared
        // from the last globals entry, and so are the CONTINUE records that follow them; inStyles
        // remembers that the previous record was one of them.
        if (to == mkStyles || (r.Id == CONTINUE && inStyles)) {
            // The model owns these: they move from the marker into the style sheet.
            std::string& group = FBiff.Globals.back().Data;
            styles.BiffRecords.push_back({r.Id, std::string(reinterpret_cast<const char*>(r.P), r.Len)});
            group.clear();
            inStyles = true;
        } else {
            inStyles = false;
        }
        // EOF has already gone through seq.Add when the loop ends.
        if (r.Id == EOF_) break;
    }
    // Model style s is XF s - 1; style 0 is the default cell format (XF 15).
    styles.XfNumFmtIds.assign(xfFormats.size() + 1, 0);
    // Example: 20 XF records give 21 entries, and entries 0 and 16 both hold XF 15's format. With
    // 15 or fewer XFs, entry 0 stays 0.
    if (xfFormats.size() > 15) styles.XfNumFmtIds[0] = xfFormats[15];
    for (std::size_t i = 0; i < xfFormats.size(); ++i) styles.XfNumFmtIds[i + 1] = xfFormats[i];
    if (std::none_of(FBiff.Globals.begin(), FBiff.Globals.end(), [](const TXLSBiffRecord& x) { return x.Id == mkSST; })) {
        // A workbook without SST gets one before its EOF (LABELSST cells need it when the program adds text).
        FBiff.Globals.insert(FBiff.Globals.end() - 1, {mkSST, {}});
    }
    if (std::none_of(FBiff.Globals.begin(), FBiff.Globals.end(), [](const TXLSBiffRecord& x) { return x.Id == mkStyles; }))
        throw Exception("The file is not an Excel workbook: no cell formats");

    // Caps the sheet count at one per 20 bytes of stream before any sheet is allocated, so a
    // 1000-byte stream allows at most 50.
    if (sheets.size() > stream.size() / 20) Bad("more sheets than the stream can hold");
    FBiff.ReadSheetNames.clear();
    // ReadSheetNames lists every sheet name in file order before any sheet is read.
    for (const TSheetEntry& e : sheets) FBiff.ReadSheetNames.push_back(e.Name);
    for (const TSheetEntry& e : sheets) {
        auto sheet = std::make_unique<TXc12DataWorksheet>();
        sheet->Name = e.Name;
        // Visibility 3 is read as 1, while 0, 1 and 2 are kept.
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

// Reads a BIFF5 stream for its sheets and cell values only. The globals are walked just for
// BOUNDSHEET records, and only the substream type of the BOF is checked, not its version.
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
            // A BIFF5 sheet name is a one-byte length followed by 8-bit characters; Need(r, 7)
            // keeps Len - 7 from wrapping.
            std::size_t cch = r.P[6];
            if (cch > r.Len - 7u) Bad("sheet name past the end of its record");
            sheets.push_back({U32(r.P), static_cast<std::uint8_t>(r.P[4] & 3), CharsToUtf8(r.P + 7, cch, false)});
        }
        if (r.Id == EOF_) break;
    }
    if (sheets.size() > stream.size() / 20) Bad("more sheets than the stream can hold");
    for (const TSheetEntry& e : sheets) {
        auto sheet = std::make_unique<TXc12DataWorksheet>();
        // The name goes through XLSCutChars with a limit of 31.
        sheet->Name = XLSCutChars(e.Name, 31);
        sheet->Visibility = static_cast<TXc12Visibility>(e.Visibility > 2 ? 1 : e.Visibility);
        if (in.Consumed() > 2 * stream.size()) Bad("sheets overlap");
        in.Seek(e.Pos);
        TRec sbof = in.Next();
        if (sbof.Id != BOF || sbof.Len < 4) Bad("sheet does not start with BOF");
        // Only a worksheet substream gives cells, but any other substream still becomes an empty
        // sheet.
        bool worksheet = U16(sbof.P + 2) == 0x0010;
        TCellSink sink(*sheet, FModel.SST, false);
        // depth counts nested BOF/EOF pairs. Records inside them are skipped, and only the EOF at
        // depth 0 ends the sheet.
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
                // Number, Boolean and Error results become cells at once. Any other result waits
                // for the STRING record that carries its text, at the row and column remembered
                // here.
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
            // A STRING is used only while a string result is pending; another FORMULA before it
            // clears that state. It holds a 16-bit count and 8-bit characters, and a record
            // shorter than 2 bytes leaves the cell out.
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
            // Only these cell records are read; every other record of the sheet is skipped.
            if (r.Id == NUMBER || r.Id == RK || r.Id == MULRK || r.Id == LABEL || r.Id == RSTRING || r.Id == BLANK ||
                r.Id == MULBLANK || r.Id == BOOLERR) {
                ReadCell(plain, sink, false);
            }
        }
        // The dimension is computed from the cells read, not taken from the file.
        sheet->Dimension = sheet->Cells.CalcDimension();
        FModel.Sheets.push_back(std::move(sheet));
    }
}

// Opens the compound file and reads its "Workbook" stream as BIFF8. When that entry is missing or
// is a storage, the "Book" stream is read as BIFF5 instead. Both entries are removed from root and
// the remaining streams are kept in Streams. A workbook without sheets gets one named Sheet1.
void TBIFF5::Read(const std::string& bytes, TXc12Manager& model) {
    TCompoundEntry root = ReadCompoundFile(bytes);
    const TCompoundEntry* wb = root.Find("Workbook");
    bool biff5 = false;
    if (!wb || wb->IsStorage) {
        wb = root.Find("Book");
        biff5 = true;
    }
    if (!wb || wb->IsStorage) throw Exception("The file is not an Excel workbook");
    // The stream is copied out before Remove changes root, since wb was found in root.
    std::string stream = wb->Data;
    root.Remove("Workbook");
    root.Remove("Book");
    // The model is cleared and Globals emptied before reading, so nothing of an earlier workbook
    // remains.
    model.Clear();
    model.Version = xvExcel97;
    Globals.clear();
    TXLSReadII reader(*this, model);
    if (biff5) {
        // The globals come from the empty template; the file gives sheets and values.
        TBIFF5 empty;
        TXc12Manager templ;
        // The built-in template is read as BIFF8 into throwaway objects. Its globals, style
        // records, XF formats and number formats then replace the model's, so the workbook carries
        // the template's cell formats.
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
