/*
 * Reads the contents of single BIFF records: raw bytes for keeping, Latin-1 or UTF-16LE text as
 * UTF-8, BIFF8 length-prefixed strings, kept-record groups by id, and cell records sent to a
 * TCellSink. Every offset is checked against the record's length before it is read, and a failed
 * check throws through Bad, so a malformed record ends the read.
 */
#include "workbook/XLSReadIIRecords.h"

namespace xlsread {

// Header and data together, so records appended into one group entry keep their own boundaries: id
// and length in two bytes each via Put16, then Len data bytes.
std::string Raw(const TRec& r) {
    std::string s;
    Put16(s, r.Id);
    Put16(s, r.Len);
    s.append(reinterpret_cast<const char*>(r.P), r.Len);
    return s;
}

std::string CharsToUtf8(const std::uint8_t* p, std::size_t count, bool wide) {
    if (!wide) {
        std::string out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t c = p[i];
            // Each byte is a Latin-1 code point; from 0x80 on it takes two UTF-8 bytes, so 0xE9
            // gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
            if (c < 0x80) out.push_back(static_cast<char>(c));
            else { out.push_back(static_cast<char>(0xC0 | (c >> 6))); out.push_back(static_cast<char>(0x80 | (c & 0x3F))); }
        }
        return out;
    }
    // The caller must already have checked that 2 * count bytes are there; each unit is read with
    // U16.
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
    // Flag bit 0 means two-byte characters, bit 3 a 16-bit count of formatting runs, and bit 2 a
    // 32-bit length of extended data.
    bool wide = flags & 1;
    std::size_t runs = 0, ext = 0;
    if (flags & 0x08) { if (off + 2 > r.Len) Bad("string past the end of its record"); runs = U16(r.P + off); off += 2; }
    if (flags & 0x04) { if (off + 4 > r.Len) Bad("string past the end of its record"); ext = U32(r.P + off); off += 4; }
    std::size_t bytes = cch * (wide ? 2 : 1);
    // Compared as r.Len - off so the sum cannot overflow; for example cch 5 with wide set needs 10
    // bytes left.
    if (bytes > r.Len - off) Bad("string past the end of its record");
    std::string text = CharsToUtf8(r.P + off, cch, wide);
    off += bytes;
    std::size_t tail = runs * 4 + ext;
    // Runs (4 bytes each) and extended data are skipped unread; when they reach past the record,
    // off is clamped to r.Len.
    off = tail > r.Len - off ? r.Len : off + tail;
    return text;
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

std::uint32_t Need(const TRec& r, std::size_t n) {
    if (r.Len < n) Bad("record " + std::to_string(r.Id) + " too short at " + std::to_string(r.Pos));
    return 0;
}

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
        // Row and first column take 4 bytes, each cell 6 (format and RK value), and a final 2-byte
        // column is not read: a 24-byte record gives n = 3 cells at first, first+1 and first+2.
        // Any other remainder, or a run past the last column, is refused.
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
            // BIFF5 text is a 16-bit count at 6 and 8-bit characters from 8; Need(r, 8) keeps
            // r.Len - 8 from wrapping.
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
        // Two bytes (the format) per cell, so a 12-byte record holds 3 blanks.
        std::size_t n = (r.Len - 6) / 2;
        if (r.Len != 6 + 2 * n || first + n > XLS97_MAX_COLS) Bad("MULBLANK of a wrong size");
        for (std::size_t i = 0; i < n; ++i)
            sink.Simple(row, first + static_cast<std::uint32_t>(i), U16(r.P + 4 + 2 * i), TXLSCellType::Blank, 0);
        return true;
    }
    case BOOLERR:
        Need(r, 8);
        // A nonzero byte 7 makes byte 6 an error code; otherwise byte 6 is a boolean, stored as 1
        // or 0.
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
    // The eight result bytes follow row, column and format, and ReadFormula has checked for 20
    // bytes; unless their last two are 0xFFFF they are a double, else byte 0 is the type and byte
    // 2 the value.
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

}  // namespace xlsread
