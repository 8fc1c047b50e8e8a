#pragma once
// XLSCellMMU is the cell store of one sheet: cells addressed by zero-based column and
// row, kept compact so that a sheet of a million rows fits in little memory.
//
// Layout: rows are grouped in blocks of 64. A block holds the row records of
// its rows and one byte buffer with the cells of its rows one row after the
// other, each row's cells in ascending column order. A cell is a type byte, an
// optional 16-bit column (absent when the column follows the previous cell's),
// an optional 16-bit style index and the smallest encoding of its value:
// 8/16/32-bit integers, 32-bit integers scaled by 100 or 10000, 64-bit floats,
// 16/32-bit shared-string indexes. Filling rows in order appends at the end of
// the last block; other writes re-encode the one row they touch.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "workbook/XLSTypes.h"

// A decoded cell.
struct TXLSCell {
    std::uint32_t Col = 0;
    TXLSCellType Type = TXLSCellType::Blank;
    std::uint16_t Style = 0;
    double Number = 0;           // Number
    std::uint32_t SST = 0;       // String: shared-string slot
    std::uint8_t Value = 0;      // Boolean: 0/1; Error: TXLSCellError
};

// A formula cell's formula and cached result (formula cells come only from read
// files; the model keeps them for writing back).
struct TXLSFormula {
    std::string Formula;       // text of the f element
    std::string FormulaAttrs;  // raw attributes of the f element (t, ref, si, ...), may be empty
    TXLSCellType ResultType = TXLSCellType::Number;  // Number, String, Boolean or Error
    double Number = 0;
    std::string Text;          // String result
    std::uint8_t Value = 0;    // Boolean / Error result
    // From an .xls file: the FORMULA record's data and the records that belong
    // to it (SHRFMLA, ARRAY, TABLE, STRING), as id + length + data, written back
    // unchanged apart from the cell's place and format.
    std::string Biff;
};

// What a read cell carried beside its value, kept aside for writing it back
// (rare): the cell and value metadata indexes (cm, vm: dynamic arrays, rich
// values) and, for a date cell (t="d"), its ISO 8601 text as read. Any write
// to the cell drops it (a new value is not described by the old metadata).
struct TXLSCellMeta {
    std::uint32_t Cm = 0;
    std::uint32_t Vm = 0;
    std::string DateText;
};

// Rounds a number the way the store keeps it: to 12 decimals, halves to even,
// except values whose integer part is 0 and which are below 1e-8 (zero, all of
// (-1, 0] and tiny positive values), which stay unchanged. Inline: every number
// cell passes here.
inline double XLSRoundNumber(double value) {
    if (!std::isfinite(value)) return value;
    double ip = std::trunc(value);
    if (ip == 0 && value < 1e-8) return value;
    double fp = value - ip;  // exact
    if (fp == 0) return value;
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return ip + std::nearbyint(fp * 1e12) / 1e12;
}

class TXLSCellMMU {
public:
    static constexpr std::uint32_t kRowsPerBlock = 64;

    TXLSCellMMU();
    ~TXLSCellMMU();
    TXLSCellMMU(const TXLSCellMMU&) = delete;
    TXLSCellMMU& operator=(const TXLSCellMMU&) = delete;

    // Stores a cell (a number is rounded and encoded here). An existing cell at
    // the place is replaced; when the new cell's style is 0 it keeps the old
    // style. When old is given it receives the replaced cell and the result is
    // true when there was one (so the caller can release a shared string).
    bool Set(std::uint32_t col, std::uint32_t row, const TXLSCell& cell, TXLSCell* old = nullptr);
    // Stores count cells of row (their Col set, ascending) in one go when they all lie right
    // of the row's cells and the row is the last of its block with cells, as filling in
    // order gives; otherwise stores nothing and returns false (Set them one by one).
    bool AppendRow(std::uint32_t row, const TXLSCell* cells, std::size_t count);
    // Finds a cell; false when the place is empty.
    bool Get(std::uint32_t col, std::uint32_t row, TXLSCell& cell) const;
    // Removes a cell; returns it in old.
    bool Remove(std::uint32_t col, std::uint32_t row, TXLSCell* old = nullptr);

    // Row records. A row's record exists once a cell was put in it (the default
    // record) or a reader set one.
    TXLSRowRecord RowRecord(std::uint32_t row) const {
        const TBlock* b = BlockFor(row);
        return b ? b->Recs[row % kRowsPerBlock] : TXLSRowRecord{};
    }
    void SetRowRecord(std::uint32_t row, const TXLSRowRecord& rec);

    // Formula side table (cells of type Formula).
    const TXLSFormula* Formula(std::uint32_t col, std::uint32_t row) const;
    void SetFormula(std::uint32_t col, std::uint32_t row, const TXLSFormula& formula, std::uint16_t style = 0);

    // Metadata of read cells (see TXLSCellMeta); set after the cell.
    const TXLSCellMeta* Meta(std::uint32_t col, std::uint32_t row) const;
    void SetMeta(std::uint32_t col, std::uint32_t row, TXLSCellMeta meta);
    bool HasMeta() const { return !FMeta.empty(); }

    // Dimension of the cells that hold a value (blank cells do not count).
    TXLSDimension CalcDimension() const;
    bool HasCells() const { return FCellCount > 0; }
    bool HasFormulas() const { return !FFormulas.empty(); }
    std::uint64_t CellCount() const { return FCellCount; }
    void Clear();
    // Exchanges the whole content with other (rows handed on whole).
    void Swap(TXLSCellMMU& other) noexcept;
    // Empties the store for the rows that fill it next and keeps the memory of its blocks
    // for them (a piece of a sheet written while it fills, handed back once written): the
    // rows then go to memory that is touched already, and blocks keep their slack.
    void Recycle();
    std::size_t MemoryUsed() const;

    // Walking rows in ascending order for the writers: a row is visited when it
    // has cells or a record. Cells are decoded with TCellCursor.
    struct TRowView {
        std::uint32_t Row;
        TXLSRowRecord Rec;
        const std::uint8_t* Begin;
        const std::uint8_t* End;
    };
    class TRowIterator {
    public:
        explicit TRowIterator(const TXLSCellMMU& store) : FStore(store) {}
        bool Next(TRowView& view);
    private:
        const TXLSCellMMU& FStore;
        std::uint32_t FBlock = 0;
        std::uint32_t FIndex = 0;
    };
    class TCellCursor {
    public:
        TCellCursor(const std::uint8_t* begin, const std::uint8_t* end) : FPos(begin), FEnd(end) {}
        bool Next(TXLSCell& cell);
        // Raw number encoding of the last Next (for fast number text).
        std::uint8_t LastEncoding() const { return FLastEnc; }
        std::int64_t LastInt() const { return FLastInt; }
    private:
        const std::uint8_t* FPos;
        const std::uint8_t* FEnd;
        std::int32_t FCol = -1;
        std::uint8_t FLastEnc = 0;
        std::int64_t FLastInt = 0;
    };

    // Encodings of the type byte (low 4 bits).
    enum : std::uint8_t {
        encBlank = 0, encInt8, encInt16, encInt32, encScaled100, encScaled10000, encFloat,
        encSST16, encSST32, encBool, encError, encFormula,
        encHasStyle = 0x10, encHasCol = 0x20,
    };

private:
    // The cells of a block: a plain growable buffer, so that a cell is encoded straight
    // into its place at the end.
    class TBytes {
    public:
        TBytes() = default;
        ~TBytes() { std::free(FData); }
        TBytes(const TBytes&) = delete;
        TBytes& operator=(const TBytes&) = delete;
        std::uint8_t* data() { return FData; }
        const std::uint8_t* data() const { return FData; }
        std::size_t size() const { return FSize; }
        std::size_t capacity() const { return FCap; }
        bool empty() const { return FSize == 0; }
        void clear() { FSize = 0; }
        // Room for at least n more bytes at the end; returns where they go.
        std::uint8_t* Room(std::size_t n) {
            if (FCap - FSize < n) Grow(FSize + n);
            return FData + FSize;
        }
        void Added(std::size_t n) { FSize += n; }
        // n bytes (of any value) more at pos, or n fewer from pos on.
        void Insert(std::size_t pos, std::size_t n);
        void Erase(std::size_t pos, std::size_t n);
        void ShrinkToFit();
    private:
        void Grow(std::size_t need);
        std::uint8_t* FData = nullptr;
        std::size_t FSize = 0;
        std::size_t FCap = 0;
    };
    struct TBlock {
        // Rows Used and above hold no cells; row i < Used starts at Offs[i] and
        // ends where the next row starts (the last one at Data.size()).
        std::uint32_t Offs[kRowsPerBlock] = {};
        std::uint32_t Used = 0;
        TXLSRowRecord Recs[kRowsPerBlock];
        TBytes Data;
        std::uint32_t Begin(std::uint32_t i) const { return i < Used ? Offs[i] : static_cast<std::uint32_t>(Data.size()); }
        std::uint32_t End(std::uint32_t i) const { return i + 1 < Used ? Offs[i + 1] : static_cast<std::uint32_t>(Data.size()); }
    };
    // Asked for every cell: the block that exists is found inline.
    TBlock* BlockFor(std::uint32_t row, bool create) {
        std::uint32_t b = row / kRowsPerBlock;
        if (b < FBlocks.size() && FBlocks[b]) return FBlocks[b].get();
        return create ? NewBlock(b) : nullptr;
    }
    const TBlock* BlockFor(std::uint32_t row) const {
        std::uint32_t b = row / kRowsPerBlock;
        return b < FBlocks.size() ? FBlocks[b].get() : nullptr;
    }
    TBlock* NewBlock(std::uint32_t b);
    // The cell's bytes at out (room for 13); col stands for cell.Col.
    static std::size_t Encode(const TXLSCell& cell, std::uint32_t col, std::int32_t prevCol, std::uint8_t* out);
    void ReplaceRow(TBlock& block, std::uint32_t index, const std::vector<TXLSCell>& cells);
    static void DecodeRow(const TBlock& block, std::uint32_t index, std::vector<TXLSCell>& cells);
    static std::uint64_t Key(std::uint32_t col, std::uint32_t row) { return (static_cast<std::uint64_t>(row) << 16) | col; }

    std::vector<std::unique_ptr<TBlock>> FBlocks;
    // Emptied blocks of a recycled store, taken before new ones are made.
    std::vector<std::unique_ptr<TBlock>> FSpare;
    bool FKeepSlack = false;
    std::uint64_t FCellCount = 0;
    // Last column of the row that was appended to last: lets in-order filling
    // append without scanning the row.
    std::int64_t FAppendRow = -1;
    std::int32_t FAppendCol = -1;
    std::unordered_map<std::uint64_t, TXLSFormula> FFormulas;
    std::unordered_map<std::uint64_t, TXLSCellMeta> FMeta;
};

namespace xlscell {
inline std::uint16_t Get16At(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t Get32At(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
}  // namespace xlscell

// Inline: the row writers decode every cell of a sheet through it.
inline bool TXLSCellMMU::TCellCursor::Next(TXLSCell& cell) {
    if (FPos >= FEnd) return false;
    std::uint8_t type = *FPos++;
    if (type & encHasCol) {
        FCol = xlscell::Get16At(FPos);
        FPos += 2;
    } else {
        ++FCol;
    }
    cell.Col = static_cast<std::uint32_t>(FCol);
    if (type & encHasStyle) {
        cell.Style = xlscell::Get16At(FPos);
        FPos += 2;
    } else {
        cell.Style = 0;
    }
    FLastEnc = type & 0x0F;
    switch (FLastEnc) {
    case encBlank:
        cell.Type = TXLSCellType::Blank;
        break;
    case encInt8:
        cell.Type = TXLSCellType::Number;
        FLastInt = static_cast<std::int8_t>(*FPos++);
        cell.Number = static_cast<double>(FLastInt);
        break;
    case encInt16:
        cell.Type = TXLSCellType::Number;
        FLastInt = static_cast<std::int16_t>(xlscell::Get16At(FPos));
        FPos += 2;
        cell.Number = static_cast<double>(FLastInt);
        break;
    case encInt32:
        cell.Type = TXLSCellType::Number;
        FLastInt = static_cast<std::int32_t>(xlscell::Get32At(FPos));
        FPos += 4;
        cell.Number = static_cast<double>(FLastInt);
        break;
    case encScaled100:
        cell.Type = TXLSCellType::Number;
        FLastInt = static_cast<std::int32_t>(xlscell::Get32At(FPos));
        FPos += 4;
        cell.Number = static_cast<double>(FLastInt) / 100;
        break;
    case encScaled10000:
        cell.Type = TXLSCellType::Number;
        FLastInt = static_cast<std::int32_t>(xlscell::Get32At(FPos));
        FPos += 4;
        cell.Number = static_cast<double>(FLastInt) / 10000;
        break;
    case encFloat:
        cell.Type = TXLSCellType::Number;
        std::memcpy(&cell.Number, FPos, 8);
        FPos += 8;
        break;
    case encSST16:
        cell.Type = TXLSCellType::String;
        cell.SST = xlscell::Get16At(FPos);
        FPos += 2;
        break;
    case encSST32:
        cell.Type = TXLSCellType::String;
        cell.SST = xlscell::Get32At(FPos);
        FPos += 4;
        break;
    case encBool:
        cell.Type = TXLSCellType::Boolean;
        cell.Value = *FPos++;
        break;
    case encError:
        cell.Type = TXLSCellType::Error;
        cell.Value = *FPos++;
        break;
    default:
        cell.Type = TXLSCellType::Formula;
        break;
    }
    return true;
}
