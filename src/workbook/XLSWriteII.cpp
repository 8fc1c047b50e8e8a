// The .xls (BIFF8) writer: the workbook stream of a model, record by record.
#include "workbook/XLSWriteII.h"

#include <algorithm>

#include "platform/WorkPulse.h"
#include "base/Exception.h"
#include "workbook/BIFFRecords.h"
#include "workbook/Xc12Manager.h"

using namespace biff;

namespace {

// One record open for appending, continued in CONTINUE records when full.
struct TContinuedRecord {
    // Start is where the current record's header begins in Out, and Len counts its data bytes so
    // far. Bytes a caller writes straight to Out must be added to Len by hand, as WriteSST does.
    std::string& Out;
    std::size_t Start = 0;
    std::size_t Len = 0;

    // The header is written at once with length zero; Close patches the real length in later.
    explicit TContinuedRecord(std::string& out, std::uint16_t id) : Out(out) { Begin(id); }
    void Begin(std::uint16_t id) {
        Start = Out.size();
        Put16(Out, id);
        Put16(Out, 0);
        Len = 0;
    }
    // The length field sits 2 bytes after the id, so the record keeps length zero unless this runs
    // before the next Begin.
    void Close() { Patch16(Out, Start + 2, static_cast<std::uint32_t>(Len)); }
    void Continue() {
        Close();
        Begin(CONTINUE);
    }
    // Room is unsigned and only stays meaningful while Len never exceeds kMaxRecordData, so every
    // append must fit in what Room reports.
    std::size_t Room() const { return kMaxRecordData - Len; }
    void Append(const char* p, std::size_t n) {
        Out.append(p, n);
        Len += n;
    }
    void Append8(std::uint8_t b) {
        Out.push_back(static_cast<char>(b));
        ++Len;
    }
};

// Characters of a text as BIFF stores them: 8-bit when every character is below
// 256, else 16-bit (little-endian).
bool StringBytes(std::string_view utf8, std::string& bytes) {
    // Pure 7-bit text is copied as it is, since those UTF-8 bytes are already the 8-bit
    // characters. Other text goes through UTF-16, and if no unit exceeds 0xFF each unit becomes
    // one byte: "é" (UTF-8 C3 A9) becomes the single byte E9. The result is true only for 16-bit
    // output.
    bool ascii = true;
    for (char c : utf8)
        if (static_cast<unsigned char>(c) >= 0x80) { ascii = false; break; }
    bytes.clear();
    if (ascii) {
        bytes.assign(utf8);
        return false;
    }
    std::u16string w = Utf16(utf8);
    bool wide = false;
    for (char16_t c : w)
        if (c > 0xFF) { wide = true; break; }
    if (wide) {
        PutUtf16(bytes, w);
    } else {
        for (char16_t c : w) bytes.push_back(static_cast<char>(c));
    }
    return wide;
}

// Whether the 16-bit character at byte offset at is the first half of a surrogate pair.
bool IsHighSurrogateAt(const std::string& bytes, std::size_t at) {
    // Units are little-endian, so the high byte is at at + 1; high surrogates run from D800 to
    // DBFF. The caller must keep at + 1 inside bytes.
    const auto hi = static_cast<unsigned char>(bytes[at + 1]);
    return hi >= 0xD8 && hi <= 0xDB;
}

// Style 0 means the default cell format, XF 15; any other style n maps to XF n - 1, so style 1
// becomes XF 0.
std::uint16_t XfOf(std::uint16_t style) { return style == 0 ? 15 : static_cast<std::uint16_t>(style - 1); }

// The visibility and type bytes of a sheet's BOUNDSHEET.
std::uint8_t SheetType(const TXc12DataWorksheet& sheet) {
    // Reads the substream type in bytes 2-3 of the first kept BOF with at least 4 data bytes. A
    // sheet with no kept records, such as one the program added, gets type 0.
    for (const auto& r : sheet.BiffRecords)
        if (r.Id == BOF && r.Data.size() >= 4) {
            switch (U16(reinterpret_cast<const std::uint8_t*>(r.Data.data()) + 2)) {
            case 0x0020: return 2;  // chart
            case 0x0040: return 1;  // macro sheet
            default: return 0;
            }
        }
    return 0;
}

// Pending RK or blank run of one row.
struct TRun {
    // Row and FirstCol place the run, and Xf and Rk hold one entry per cell. Extends is true only
    // for the cell right after the last one in the same row: a run in row 3 from column 2 with 3
    // cells extends at column 5 only.
    std::uint32_t Row = 0;
    std::uint32_t FirstCol = 0;
    std::uint16_t Xf[256];
    std::uint32_t Rk[256];
    std::uint32_t Count = 0;
    bool Extends(std::uint32_t row, std::uint32_t col) const { return Count && row == Row && col == FirstCol + Count; }
};

// A single cell becomes an RK record of 10 bytes (row, column, XF, 4-byte value). More cells
// become a MULRK: row, first column and last column take 6 bytes, plus 6 per cell, so 3 cells give
// 24. Count is reset so the next run starts fresh.
void FlushRk(std::string& out, TRun& run) {
    if (!run.Count) return;
    if (run.Count == 1) {
        Put16(out, RK);
        Put16(out, 10);
        Put16(out, run.Row);
        Put16(out, run.FirstCol);
        Put16(out, run.Xf[0]);
        Put32(out, run.Rk[0]);
    } else {
        Put16(out, MULRK);
        Put16(out, 6 + 6 * run.Count);
        Put16(out, run.Row);
        Put16(out, run.FirstCol);
        for (std::uint32_t i = 0; i < run.Count; ++i) {
            Put16(out, run.Xf[i]);
            Put32(out, run.Rk[i]);
        }
        Put16(out, run.FirstCol + run.Count - 1);
    }
    run.Count = 0;
}

// Same shape as FlushRk without values: a BLANK of 6 bytes, or a MULBLANK of 6 + 2 per cell, for
// example 6 + 2 * 4 = 14 for four cells.
void FlushBlank(std::string& out, TRun& run) {
    if (!run.Count) return;
    if (run.Count == 1) {
        Put16(out, BLANK);
        Put16(out, 6);
        Put16(out, run.Row);
        Put16(out, run.FirstCol);
        Put16(out, run.Xf[0]);
    } else {
        Put16(out, MULBLANK);
        Put16(out, 6 + 2 * run.Count);
        Put16(out, run.Row);
        Put16(out, run.FirstCol);
        for (std::uint32_t i = 0; i < run.Count; ++i) Put16(out, run.Xf[i]);
        Put16(out, run.FirstCol + run.Count - 1);
    }
    run.Count = 0;
}

// The first cell fixes the run's row and first column. The caller must already have checked that
// later cells extend the run. The fixed arrays take 256 cells, the width of a BIFF8 row.
void AddToRun(TRun& run, std::uint32_t row, std::uint32_t col, std::uint16_t xf, std::uint32_t rk, const char* overflow) {
    if (!run.Count) {
        run.Row = row;
        run.FirstCol = col;
    }
    if (run.Count >= 256) throw Exception(overflow);
    run.Xf[run.Count] = xf;
    run.Rk[run.Count] = rk;
    ++run.Count;
}

}  // namespace

// Strings are written in slot order so a cell's SST index is its position. bucket is how many
// strings share one EXTSST entry, at least 8: 20000 strings give 20000 / 1027 + 1 = 20.
void TXLSWriteII::WriteSST(std::string& out, const TXc12DataSST& sst) {
    const std::uint32_t count = sst.Count();
    const std::uint32_t bucket = std::max<std::uint32_t>(8, count / 1027 + 1);
    std::string ext;  // EXTSST entries
    TContinuedRecord rec(out, SST);
    // Total and unique counts are both written as count; these 8 bytes went straight to out, so
    // Len is raised by hand below.
    Put32(out, count);
    Put32(out, count);
    rec.Len += 8;
    std::string bytes;
    unsigned sincePulse = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        WorkPulseEvery4k(sincePulse);
        // Moving on with 15 bytes or less left keeps at least 16 bytes for a string's header,
        // which takes at most 9 (3, plus 2 for the run count, plus 4 for the phonetic size), so a
        // header is never split.
        if (rec.Room() <= 15) rec.Continue();
        // Each bucket's first string gets an entry holding its stream offset, then its offset from
        // the current record's start (header included), then a zero. It is taken after any
        // Continue, so it points at the string's header.
        if (i % bucket == 0) {
            Put32(ext, static_cast<std::uint32_t>(out.size()));
            Put16(ext, static_cast<std::uint32_t>(out.size() - rec.Start));
            Put16(ext, 0);
        }
        // An empty slot is written as an empty 8-bit string, so the strings after it keep their
        // indexes.
        if (sst.IsHole(i)) {
            Put16(out, 0);
            Put8(out, 0);
            rec.Len += 3;
            continue;
        }
        std::string_view text = sst.TextAt(i);
        bool wide = StringBytes(text, bytes);
        const TXc12DataSST::TBiffRich* rich = sst.BiffRich(i);
        // For 16-bit text, chars is half the byte count.
        std::size_t chars = wide ? bytes.size() / 2 : bytes.size();
        if (chars > 0xFFFF) {  // a cell text holds at most 32767 characters; cut what no reader takes
            chars = 0xFFFF;
            bytes.resize(wide ? chars * 2 : chars);
        }
        std::uint8_t flags = wide ? 1 : 0;
        std::size_t runs = 0;
        // Formatting runs are 4 bytes each, so 12 bytes of Runs give a run count of 3.
        if (rich && !rich->Runs.empty()) { flags |= 0x08; runs = rich->Runs.size() / 4; }
        if (rich && !rich->Phonetic.empty()) flags |= 0x04;
        Put16(out, static_cast<std::uint32_t>(chars));
        Put8(out, flags);
        rec.Len += 3;
        if (flags & 0x08) { Put16(out, static_cast<std::uint32_t>(runs)); rec.Len += 2; }
        if (flags & 0x04) { Put32(out, static_cast<std::uint32_t>(rich->Phonetic.size())); rec.Len += 4; }
        // Characters: a record takes what fits (an even count of bytes for 16-bit
        // characters, never half of a surrogate pair: readers decode each record's
        // part alone); the next CONTINUE repeats the flags byte before the rest.
        for (std::size_t pos = 0; pos < bytes.size();) {
            // For 16-bit text, room is rounded down to even. If the cut would land right after a
            // high surrogate and more bytes follow, it moves back 2 bytes: a room of 7 becomes 6,
            // then 4 if bytes pos + 4 and pos + 5 hold a high surrogate.
            std::size_t room = rec.Room();
            if (wide) {
                room &= ~static_cast<std::size_t>(1);
                if (room >= 2 && pos + room < bytes.size() && IsHighSurrogateAt(bytes, pos + room - 2)) room -= 2;
            }
            // No room left: a new CONTINUE starts with a byte carrying only the width bit, not the
            // run or phonetic bits.
            if (room == 0) {
                rec.Continue();
                rec.Append8(wide ? 1 : 0);
                continue;
            }
            std::size_t n = std::min(room, bytes.size() - pos);
            rec.Append(bytes.data() + pos, n);
            pos += n;
        }
        if (flags & 0x08) {
            const std::string& r = rich->Runs;
            for (std::size_t pos = 0; pos < runs * 4;) {
                // Runs are kept whole: room is rounded down to a multiple of 4. A CONTINUE that
                // carries only runs gets no flags byte.
                std::size_t room = rec.Room() & ~static_cast<std::size_t>(3);
                if (room == 0) { rec.Continue(); continue; }
                std::size_t n = std::min(room, runs * 4 - pos);
                rec.Append(r.data() + pos, n);
                pos += n;
            }
        }
        if (flags & 0x04) {
            const std::string& p = rich->Phonetic;
            for (std::size_t pos = 0; pos < p.size();) {
                // Phonetic bytes may be cut at any byte.
                if (rec.Room() == 0) { rec.Continue(); continue; }
                std::size_t n = std::min(rec.Room(), p.size() - pos);
                rec.Append(p.data() + pos, n);
                pos += n;
            }
        }
    }
    // The last SST or CONTINUE record is closed before EXTSST follows as one record: the bucket
    // size, then the collected entries.
    rec.Close();
    std::string data;
    Put16(data, bucket);
    data += ext;
    PutRecord(out, EXTSST, data);
}

std::string TXLSWriteII::WriteStream() {
    FOut.clear();
    // Room for the whole stream up front: growing by doubling would copy it and
    // hold old and new buffer at once. Pages reserved but not written cost nothing.
    std::size_t estimate = 65536 + FModel.SST.MemoryUsed() + 4 * static_cast<std::size_t>(FModel.SST.Count());
    // Per sheet: 14 bytes a cell, 20 bytes a row up to the last (a ROW record is a 4-byte header
    // plus 16 data bytes), and 1024 bytes for the rest.
    for (const auto& s : FModel.Sheets)
        estimate += 14 * s->Cells.CellCount() + 20 * static_cast<std::size_t>(std::max(0, s->Dimension.LastRow + 1)) + 1024;
    FOut.reserve(estimate);
    WriteGlobals();
    for (std::size_t i = 0; i < FModel.Sheets.size(); ++i) {
        // FBoundSheetPos[i] is where WriteGlobals left sheet i's 32-bit stream offset. It gets the
        // offset at which that sheet's records begin, which is why WriteGlobals must run first.
        Patch32(FOut, FBoundSheetPos[i], static_cast<std::uint32_t>(FOut.size()));
        WriteSheet(*FModel.Sheets[i]);
    }
    // Short streams would go to the mini stream; readers expect the workbook in
    // regular sectors.
    if (FOut.size() < 4096) FOut.resize(4096, '\0');
    return std::move(FOut);
}

// The kept globals list runs in order; the marker ids mkStyles, mkSheets, mkSST and mkNames stand
// for parts built here from the model. number counts records from 1 for the error text: a failure
// in the third record raises "Error on writing record # 3", a carriage return, then the inner
// message.
void TXLSWriteII::WriteGlobals() {
    std::size_t number = 0;
    bool namesWritten = false;
    for (const TXLSBiffRecord& r : FBiff.Globals) {
        ++number;
        try {
            switch (r.Id) {
            case mkStyles:
                WriteStyles();
                break;
            case mkSheets:
                FBoundSheetPos.clear();
                for (const auto& sheet : FModel.Sheets) {
                    std::string d;
                    // The offset field is the first 4 data bytes, right after the 4-byte record
                    // header that PutRecord writes.
                    FBoundSheetPos.push_back(FOut.size() + 4);
                    Put32(d, 0);
                    Put8(d, static_cast<std::uint8_t>(sheet->Visibility));
                    Put8(d, SheetType(*sheet));
                    std::u16string name = Utf16(sheet->Name);
                    // The name is cut to 31 UTF-16 units and always written with flag 1, as 16-bit
                    // characters.
                    if (name.size() > 31) name.resize(31);
                    Put8(d, static_cast<std::uint32_t>(name.size()));
                    Put8(d, 1);
                    PutUtf16(d, name);
                    PutRecord(FOut, BOUNDSHEET, d);
                }
                break;
            case mkSST:
                // A workbook without names of its own: the filters' names go before the strings.
                if (!namesWritten) FOut += WithFilterNames({});
                WriteSST(FOut, FModel.SST);
                break;
            case mkNames:
                // The kept name group, with its sheet indexes adjusted by FixSheetIndexes, gets
                // any filter names before it is written.
                FOut += WithFilterNames(FBiff.FixSheetIndexes(r.Data, FModel));
                namesWritten = true;
                break;
            case WINDOW1:
                // WINDOW1 is rewritten for the current number of sheets.
                PutRecord(FOut, WINDOW1, TBIFF5::FixWindow1(r.Data, static_cast<int>(FModel.Sheets.size())));
                break;
            case TABID:     // ids of a read file no longer match the sheets
            case RECALCID:  // asks for a full recalculation of the rewritten file
                break;
            default:
                // Ids from 0x8000 mark groups kept as raw bytes with their headers, so they are
                // copied unchanged; other records get a new header.
                if (r.Id >= 0x8000) FOut += r.Data;  // a kept group, as read
                else PutRecord(FOut, r.Id, r.Data);
                break;
            }
        } catch (const std::exception& e) {
            throw Exception("Error on writing record # " + std::to_string(number) + "\r" + e.what());
        }
    }
    // Without an mkSheets marker there are no offsets for WriteStream to patch, so writing stops
    // here.
    if (FBoundSheetPos.size() != FModel.Sheets.size()) throw Exception("The workbook globals have no sheet list");
}

// Kept style records are copied in order. The bold font goes right after the last FONT, added
// number formats after the last FORMAT (or after the last FONT when there is none), and added XFs
// after the last XF.
void TXLSWriteII::WriteStyles() {
    const TXc12DataStyleSheet& styles = FModel.StyleSheet;
    const auto& records = styles.BiffRecords;
    std::size_t lastFont = 0, lastFormat = 0, lastXf = 0, fonts = 0;
    const TXLSBiffRecord* firstFont = nullptr;
    std::vector<const TXLSBiffRecord*> xfs;
    // lastFont, lastFormat and lastXf hold position + 1: the test i == last runs before records[i]
    // is copied, so an insertion lands right after the matching record. The loop goes one past the
    // end so an insertion after the final record still happens.
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].Id == FONT) {
            lastFont = i + 1, ++fonts;
            if (!firstFont) firstFont = &records[i];
        }
        if (records[i].Id == FORMAT) lastFormat = i + 1;
        if (records[i].Id == XF) lastXf = i + 1, xfs.push_back(&records[i]);
    }
    bool bold = false;
    for (const auto& x : styles.AddedXfs) bold = bold || x.Bold;
    // Font index 4 does not exist in the format: the fifth font is number 5.
    const std::uint16_t boldFont = static_cast<std::uint16_t>(fonts >= 4 ? fonts + 1 : fonts);
    if (!lastFormat) lastFormat = lastFont;
    for (std::size_t i = 0; i <= records.size(); ++i) {
        if (i == lastFont && bold && firstFont && firstFont->Data.size() >= 8) {
            std::string font = firstFont->Data;  // the default font, bold
            // The weight at data offset 6 becomes 700.
            Patch16(font, 6, 700);
            font[2] = static_cast<char>(font[2] | 1);  // the old bold flag, which some readers still go by
            PutRecord(FOut, FONT, font);
        }
        if (i == lastFormat) {
            for (std::uint16_t id : styles.AddedNumFmtIds) {
                std::string d;
                Put16(d, id);
                PutUnicodeString16(d, styles.NumFmts.at(id));
                PutRecord(FOut, FORMAT, d);
            }
        }
        if (i == lastXf && !styles.AddedXfs.empty()) {
            // Needs at least 16 kept XF records, with XF 15 at least 20 bytes long.
            if (xfs.size() <= 15 || xfs[15]->Data.size() < 20) throw Exception("The workbook has no default cell format");
            for (const auto& x : styles.AddedXfs) {
                std::string xf = xfs[15]->Data;  // the default cell format, with our font and number format
                // Byte 9 holds flags for the attributes the XF sets: 0x08 is added with the bold
                // font and 0x04 with the number format.
                std::uint8_t used = static_cast<std::uint8_t>(xf[9]);
                if (x.Bold) Patch16(xf, 0, boldFont), used |= 0x08;
                if (x.NumFmtId) Patch16(xf, 2, x.NumFmtId), used |= 0x04;
                xf[9] = static_cast<char>(used);
                PutRecord(FOut, XF, xf);
            }
        }
        if (i < records.size()) PutRecord(FOut, records[i].Id, records[i].Data);
    }
}

// Only sheets the program added (no kept records) with a non-empty AutoFilter get generated filter
// names.
bool TXLSWriteII::Filtered(std::size_t sheet) const {
    const TXc12DataWorksheet& s = *FModel.Sheets[sheet];
    return s.BiffRecords.empty() && !s.Look.AutoFilter.Empty();
}

namespace {
struct TGroupRecord {
    std::uint16_t Id;
    std::string Data;
};

// Layout: options, shortcut, name length 1, formula size, a zero word, the sheet number plus 1,
// four zero bytes, the name's flags byte and its one character, then the formula. The formula is
// 11 bytes: the token 1, xti 2, and two rows and two columns of 2 each. Rows are clipped to 65535
// and columns to 255.
std::string NameOfFilter(std::uint32_t sheet, std::uint32_t xti, const TXLSDimension& f) {
    std::string name;
    Put16(name, 0x0021);  // hidden, built in
    Put8(name, 0);
    Put8(name, 1);        // one character: the built-in name's number
    Put16(name, 11);      // formula size
    Put16(name, 0);
    Put16(name, sheet + 1);  // local to its sheet
    Put32(name, 0);
    Put8(name, 0);
    Put8(name, 0x0D);     // _FilterDatabase
    Put8(name, 0x3B);     // ptgArea3d
    Put16(name, xti);
    Put16(name, static_cast<std::uint32_t>(std::min(f.FirstRow, 65535)));
    Put16(name, static_cast<std::uint32_t>(std::min(f.LastRow, 65535)));
    Put16(name, static_cast<std::uint32_t>(std::min(f.FirstCol, 255)));
    Put16(name, static_cast<std::uint32_t>(std::min(f.LastCol, 255)));
    return name;
}

// Matches what NameOfFilter writes: the 0x0020 option bit, a one-character name, 0x0D at byte 15
// and a nonzero sheet field at byte 8, which is one above the sheet index.
bool IsFilterName(const std::string& d, std::uint32_t& sheet) {
    if (d.size() < 16) return false;
    auto* p = reinterpret_cast<const std::uint8_t*>(d.data());
    if (!(U16(p) & 0x0020) || p[3] != 1 || p[15] != 0x0D || U16(p + 8) == 0) return false;
    sheet = U16(p + 8) - 1u;
    return true;
}
}  // namespace

// The group is split into records and rebuilt with the workbook's own SUPBOOK, an EXTERNSHEET, one
// reference per filtered sheet and one filter NAME per filtered sheet. If no sheet is filtered, or
// the group cannot be parsed, it comes back unchanged.
std::string TXLSWriteII::WithFilterNames(const std::string& group) const {
    std::vector<std::size_t> filtered;
    for (std::size_t i = 0; i < FModel.Sheets.size(); ++i)
        if (Filtered(i)) filtered.push_back(i);
    if (filtered.empty()) return group;
    std::vector<TGroupRecord> recs;
    for (std::size_t pos = 0; pos + 4 <= group.size();) {
        auto* p = reinterpret_cast<const std::uint8_t*>(group.data() + pos);
        std::uint16_t id = U16(p), len = U16(p + 2);
        // A record that runs past the group's end means the bytes are not a plain record list.
        if (pos + 4 + len > group.size()) return group;  // not a group this writer understands
        recs.push_back({id, group.substr(pos + 4, len)});
        pos += 4 + len;
    }
    // The workbook's own SUPBOOK (an existing one, or one added after the others), the
    // EXTERNSHEET and a reference of it to each filtered sheet.
    int books = 0, self = -1;
    std::size_t lastBook = 0, externAt = recs.size();
    for (std::size_t i = 0; i < recs.size(); ++i) {
        const TGroupRecord& r = recs[i];
        if (r.Id == SUPBOOK) {
            // A 4-byte SUPBOOK ending in 0x0401 is taken as the workbook's own. self is its
            // position among the SUPBOOKs, which references count by. lastBook moves past each
            // SUPBOOK and each EXTERNNAME that follows one.
            if (r.Data.size() == 4 && U16(reinterpret_cast<const std::uint8_t*>(r.Data.data()) + 2) == 0x0401) self = books;
            ++books;
            lastBook = i + 1;
        } else if (r.Id == EXTERNNAME && books > 0) {
            lastBook = i + 1;
        } else if (r.Id == EXTERNSHEET && externAt == recs.size()) {
            externAt = i;
        }
        // A long reference list runs on in CONTINUE records, which are not merged here.
        if (r.Id == CONTINUE && i > 0 && recs[i - 1].Id == EXTERNSHEET) return group;
    }
    const std::size_t none = recs.size();
    bool hasExtern = externAt != none;
    if (self < 0) {  // after the other books, so their numbers stay
        std::string d;
        // The new SUPBOOK holds the sheet count, then 0x0401.
        Put16(d, static_cast<std::uint32_t>(FModel.Sheets.size()));
        Put16(d, 0x0401);
        recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(lastBook), {SUPBOOK, d});
        self = books;
        // An EXTERNSHEET at or after the insertion point moves down one place.
        if (hasExtern && externAt >= lastBook) ++externAt;
        ++lastBook;
    }
    // With no EXTERNSHEET, one with a count of zero goes right after the books.
    if (!hasExtern) {
        std::string d;
        Put16(d, 0);
        recs.insert(recs.begin() + static_cast<std::ptrdiff_t>(lastBook), {EXTERNSHEET, d});
        externAt = lastBook;
    }
    // An EXTERNSHEET too short for its count field is left alone.
    if (recs[externAt].Data.size() < 2) return group;
    for (std::size_t sheet : filtered) {
        // Looked up again each time: a name added below may move the records.
        std::string& ext = recs[externAt].Data;
        const auto s = static_cast<std::uint32_t>(sheet);
        std::uint32_t count = U16(reinterpret_cast<const std::uint8_t*>(ext.data()));
        std::uint32_t xti = count;
        // Each reference is 6 bytes: book, first sheet, last sheet. With a count of 2 and entry 1
        // equal to {self, 3, 3}, sheet 3 gets xti 1. With no match, a new entry becomes xti 2 and
        // the count becomes 3.
        for (std::uint32_t k = 0; k < count && 2 + 6 * k + 6 <= ext.size(); ++k) {
            auto* x = reinterpret_cast<const std::uint8_t*>(ext.data()) + 2 + 6 * k;
            if (U16(x) == static_cast<std::uint32_t>(self) && U16(x + 2) == s && U16(x + 4) == s) xti = k;
        }
        if (xti == count) {
            Put16(ext, static_cast<std::uint32_t>(self));
            Put16(ext, s);
            Put16(ext, s);
            Patch16(ext, 0, count + 1);
        }
        // A filter name the sheet had (a replaced sheet keeps its name's place, which
        // formulas count by) takes the new range; else the name goes after the others.
        std::string name = NameOfFilter(s, xti, FModel.Sheets[sheet]->Look.AutoFilter);
        bool replaced = false;
        // Only the first filter NAME for this sheet is replaced.
        for (auto& r : recs) {
            std::uint32_t of;
            if (r.Id == NAME && IsFilterName(r.Data, of) && of == s) {
                r.Data = name;
                replaced = true;
                break;
            }
        }
        if (!replaced) recs.push_back({NAME, name});
    }
    std::string out;
    // All records, kept and added, are written again with fresh headers.
    for (const auto& r : recs) PutRecord(out, r.Id, r.Data);
    return out;
}

// A sheet with no kept records is written from DefaultSheetRecords, and only such sheets get the
// generated look. Marker ids stand for generated parts: mkColInfo for column records, mkSheetTail
// for the frozen pane and mkCells for the rows and cells.
void TXLSWriteII::WriteSheet(const TXc12DataWorksheet& sheet) {
    const bool added = sheet.BiffRecords.empty();
    const auto& records = added ? TBIFF5::DefaultSheetRecords() : sheet.BiffRecords;
    // The look of a sheet the program added: widths, a frozen header, a filter.
    const TXc12SheetLook& look = sheet.Look;
    const bool filter = added && !look.AutoFilter.Empty();
    for (const TXLSBiffRecord& r : records) {
        if (added && r.Id == mkColInfo) {
            if (filter) {
                std::string info;
                // The count of filter columns: columns 2 to 5 give 4. LastCol is clipped to 255
                // first.
                Put16(info, static_cast<std::uint32_t>(std::min(look.AutoFilter.LastCol, 255) - look.AutoFilter.FirstCol + 1));
                PutRecord(FOut, AUTOFILTERINFO, info);
            }
            for (std::size_t c = 0; c < look.ColWidths.size() && c < 256; ++c) {
                if (look.ColWidths[c] <= 0) continue;
                std::string info;
                Put16(info, static_cast<std::uint32_t>(c));
                Put16(info, static_cast<std::uint32_t>(c));
                // Widths are in 1/256 of a character and capped at 65535: a width of 10.5 gives
                // 2688. Each column uses XF 15.
                Put16(info, static_cast<std::uint32_t>(std::min(look.ColWidths[c] * 256, 65535.0)));
                Put16(info, 15);
                Put16(info, 0x0002);  // width set by the user
                Put16(info, 0);
                PutRecord(FOut, COLINFO, info);
            }
            continue;
        }
        if (added && look.FreezeTopRow && r.Id == WINDOW2 && r.Data.size() >= 2) {
            std::string w2 = r.Data;
            Patch16(w2, 0, U16(reinterpret_cast<const std::uint8_t*>(w2.data())) | 0x0008 | 0x0100);  // frozen, no split
            PutRecord(FOut, WINDOW2, w2);
            continue;
        }
        if (added && look.FreezeTopRow && r.Id == mkSheetTail) {
            std::string pane;
            for (std::uint32_t v : {0u, 1u, 1u, 0u, 2u}) Put16(pane, v);  // one row frozen, bottom-left pane active
            PutRecord(FOut, PANE, pane);
            // Two SELECTION records, for pane 3 with its cursor in row 0 and pane 2 with it in row
            // 1. Each has its cursor in column 0 and a single one-cell range there.
            for (std::uint32_t p : {3u, 2u}) {
                std::string sel;
                std::uint32_t row = p == 2 ? 1 : 0;
                Put8(sel, p);
                Put16(sel, row);
                Put16(sel, 0);
                Put16(sel, 0);
                Put16(sel, 1);
                Put16(sel, row);
                Put16(sel, row);
                Put8(sel, 0);
                Put8(sel, 0);
                PutRecord(FOut, SELECTION, sel);
            }
            continue;
        }
        switch (r.Id) {
        case DIMENSIONS: {
            const TXLSDimension& d = sheet.Dimension;
            std::string data;
            // An empty dimension gives 14 zero bytes. Otherwise the last row and column are
            // written one past the end and clipped to the .xls limits: cells A1:C10 give rows 0 to
            // 10 and columns 0 to 3.
            if (d.Empty()) {
                data.assign(14, '\0');
            } else {
                Put32(data, static_cast<std::uint32_t>(std::min<std::int32_t>(d.FirstRow, 65535)));
                Put32(data, static_cast<std::uint32_t>(std::min<std::int32_t>(d.LastRow, 65535)) + 1);
                Put16(data, static_cast<std::uint32_t>(std::min<std::int32_t>(d.FirstCol, 255)));
                Put16(data, static_cast<std::uint32_t>(std::min<std::int32_t>(d.LastCol, 255)) + 1);
                Put16(data, 0);
            }
            PutRecord(FOut, DIMENSIONS, data);
            break;
        }
        case INDEX:
        case DBCELL:
            break;  // positions of the old file; readers do without them
        case mkCells:
            // The cells go at the marker's place, and the marker's own kept bytes follow them
            // unchanged.
            WriteCells(sheet);
            FOut += r.Data;
            break;
        default:
            if (r.Id >= 0x8000) FOut += r.Data;
            else PutRecord(FOut, r.Id, r.Data);
            break;
        }
    }
}

// The ROW records of the sheet, all before its cells: the rows' heights, formats and flags.
void TXLSWriteII::WriteRowRecords(const TXc12DataWorksheet& sheet) {
    const TXLSCellMMU& cells = sheet.Cells;
    // One value for every ROW record, taken from the dimension: the last column plus 1, clipped to
    // 255 first, or 0 for an empty sheet.
    const std::uint32_t lastColPlus1 =
        sheet.Dimension.Empty() ? 0 : static_cast<std::uint32_t>(std::min<std::int32_t>(sheet.Dimension.LastCol, 255)) + 1;
    TXLSCellMMU::TRowIterator rows(cells);
    TXLSCellMMU::TRowView v;
    while (rows.Next(v)) {
        // Rows from 65536 lie beyond .xls; the loop stops at the first one.
        if (v.Row >= 65536) break;
        const TXLSRowRecord& rec = v.Rec;
        // 0x100 is set in every ROW record; the outline level takes the low 3 bits.
        std::uint32_t flags = 0x100 | (rec.OutlineLevel & 7);
        if (rec.Flags & rfCollapsed) flags |= 0x10;
        if (rec.Flags & rfHidden) flags |= 0x20;
        if (rec.Flags & rfCustomHeight) flags |= 0x40;
        if (rec.Flags & rfCustomFormat) flags |= 0x80;
        // The row's XF fills the low 12 bits, and the three flag bits sit above it.
        std::uint32_t high = XfOf(rec.Style) & 0x0FFF;
        if (rec.Flags & rfThickTop) high |= 0x1000;
        if (rec.Flags & rfThickBottom) high |= 0x2000;
        if (rec.Flags & rfPhonetic) high |= 0x4000;
        Put16(FOut, ROW);
        Put16(FOut, 16);
        Put16(FOut, v.Row);
        Put16(FOut, 0);
        Put16(FOut, lastColPlus1);
        // A row with no height of its own is written as 255.
        Put16(FOut, rec.Height == XLS_ROW_NO_HEIGHT ? 255 : rec.Height);
        Put16(FOut, 0);
        Put16(FOut, 0);
        Put16(FOut, flags);
        Put16(FOut, high);
    }
}

// ROW records come first, then the cells row by row. Numbers that RkEncode accepts collect into RK
// runs and blanks into blank runs; any other cell flushes both. Both runs are flushed at each
// row's end, so no run spans two rows.
void TXLSWriteII::WriteCells(const TXc12DataWorksheet& sheet) {
    const TXLSCellMMU& cells = sheet.Cells;
    WriteRowRecords(sheet);
    TRun rk, blank;
    TXLSCellMMU::TRowIterator rows(cells);
    TXLSCellMMU::TRowView v;
    std::string sbuf;
    unsigned sincePulse = 0;
    while (rows.Next(v)) {
        WorkPulseEvery4k(sincePulse);
        if (v.Row >= 65536) break;
        const std::uint32_t row = v.Row;
        TXLSCellMMU::TCellCursor cur(v.Begin, v.End);
        TXLSCell c;
        while (cur.Next(c)) {
            // Columns from 256 lie beyond .xls; the rest of the row is skipped.
            if (c.Col >= 256) break;
            const std::uint16_t xf = XfOf(c.Style);
            if (c.Type == TXLSCellType::Number) {
                FlushBlank(FOut, blank);
                std::uint32_t r;
                // An encodable number that does not extend the open run flushes it and is written
                // as NUMBER rather than starting a new run. RK values in columns 2 and 5 of one
                // row give an RK, then a NUMBER.
                if (RkEncode(c.Number, r) && (!rk.Count || rk.Extends(row, c.Col))) {
                    AddToRun(rk, row, c.Col, xf, r, "RK Cache overflow");
                    continue;
                }
                FlushRk(FOut, rk);
                Put16(FOut, NUMBER);
                Put16(FOut, 14);
                Put16(FOut, row);
                Put16(FOut, c.Col);
                Put16(FOut, xf);
                PutF64(FOut, c.Number);
                continue;
            }
            FlushRk(FOut, rk);
            if (c.Type == TXLSCellType::Blank) {
                // A blank after a gap closes the current run and starts a new one.
                if (blank.Count && !blank.Extends(row, c.Col)) FlushBlank(FOut, blank);
                AddToRun(blank, row, c.Col, xf, 0, "Mulblank Cache overflow");
                continue;
            }
            FlushBlank(FOut, blank);
            switch (c.Type) {
            case TXLSCellType::String:
                Put16(FOut, LABELSST);
                Put16(FOut, 10);
                Put16(FOut, row);
                Put16(FOut, c.Col);
                Put16(FOut, xf);
                Put32(FOut, c.SST);
                break;
            case TXLSCellType::Boolean:
            case TXLSCellType::Error: {
                static const std::uint8_t kErrorCodes[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A, 0x2B};
                Put16(FOut, BOOLERR);
                Put16(FOut, 8);
                Put16(FOut, row);
                Put16(FOut, c.Col);
                Put16(FOut, xf);
                bool isError = c.Type == TXLSCellType::Error;
                // For an error, the low 3 bits of Value pick the byte from kErrorCodes; a boolean
                // writes 1 or 0. The last byte is 1 only for errors.
                Put8(FOut, isError ? kErrorCodes[c.Value & 7] : (c.Value ? 1 : 0));
                Put8(FOut, isError ? 1 : 0);
                break;
            }
            case TXLSCellType::Formula: {
                const TXLSFormula* f = cells.Formula(c.Col, row);
                // A formula whose stored record is shorter than 10 bytes is skipped. Otherwise its
                // bytes are copied whole, and the words after the 4-byte header are patched to
                // this cell's row, column and XF.
                if (!f || f->Biff.size() < 10) break;
                std::size_t at = FOut.size();
                FOut += f->Biff;
                Patch16(FOut, at + 4, row);
                Patch16(FOut, at + 6, c.Col);
                Patch16(FOut, at + 8, xf);
                break;
            }
            default:
                break;
            }
        }
        FlushRk(FOut, rk);
        FlushBlank(FOut, blank);
    }
}
