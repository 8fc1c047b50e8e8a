/*
 * Reads one BIFF8 sheet substream from its BOF to the matching EOF. ReadSheet8 walks the records:
 * in a worksheet, cells, rows, formulas, dimensions and column formats go into the model, and the
 * other records are kept in sheet.BiffRecords through a TKeptSequence, with mkCells marking where
 * the cell records stood. Embedded substreams and sheets of other kinds are kept record for
 * record.
 */
#include "workbook/XLSReadIIRecords.h"

#include "platform/WorkPulse.h"

namespace xlsread {

namespace {

TXLSDimension DimensionOf(const TRec& r) {
    Need(r, 14);
    // Rows are 32-bit and columns 16-bit, each range's second value one past its last: rows 0 to
    // 10 and columns 0 to 3 become rows 0..9 and columns 0..2.
    std::uint32_t r1 = U32(r.P), r2 = U32(r.P + 4), c1 = U16(r.P + 8), c2 = U16(r.P + 10);
    TXLSDimension d;
    // An empty range, such as that of a sheet without cells, or one beyond the sheet leaves d
    // default-constructed.
    if (r2 > r1 && c2 > c1 && r2 <= XLS97_MAX_ROWS && c2 <= XLS97_MAX_COLS)
        d = {static_cast<std::int32_t>(r1), static_cast<std::int32_t>(r2 - 1), static_cast<std::int32_t>(c1), static_cast<std::int32_t>(c2 - 1)};
    return d;
}

void ReadRowRecord(const TRec& r, TXc12DataWorksheet& sheet) {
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
    // The low 12 bits of the last word are the cell format, shifted by one as elsewhere here:
    // format 15 becomes style 16.
    rec.Style = static_cast<std::uint16_t>((high & 0x0FFF) + 1);
    sheet.Cells.SetRowRecord(row, rec);
}

// A FORMULA record with the records that belong to it, which follow it directly.
void ReadFormula(const TRec& r, TRecReader& in, TXc12DataWorksheet& sheet, TXc12DataSST& sst) {
    Need(r, 20);
    std::uint32_t row = U16(r.P), col = U16(r.P + 2);
    TXLSFormula f;
    FormulaResult(r, f);
    f.Biff = Raw(r);
    while (!in.AtEnd()) {
        std::uint16_t next = in.PeekId();
        // Only records belonging to this formula are taken, so they are kept with it in f.Biff and
        // written back together; the first other record ends the loop.
        if (next != SHRFMLA && next != ARRAY && next != TABLE && next != STRING && next != CONTINUE) break;
        TRec x = in.Next();
        f.Biff += Raw(x);
        // Cached text is read only when the result is text and the STRING record can hold a count
        // and flags.
        if (x.Id == STRING && f.ResultType == TXLSCellType::String && x.Len >= 3) {
            std::size_t off = 0;
            f.Text = ReadXLString(x, off, false);
        }
    }
    if (col >= XLS97_MAX_COLS || row >= XLS97_MAX_ROWS) Bad("cell outside the sheet");
    TXLSCell old;
    // A string cell replaced here would otherwise leave its shared string's reference counted.
    if (sheet.Cells.Get(col, row, old) && old.Type == TXLSCellType::String) {
        sheet.Cells.Remove(col, row);
        sst.Release(old.SST);
    }
    sheet.Cells.SetFormula(col, row, f, static_cast<std::uint16_t>(U16(r.P + 4) + 1));
}

// A column range's own cell format (15, the default, is not kept).
void ReadColInfo(const TRec& r, TXc12DataWorksheet& sheet) {
    if (r.Len < 10) return;
    std::uint32_t first = U16(r.P), last = U16(r.P + 2);
    std::uint16_t xf = U16(r.P + 6);
    if (first <= last && last < 256 && xf != 15)
        sheet.ColumnStyles.push_back({first, last, static_cast<std::uint16_t>(xf + 1)});
}

// One record of a worksheet's own stream (not of an embedded chart): into the model, or kept.
void ReadWorksheetRecord(const TRec& r, TRecReader& in, TXc12DataWorksheet& sheet, TXc12DataSST& sst,
                         TKeptSequence& seq, TCellSink& sink) {
    switch (r.Id) {
    // Not kept; Drop ends any open group so a later member of it is kept as its own record.
    case INDEX:
    case DBCELL:
        seq.Drop();
        return;
    case DIMENSIONS:
        sheet.Dimension = DimensionOf(r);
        // Kept as an empty entry marking its place; the values live in sheet.Dimension.
        sheet.BiffRecords.push_back({DIMENSIONS, {}});
        seq.Drop();
        return;
    case ROW:
        ReadRowRecord(r, sheet);
        seq.Marker(mkCells);
        return;
    case FORMULA:
        ReadFormula(r, in, sheet, sst);
        seq.Marker(mkCells);
        return;
    case COLINFO:
        ReadColInfo(r, sheet);
        // break, not return: the record is also kept, in the mkColInfo group.
        break;
    default:
        if (ReadCell(r, sink, true)) {
            seq.Marker(mkCells);
            return;
        }
        break;
    }
    seq.Add(r);
}

}  // namespace

void ReadSheet8(TRecReader& in, TXc12DataWorksheet& sheet, TXc12DataSST& sst) {
    TRec bof = in.Next();
    if (bof.Id != BOF || bof.Len < 4) Bad("sheet does not start with BOF");
    TKeptSequence seq(sheet.BiffRecords, {mkPageBreaks, mkHeaderFooter, mkMargins, mkColInfo, mkSheetTail});
    sheet.BiffRecords.push_back({BOF, std::string(reinterpret_cast<const char*>(bof.P), bof.Len)});
    // The second BOF word is the substream type; only type 0x0010 is read into the model, any
    // other is kept record for record.
    const bool worksheet = U16(bof.P + 2) == 0x0010;
    TCellSink sink(sheet, sst, true);
    int depth = 0;  // embedded chart substreams (BOF ... EOF inside the sheet)
    unsigned sincePulse = 0;
    for (;;) {
        WorkPulseEvery4k(sincePulse);
        TRec r = in.Next();
        // A nested BOF opens an embedded substream; its records through the matching EOF are kept
        // plain, outside any group.
        if (r.Id == BOF) ++depth;
        if (depth > 0) {
            if (r.Id == EOF_) --depth;
            seq.Drop();
            seq.Add(r);
            continue;
        }
        // Only an EOF at depth 0 ends the sheet; if the stream ends first, in.Next throws.
        if (r.Id == EOF_) {
            seq.Add(r);
            break;
        }
        if (!worksheet)
            seq.Add(r);
        else
            ReadWorksheetRecord(r, in, sheet, sst, seq, sink);
    }
    if (!std::any_of(sheet.BiffRecords.begin(), sheet.BiffRecords.end(), [](const TXLSBiffRecord& x) { return x.Id == mkCells; }) && worksheet) {
        // A sheet without cells gets its cell table before WINDOW2 (or before EOF).
        auto at = std::find_if(sheet.BiffRecords.begin(), sheet.BiffRecords.end(),
                               [](const TXLSBiffRecord& x) { return x.Id == WINDOW2 || x.Id == EOF_; });
        // With neither record present find_if returns the end, so the marker goes last.
        sheet.BiffRecords.insert(at, {mkCells, {}});
    }
}

}  // namespace xlsread
