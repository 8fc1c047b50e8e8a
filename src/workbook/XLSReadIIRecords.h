#pragma once
// The record layer the .xls reader shares between the workbook's globals
// (XLSReadII.cpp) and its sheets (XLSReadIISheet.cpp): a checked walk over the
// records of a stream, strings of records, the grouping of kept records, and the
// cell records into the model.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "workbook/BIFF5.h"
#include "workbook/BIFFRecords.h"
#include "workbook/Xc12Manager.h"

namespace xlsread {

using namespace biff;

[[noreturn]] inline void Bad(const std::string& what) { throw Exception("Bad record in file: " + what); }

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

std::string Raw(const TRec& r);

// Latin-1 or UTF-16LE characters to UTF-8.
std::string CharsToUtf8(const std::uint8_t* p, std::size_t count, bool wide);
// An XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count) at off.
std::string ReadXLString(const TRec& r, std::size_t& off, bool shortCount);
// Whether record id belongs to the group of marker.
bool InGroup(std::uint16_t marker, std::uint16_t id);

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

TXLSCellError ErrorOfCode(std::uint8_t code);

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

// Refuses a record shorter than n bytes.
std::uint32_t Need(const TRec& r, std::size_t n);
// One cell record of either BIFF version (the layouts of these records are the
// same in BIFF5 and BIFF8, LABEL's string aside). False: not a cell record.
bool ReadCell(const TRec& r, TCellSink& sink, bool biff8);
// The cached result of a FORMULA record.
void FormulaResult(const TRec& r, TXLSFormula& f);
// A BIFF8 sheet substream, from its BOF to its EOF, into sheet.
void ReadSheet8(TRecReader& in, TXc12DataWorksheet& sheet, TXc12DataSST& sst);

}  // namespace xlsread
