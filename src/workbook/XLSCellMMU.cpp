// The cell store of one sheet: blocks of rows, cells packed into byte buffers.
#include "workbook/XLSCellMMU.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Put16 and Put32 copy through memcpy, so values may sit at any byte offset in a row's buffer;
// they use host byte order, the same as Get16At and Get32At in the header.
inline void Put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline void Put32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// A type byte, a 16-bit column, a 16-bit style and the widest value (an 8-byte double) come to 13
// bytes, the room every Encode call is given.
constexpr std::size_t kMaxCellBytes = 1 + 2 + 2 + 8;

}  // namespace

// The capacity at least doubles, to no less than 256 bytes, so appending cells one at a time costs
// amortized constant time; when realloc fails, the old buffer is kept and bad_alloc is thrown.
void TXLSCellMMU::TBytes::Grow(std::size_t need) {
    std::size_t cap = std::max<std::size_t>({need, FCap * 2, 256});
    auto* p = static_cast<std::uint8_t*>(std::realloc(FData, cap));
    if (!p) throw std::bad_alloc();
    FData = p;
    FCap = cap;
}

// Opens n uninitialized bytes at pos by moving the tail up. Room may reallocate, so pointers into
// the buffer taken before this call are stale afterwards.
void TXLSCellMMU::TBytes::Insert(std::size_t pos, std::size_t n) {
    Room(n);
    std::memmove(FData + pos + n, FData + pos, FSize - pos);
    FSize += n;
}

// Needs pos + n <= size; the capacity stays as it is.
void TXLSCellMMU::TBytes::Erase(std::size_t pos, std::size_t n) {
    std::memmove(FData + pos, FData + pos + n, FSize - pos - n);
    FSize -= n;
}

// An empty buffer is freed and data() becomes null. When realloc fails, the larger buffer simply
// stays in use.
void TXLSCellMMU::TBytes::ShrinkToFit() {
    if (FCap == FSize) return;
    if (FSize == 0) {
        std::free(FData);
        FData = nullptr;
        FCap = 0;
        return;
    }
    if (auto* p = static_cast<std::uint8_t*>(std::realloc(FData, FSize))) {
        FData = p;
        FCap = FSize;
    }
}

TXLSCellMMU::TXLSCellMMU() = default;
TXLSCellMMU::~TXLSCellMMU() = default;

// out[0] is reserved and the type byte is built up as fields are written after it. The column is
// written only when it does not follow prevCol: with prevCol -1, column 0 needs no column bytes,
// but column 5 after column 3 does. The comparison is done in 64 bits so that prevCol + 1 cannot
// overflow.
std::size_t TXLSCellMMU::Encode(const TXLSCell& cell, std::uint32_t col, std::int32_t prevCol, std::uint8_t* out) {
    std::uint8_t* p = out + 1;
    std::uint8_t type = 0;
    if (static_cast<std::int64_t>(col) != static_cast<std::int64_t>(prevCol) + 1) {
        type |= encHasCol;
        Put16(p, static_cast<std::uint16_t>(col));
        p += 2;
    }
    // Style 0 costs no bytes; it decodes back as 0.
    if (cell.Style) {
        type |= encHasStyle;
        Put16(p, cell.Style);
        p += 2;
    }
    switch (cell.Type) {
    case TXLSCellType::Blank:
        type |= encBlank;
        break;
    case TXLSCellType::Number: {
        // The smallest encoding that gives the same double back; -0 becomes 0.
        double v = cell.Number;
        // Example: 300 takes int16 and 1e9 takes int32. Infinity fails the INT32 bounds and NaN
        // fails every test, so both end up as encFloat.
        double ip = std::trunc(v);
        if (v == ip && v >= INT32_MIN && v <= INT32_MAX) {
            std::int32_t i = static_cast<std::int32_t>(v);
            if (i >= INT8_MIN && i <= INT8_MAX) {
                type |= encInt8;
                *p++ = static_cast<std::uint8_t>(static_cast<std::int8_t>(i));
            } else if (i >= INT16_MIN && i <= INT16_MAX) {
                type |= encInt16;
                Put16(p, static_cast<std::uint16_t>(static_cast<std::int16_t>(i)));
                p += 2;
            } else {
                type |= encInt32;
                Put32(p, static_cast<std::uint32_t>(i));
                p += 4;
            }
            break;
        }
        if (v != ip) {
            // Two or four decimals that read back exactly.
            double s = std::nearbyint(v * 100);
            if (std::fabs(s) <= INT32_MAX && s / 100 == v) {
                type |= encScaled100;
                Put32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(s)));
                p += 4;
                break;
            }
            s = std::nearbyint(v * 10000);
            if (std::fabs(s) <= INT32_MAX && s / 10000 == v) {
                type |= encScaled10000;
                Put32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(s)));
                p += 4;
                break;
            }
        }
        type |= encFloat;
        std::memcpy(p, &v, 8);
        p += 8;
        break;
    }
    case TXLSCellType::String:
        // Indexes up to 0xFFFF take 2 bytes and larger ones take 4.
        if (cell.SST <= 0xFFFF) {
            type |= encSST16;
            Put16(p, static_cast<std::uint16_t>(cell.SST));
            p += 2;
        } else {
            type |= encSST32;
            Put32(p, cell.SST);
            p += 4;
        }
        break;
    case TXLSCellType::Boolean:
        type |= encBool;
        *p++ = cell.Value ? 1 : 0;
        break;
    case TXLSCellType::Error:
        type |= encError;
        *p++ = cell.Value;
        break;
    case TXLSCellType::Formula:
        // Only the type byte, plus any column and style, is stored; the formula and its result
        // live in FFormulas under Key(col, row).
        type |= encFormula;
        break;
    }
    out[0] = type;
    return static_cast<std::size_t>(p - out);
}

// FBlocks is sparse, and resize fills new slots with null. A spare block arrives with its buffer
// still allocated but emptied.
TXLSCellMMU::TBlock* TXLSCellMMU::NewBlock(std::uint32_t b) {
    if (b >= FBlocks.size()) FBlocks.resize(b + 1);
    if (!FSpare.empty()) {
        FBlocks[b] = std::move(FSpare.back());
        FSpare.pop_back();
    } else {
        FBlocks[b] = std::make_unique<TBlock>();
    }
    // Filling in row order leaves the previous block finished: drop its slack (a
    // recycled store keeps it for the rows that fill it next).
    if (b > 0 && FBlocks[b - 1] && !FKeepSlack) {
        auto& d = FBlocks[b - 1]->Data;
        // Shrinks only when capacity exceeds size by more than an eighth: a size of 800 with
        // capacity 1024 (over 900) is shrunk, while capacity 880 is kept.
        if (d.capacity() > d.size() + d.size() / 8) d.ShrinkToFit();
    }
    return FBlocks[b].get();
}

// The cursor starts its column at -1, as Encode's prevCol does at a row's start, so omitted
// columns rebuild correctly.
void TXLSCellMMU::DecodeRow(const TBlock& block, std::uint32_t index, std::vector<TXLSCell>& cells) {
    cells.clear();
    const std::uint8_t* base = block.Data.data();
    TCellCursor cur(base + block.Begin(index), base + block.End(index));
    TXLSCell c;
    while (cur.Next(c)) cells.push_back(c);
}

// The row is encoded into a worst-case scratch vector and its span is then resized in place. When
// the row grows, bytes are inserted at its end; when it shrinks, the last bytes of its old span
// are erased. The new bytes are then copied over the span, and later rows' offsets move by delta.
// Example: a row of 10 bytes re-encoded to 13 gives delta 3, and every later row starts 3 bytes
// further on.
void TXLSCellMMU::ReplaceRow(TBlock& block, std::uint32_t index, const std::vector<TXLSCell>& cells) {
    std::vector<std::uint8_t> bytes(cells.size() * kMaxCellBytes);
    std::size_t n = 0;
    std::int32_t prev = -1;
    for (const TXLSCell& c : cells) {
        n += Encode(c, c.Col, prev, bytes.data() + n);
        prev = static_cast<std::int32_t>(c.Col);
    }
    // Rows from Used up to index get empty spans at the buffer's end.
    if (index >= block.Used) {
        for (std::uint32_t j = block.Used; j <= index; ++j) block.Offs[j] = static_cast<std::uint32_t>(block.Data.size());
        block.Used = index + 1;
    }
    std::uint32_t begin = block.Begin(index), end = block.End(index);
    std::int64_t delta = static_cast<std::int64_t>(n) - (end - begin);
    if (delta > 0)
        block.Data.Insert(end, static_cast<std::size_t>(delta));
    else if (delta < 0)
        block.Data.Erase(static_cast<std::size_t>(end + delta), static_cast<std::size_t>(-delta));
    if (n) std::memcpy(block.Data.data() + begin, bytes.data(), n);  // an emptied row has no bytes (and maybe no buffer)
    for (std::uint32_t j = index + 1; j < block.Used; ++j)
        block.Offs[j] = static_cast<std::uint32_t>(block.Offs[j] + delta);
}

// Any write drops the cell's metadata first.
bool TXLSCellMMU::Set(std::uint32_t col, std::uint32_t row, const TXLSCell& cellIn, TXLSCell* old) {
    if (!FMeta.empty()) FMeta.erase(Key(col, row));
    TBlock& b = *BlockFor(row, true);
    std::uint32_t i = row % kRowsPerBlock;
    // A default record makes TRowIterator visit the row.
    if (!b.Recs[i].Present()) b.Recs[i] = TXLSRowRecord::Default();
    std::uint32_t size = static_cast<std::uint32_t>(b.Data.size());
    if (i + 1 >= b.Used) {
        // The row is the last one of the block with cells: append when the
        // column lies right of the row's cells.
        std::int32_t lastCol = -1;
        // When the row already has bytes, the cached last column is used if it belongs to this
        // row; otherwise the row is scanned. An empty row leaves lastCol at -1, so any column
        // appends. Example: writing columns 0, 1, 2 appends each; writing column 1 again takes the
        // general path.
        if (i < b.Used && b.Offs[i] != size) {
            if (FAppendRow == static_cast<std::int64_t>(row)) {
                lastCol = FAppendCol;
            } else {
                TCellCursor cur(b.Data.data() + b.Offs[i], b.Data.data() + size);
                TXLSCell c;
                while (cur.Next(c)) lastCol = static_cast<std::int32_t>(c.Col);
            }
        }
        if (static_cast<std::int32_t>(col) > lastCol) {
            for (std::uint32_t j = b.Used; j <= i; ++j) b.Offs[j] = size;
            if (b.Used < i + 1) b.Used = i + 1;
            // Encoded from the caller's cell as it is (a copy of a cell written just before
            // stalls on reading it back whole).
            b.Data.Added(Encode(cellIn, col, lastCol, b.Data.Room(kMaxCellBytes)));
            FAppendRow = row;
            FAppendCol = static_cast<std::int32_t>(col);
            ++FCellCount;
            // An appended column lies right of every cell, so nothing was replaced.
            return false;
        }
    }
    // General case: re-encode the row.
    TXLSCell cell = cellIn;
    cell.Col = col;
    std::vector<TXLSCell> cells;
    DecodeRow(b, i, cells);
    // The columns are ascending, so lower_bound finds either the cell or its insertion point.
    auto it = std::lower_bound(cells.begin(), cells.end(), col, [](const TXLSCell& c, std::uint32_t k) { return c.Col < k; });
    bool replaced = it != cells.end() && it->Col == col;
    if (replaced) {
        if (old) *old = *it;
        if (cell.Style == 0) cell.Style = it->Style;
        // A formula overwritten by a formula keeps its entry; SetFormula overwrites it next.
        if (it->Type == TXLSCellType::Formula && cell.Type != TXLSCellType::Formula) FFormulas.erase(Key(col, row));
        *it = cell;
    } else {
        cells.insert(it, cell);
        ++FCellCount;
    }
    ReplaceRow(b, i, cells);
    // The cached last column is dropped, so the next append to this row scans it again.
    FAppendRow = -1;
    return replaced;
}

bool TXLSCellMMU::AppendRow(std::uint32_t row, const TXLSCell* cells, std::size_t count) {
    if (count == 0) return true;
    // Set erases a cell's metadata on each write and this path does not, so it refuses while any
    // metadata exists.
    if (!FMeta.empty()) return false;
    TBlock& b = *BlockFor(row, true);
    std::uint32_t i = row % kRowsPerBlock;
    // Refused when a later row of the block already holds cells.
    if (i + 1 < b.Used) return false;
    std::uint32_t size = static_cast<std::uint32_t>(b.Data.size());
    std::int32_t lastCol = -1;
    if (i < b.Used && b.Offs[i] != size) {
        // Only the cached last column is trusted here; the row is never scanned.
        if (FAppendRow != static_cast<std::int64_t>(row)) return false;
        lastCol = FAppendCol;
    }
    std::int32_t prev = lastCol;
    // Every cell is checked before anything changes, so a refusal leaves the store untouched.
    // Example: with last column 4, the columns 5, 6, 9 pass, but 5, 5 fails.
    for (std::size_t k = 0; k < count; ++k) {
        if (static_cast<std::int32_t>(cells[k].Col) <= prev) return false;
        prev = static_cast<std::int32_t>(cells[k].Col);
    }
    if (!b.Recs[i].Present()) b.Recs[i] = TXLSRowRecord::Default();
    for (std::uint32_t j = b.Used; j <= i; ++j) b.Offs[j] = size;
    if (b.Used < i + 1) b.Used = i + 1;
    // A single worst-case reservation means at most one reallocation for the whole batch.
    std::uint8_t* out = b.Data.Room(count * kMaxCellBytes);
    std::size_t n = 0;
    prev = lastCol;
    for (std::size_t k = 0; k < count; ++k) {
        n += Encode(cells[k], cells[k].Col, prev, out + n);
        prev = static_cast<std::int32_t>(cells[k].Col);
    }
    b.Data.Added(n);
    FAppendRow = row;
    FAppendCol = prev;
    FCellCount += count;
    return true;
}

// Columns ascend, so the scan stops at the first larger column. On false, cell may hold a partly
// decoded neighbour.
bool TXLSCellMMU::Get(std::uint32_t col, std::uint32_t row, TXLSCell& cell) const {
    const TBlock* b = BlockFor(row);
    if (!b) return false;
    std::uint32_t i = row % kRowsPerBlock;
    if (i >= b->Used) return false;
    TCellCursor cur(b->Data.data() + b->Begin(i), b->Data.data() + b->End(i));
    while (cur.Next(cell)) {
        if (cell.Col == col) return true;
        if (cell.Col > col) return false;
    }
    return false;
}

bool TXLSCellMMU::Remove(std::uint32_t col, std::uint32_t row, TXLSCell* old) {
    TBlock* b = BlockFor(row, false);
    if (!b) return false;
    std::uint32_t i = row % kRowsPerBlock;
    if (i >= b->Used) return false;
    std::vector<TXLSCell> cells;
    DecodeRow(*b, i, cells);
    auto it = std::find_if(cells.begin(), cells.end(), [col](const TXLSCell& c) { return c.Col == col; });
    if (it == cells.end()) return false;
    if (old) *old = *it;
    // The formula and metadata side entries go with the cell. The row record stays, so the row is
    // still visited.
    if (it->Type == TXLSCellType::Formula) FFormulas.erase(Key(col, row));
    if (!FMeta.empty()) FMeta.erase(Key(col, row));
    cells.erase(it);
    ReplaceRow(*b, i, cells);
    --FCellCount;
    FAppendRow = -1;
    return true;
}

void TXLSCellMMU::SetRowRecord(std::uint32_t row, const TXLSRowRecord& rec) {
    TXLSRowRecord r = rec;
    // rfPresent makes the row visited even with no cells; the block is created if needed.
    r.Flags |= rfPresent;
    BlockFor(row, true)->Recs[row % kRowsPerBlock] = r;
}

const TXLSFormula* TXLSCellMMU::Formula(std::uint32_t col, std::uint32_t row) const {
    // Key puts the row above bit 16, so keys stay distinct only for columns below 65536.
    auto it = FFormulas.find(Key(col, row));
    return it == FFormulas.end() ? nullptr : &it->second;
}

void TXLSCellMMU::SetFormula(std::uint32_t col, std::uint32_t row, const TXLSFormula& formula, std::uint16_t style) {
    TXLSCell c;
    c.Type = TXLSCellType::Formula;
    c.Style = style;
    // Set runs first because it erases metadata and could clear the side table; the formula is
    // stored after it.
    Set(col, row, c);
    FFormulas[Key(col, row)] = formula;
}

const TXLSCellMeta* TXLSCellMMU::Meta(std::uint32_t col, std::uint32_t row) const {
    auto it = FMeta.find(Key(col, row));
    return it == FMeta.end() ? nullptr : &it->second;
}

void TXLSCellMMU::SetMeta(std::uint32_t col, std::uint32_t row, TXLSCellMeta meta) {
    // No cell needs to exist at the place. A later Set there erases the entry.
    FMeta[Key(col, row)] = std::move(meta);
}

// Rows come in ascending order, so FirstRow is set once by the first non-blank cell and LastRow is
// overwritten by each later one. An empty store returns the TXLSDimension defaults.
TXLSDimension TXLSCellMMU::CalcDimension() const {
    TXLSDimension d;
    TRowIterator rows(*this);
    TRowView v;
    while (rows.Next(v)) {
        TCellCursor cur(v.Begin, v.End);
        TXLSCell c;
        while (cur.Next(c)) {
            if (c.Type == TXLSCellType::Blank) continue;
            int col = static_cast<int>(c.Col);
            if (d.FirstRow < 0) d.FirstRow = static_cast<int>(v.Row);
            d.LastRow = static_cast<int>(v.Row);
            if (d.FirstCol < 0 || col < d.FirstCol) d.FirstCol = col;
            if (col > d.LastCol) d.LastCol = col;
        }
    }
    return d;
}

void TXLSCellMMU::Swap(TXLSCellMMU& other) noexcept {
    FBlocks.swap(other.FBlocks);
    FSpare.swap(other.FSpare);
    std::swap(FKeepSlack, other.FKeepSlack);
    std::swap(FCellCount, other.FCellCount);
    std::swap(FAppendRow, other.FAppendRow);
    std::swap(FAppendCol, other.FAppendCol);
    FFormulas.swap(other.FFormulas);
    FMeta.swap(other.FMeta);
}

// Every block moves to FSpare with its buffer capacity kept. FKeepSlack stops NewBlock from
// shrinking those buffers while rows refill them.
void TXLSCellMMU::Recycle() {
    for (auto& b : FBlocks) {
        if (!b) continue;
        b->Used = 0;
        for (auto& r : b->Recs) r = TXLSRowRecord{};
        b->Data.clear();
        FSpare.push_back(std::move(b));
    }
    FBlocks.clear();
    FFormulas.clear();
    FMeta.clear();
    FCellCount = 0;
    FAppendRow = -1;
    FAppendCol = -1;
    FKeepSlack = true;
}

// Spares are freed too, and shrinking resumes. FAppendCol is only read when FAppendRow matches a
// row, so resetting FAppendRow is enough.
void TXLSCellMMU::Clear() {
    FBlocks.clear();
    FBlocks.shrink_to_fit();
    FSpare.clear();
    FKeepSlack = false;
    FFormulas.clear();
    FMeta.clear();
    FCellCount = 0;
    FAppendRow = -1;
}

// The estimate counts FBlocks' pointer slots plus each live or spare block and its buffer
// capacity; the side tables are not counted.
std::size_t TXLSCellMMU::MemoryUsed() const {
    std::size_t n = FBlocks.capacity() * sizeof(void*);
    for (const auto* blocks : {&FBlocks, &FSpare})
        for (const auto& b : *blocks)
            if (b) n += sizeof(TBlock) + b->Data.capacity();
    return n;
}

// Iteration resumes from FBlock and FIndex, and null blocks are skipped. A row has number block *
// 64 + index, so block 3, index 5 is row 197.
bool TXLSCellMMU::TRowIterator::Next(TRowView& view) {
    const auto& blocks = FStore.FBlocks;
    while (FBlock < blocks.size()) {
        const TBlock* b = blocks[FBlock].get();
        if (b) {
            while (FIndex < kRowsPerBlock) {
                std::uint32_t i = FIndex++;
                if (!b->Recs[i].Present()) continue;
                view.Row = FBlock * kRowsPerBlock + i;
                view.Rec = b->Recs[i];
                view.Begin = b->Data.data() + b->Begin(i);
                // A row with a record but at or beyond Used gets Begin equal to End, an empty cell
                // range.
                view.End = b->Data.data() + (i < b->Used ? b->End(i) : b->Begin(i));
                return true;
            }
        }
        ++FBlock;
        FIndex = 0;
    }
    return false;
}
