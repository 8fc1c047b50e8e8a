/*
 * Runs a provider cursor on a worker thread and hands its rows to the caller in batches. The
 * worker in Run takes a free batch, holds the connection gate as a reader and calls ReadRow until
 * the batch reaches its row or byte limit or the rows end, then publishes the batch to the ready
 * queue. Fetch, on the caller's side, takes ready batches oldest first, steps through their rows
 * with Arrive and puts each finished batch back on the free list. The free and ready lists and
 * FWorkerDone are shared under FMutex, and FChanged wakes either side. Values live in each batch's
 * cells: texts and binary data are copied into its arena, and errors are kept as exception
 * pointers that are raised again when the value or row is read.
 */
#include "db/ThreadedReadCursor.h"

#include <algorithm>
#include <cstring>

#include "db/ConnectionGate.h"
#include "db/DBErrors.h"

// Resets a batch for reuse while keeping the capacity of its vectors; only an arena whose room
// exceeds keep is freed, so the next write allocates it afresh through Grow.
void TThreadedReadCursor::TBatch::Clear(std::size_t keep) {
    // Room grown for one huge value is not kept for every later batch.
    if (ArenaRoom > keep) {
        Arena.reset();
        ArenaRoom = 0;
    }
    Rows = 0;
    Last = false;
    Cells.clear();
    ArenaSize = 0;
    RowErrors.clear();
    CellErrors.clear();
}

void TThreadedReadCursor::TBatch::Grow(std::size_t n) {
    // Growth is at least double: with room 64 KiB, size 60 KiB and n 10 KiB the new room is
    // max(128 KiB, 70 KiB, 64 KiB) = 128 KiB. A value larger than that gets exactly what it needs,
    // and the first allocation is at least 64 KiB.
    std::size_t room = std::max<std::size_t>({ArenaRoom * 2, ArenaSize + n, 64 * 1024});
    std::unique_ptr<char[]> grown(new char[room]);
    // Cells hold offsets rather than pointers, so moving the bytes to a new block keeps every cell
    // valid.
    if (ArenaSize) std::memcpy(grown.get(), Arena.get(), ArenaSize);
    Arena = std::move(grown);
    ArenaRoom = room;
}

// The returned pointer is good only until the next Grow, so callers turn it into an offset before
// anything else is appended.
char* TThreadedReadCursor::TBatch::Append(std::size_t n) {
    if (ArenaSize + n > ArenaRoom) Grow(n);
    char* p = Arena.get() + ArenaSize;
    ArenaSize += n;
    return p;
}

TThreadedReadCursor::TThreadedReadCursor(std::unique_ptr<TProviderCursor> inner, TConnectionGate& gate,
                                         TLimits limits)
    : FInner(std::move(inner)), FGate(gate), FLimits(limits) {
    // At least one row per batch and at least two batches, so the worker can fill one batch while
    // the caller reads another.
    FLimits.Rows = std::max(FLimits.Rows, 1);
    FLimits.Batches = std::max(FLimits.Batches, 2);
    // These answers are taken once, before the worker starts, so the caller-side getters never
    // call the provider cursor while the worker uses it.
    FReturnsRows = FInner->ReturnsRows();
    FRowsAffected = FInner->RowsAffected();
    FFields = &FInner->Fields();
    FColumns = static_cast<int>(FFields->size());
    // One number buffer per column, so a view returned by Text for one column is not overwritten
    // when another column is formatted.
    FSlots.resize(FFields->size());
    for (int i = 0; i < FLimits.Batches; ++i) {
        FBatches.push_back(std::make_unique<TBatch>());
        FFree.push_back(FBatches.back().get());
    }
    // The reader is registered before the thread exists; if the thread cannot be created, the
    // registration is undone and the exception goes on.
    FGate.AddReader();
    try {
        FWorker = std::thread([this] { Run(); });
    } catch (...) {
        FGate.RemoveReader();
        throw;
    }
}

TThreadedReadCursor::~TThreadedReadCursor() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        // FStop is set under the mutex so a worker in TakeFree cannot miss it between checking its
        // predicate and going to sleep.
        FStop = true;
    }
    FChanged.notify_all();
    // Wakes a worker that is waiting for the gate in EnterReader, which watches FStop.
    FGate.Wake();
    // The worker ends after the row it reads (a round trip to the server at most).
    FWorker.join();
    FGate.RemoveReader();
    // Closing the provider's cursor uses the connection, which other readers may share.
    TConnectionGate::TUse use(FGate);
    FInner.reset();
}

// Blocks until a batch is free or a stop is requested; nullptr means stop, and Run then ends.
TThreadedReadCursor::TBatch* TThreadedReadCursor::TakeFree() {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return FStop.load() || !FFree.empty(); });
    if (FStop) return nullptr;
    TBatch* b = FFree.back();
    FFree.pop_back();
    return b;
}

// A last batch also marks the worker done, so Fetch stops waiting once the queue drains.
void TThreadedReadCursor::Publish(TBatch* batch) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FReady.push_back(batch);
        if (batch->Last) FWorkerDone = true;
    }
    FChanged.notify_all();
}

void TThreadedReadCursor::Run() {
    bool end = false;
    while (!end) {
        TBatch* batch = TakeFree();
        if (!batch) break;
        // keep is 4 × Bytes + 64 KiB, which is 4 MiB + 64 KiB with the default 1 MiB limit; an
        // arena grown past that for one huge value is released.
        batch->Clear(4 * FLimits.Bytes + (64u << 10));
        // The gate is held as a reader for the whole batch except while parked; false means a stop
        // was requested.
        if (!FGate.EnterReader(FStop)) break;
        bool stopped = false;
        try {
            // The byte check runs before each row, so the row that is read last may take the arena
            // past Bytes.
            while (batch->Rows < FLimits.Rows && batch->ArenaSize < FLimits.Bytes) {
                if (FGate.Wanted() || FStop) {
                    // Park: the connection's own thread needs it now.
                    FGate.LeaveReader();
                    // The reader was already left, so a failed re-entry skips both LeaveReader and
                    // publishing.
                    if (!FGate.EnterReader(FStop)) {
                        stopped = true;
                        break;
                    }
                }
                ReadRow(*batch, end);
                if (end) break;
            }
        } catch (...) {
            // Not the provider's: making room failed (out of memory). The rows end there.
            batch->Cells.resize(static_cast<std::size_t>(batch->Rows) * static_cast<std::size_t>(FColumns));
            batch->RowErrors.push_back({batch->Rows, std::current_exception()});
            ++batch->Rows;
            end = true;
        }
        if (stopped) break;
        FGate.LeaveReader();
        // A batch can be published with no rows when the end comes at its first Fetch; Fetch
        // passes over such batches.
        batch->Last = end;
        Publish(batch);
    }
    // Reached after a stop or a refused gate as well; setting FWorkerDone here lets a caller
    // waiting in Fetch finish instead of waiting forever.
    std::lock_guard<std::mutex> lock(FMutex);
    FWorkerDone = true;
    FChanged.notify_all();
}

void TThreadedReadCursor::ReadRow(TBatch& batch, bool& end) {
    bool more = false;
    bool failed = false;
    try {
        more = FInner->Fetch();
    } catch (const EDBFatalReadError&) {
        batch.RowErrors.push_back({batch.Rows, std::current_exception()});
        end = true;
        failed = true;
    } catch (...) {
        // That row is passed over; the next one may be read.
        batch.RowErrors.push_back({batch.Rows, std::current_exception()});
        failed = true;
    }
    // The normal end of the rows: nothing is counted.
    if (!failed && !more) {
        end = true;
        return;
    }
    std::size_t first = batch.Cells.size();
    // Each row gets FColumns cells that start as NULL, so row r starts at cell r × FColumns even
    // when the row or one of its values failed.
    batch.Cells.resize(first + static_cast<std::size_t>(FColumns), TCell{ckNull, 0, {0}});
    ++batch.Rows;
    // A failed Fetch leaves the row all NULL; Arrive raises the row's error when the caller
    // reaches it.
    if (failed) return;
    // Every value of an export passes here: numbers and texts are copied in this loop,
    // binary values in CopyValue.
    TCell* cells = batch.Cells.data() + first;
    // FValue is reused for every value, and only the worker touches it.
    TNativeValue& v = FValue;
    for (int i = 0; i < FColumns; ++i) {
        TCell& cell = cells[i];
        try {
            FInner->Native(i, v);
            switch (v.Kind) {
            case TNativeValue::nvNull:
                continue;
            case TNativeValue::nvInteger:
                cell.Kind = ckInteger;
                cell.Integer = v.Integer;
                continue;
            case TNativeValue::nvFloat:
                cell.Kind = ckFloat;
                cell.Float = v.Float;
                continue;
            case TNativeValue::nvText:
                break;
            }
            // Binary columns go through CopyValue, which reads the value again and also stores the
            // raw bytes.
            if (FInner->IsBinary(i)) {
                CopyValue(batch, cell, i);
                continue;
            }
            std::size_t n = v.Text.size();
            if (batch.ArenaRoom - batch.ArenaSize < n) batch.Grow(n);
            if (n) std::memcpy(batch.Arena.get() + batch.ArenaSize, v.Text.data(), n);
            // An offset is stored because a later Grow moves the arena.
            cell.Offset = batch.ArenaSize;
            cell.Size = static_cast<std::uint32_t>(n);
            cell.Kind = ckText;
            batch.ArenaSize += n;
        } catch (...) {
            cell.Kind = ckError;
            // For an error cell, Offset is the index into CellErrors, not an arena position.
            cell.Offset = batch.CellErrors.size();
            batch.CellErrors.push_back(std::current_exception());
        }
    }
}

// A binary value, read again in full.
void TThreadedReadCursor::CopyValue(TBatch& batch, TCell& cell, int index) {
    // Reads into a new local value rather than FValue.
    TNativeValue v;
    try {
        FInner->Native(index, v);
        switch (v.Kind) {
        case TNativeValue::nvNull:
            cell.Kind = ckNull;
            return;
        case TNativeValue::nvInteger:
            cell.Kind = ckInteger;
            cell.Integer = v.Integer;
            return;
        case TNativeValue::nvFloat:
            cell.Kind = ckFloat;
            cell.Float = v.Float;
            return;
        case TNativeValue::nvText:
            break;
        }
        // The arena gets an 8-byte raw length, the raw bytes, then the text: 3 raw bytes with a
        // 6-byte text take 8 + 3 + 6 = 17 bytes, Offset points at the length and Size is 6.
        if (FInner->IsBinary(index)) {
            std::string text(v.Text);
            std::string raw = FInner->Bytes(index);
            std::uint64_t rawSize = raw.size();
            char* p = batch.Append(sizeof rawSize + raw.size() + text.size());
            std::memcpy(p, &rawSize, sizeof rawSize);
            if (!raw.empty()) std::memcpy(p + sizeof rawSize, raw.data(), raw.size());
            if (!text.empty()) std::memcpy(p + sizeof rawSize + raw.size(), text.data(), text.size());
            cell.Offset = static_cast<std::uint64_t>(p - batch.Arena.get());
            cell.Size = static_cast<std::uint32_t>(text.size());
            cell.Kind = ckBinary;
            return;
        }
        // Not binary on this read, so it is stored as a plain text.
        char* p = batch.Append(v.Text.size());
        if (!v.Text.empty()) std::memcpy(p, v.Text.data(), v.Text.size());
        cell.Offset = static_cast<std::uint64_t>(p - batch.Arena.get());
        cell.Size = static_cast<std::uint32_t>(v.Text.size());
        cell.Kind = ckText;
    } catch (...) {
        cell.Kind = ckError;
        cell.Offset = batch.CellErrors.size();
        batch.CellErrors.push_back(std::current_exception());
    }
}

bool TThreadedReadCursor::Arrive() {
    // A row that failed for want of memory has no cells: its values read as NULL.
    std::size_t at = static_cast<std::size_t>(FRow) * static_cast<std::size_t>(FColumns);
    // The row has cells only if they fit: with 3 columns, row 2 needs at least 9 cells.
    FRowCells = at + static_cast<std::size_t>(FColumns) <= FCurrent->Cells.size() ? FCurrent->Cells.data() + at : nullptr;
    FArena = FCurrent->Arena.get();
    const auto& errors = FCurrent->RowErrors;
    // Row errors are stored in row order, so one index that moves forward finds each error in
    // turn.
    if (FNextRowError < errors.size() && errors[FNextRowError].Row == FRow) {
        std::exception_ptr error = errors[FNextRowError++].Error;
        // The worker stops after a failure that ends the rows: this is the last row.
        if (FCurrent->Last && FRow + 1 == FCurrent->Rows) FEnded = true;
        // The row still counts as reached, and the next Fetch moves past it.
        std::rethrow_exception(error);
    }
    return true;
}

bool TThreadedReadCursor::Fetch() {
    if (FCurrent) {
        // Within a batch, moving on only steps an index and takes no lock.
        if (++FRow < FCurrent->Rows) return Arrive();
        bool last = FCurrent->Last;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            // Giving the batch back wakes a worker that is blocked in TakeFree.
            FFree.push_back(FCurrent);
        }
        FChanged.notify_all();
        FCurrent = nullptr;
        FRowCells = nullptr;
        if (last) FEnded = true;
    }
    while (!FEnded) {
        TBatch* batch = nullptr;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FChanged.wait(lock, [this] { return !FReady.empty() || FWorkerDone; });
            // Woken with nothing ready means the worker has finished.
            if (FReady.empty()) {
                FEnded = true;
                break;
            }
            batch = FReady.front();
            FReady.pop_front();
        }
        // An empty batch is given back at once, and the loop waits for the next one.
        if (batch->Rows > 0) {
            FCurrent = batch;
            FRow = 0;
            FNextRowError = 0;
            return Arrive();
        }
        bool last = batch->Last;
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FFree.push_back(batch);
        }
        FChanged.notify_all();
        if (last) FEnded = true;
    }
    // After the end, FRow is -1 and there are no cells, so every value reads as NULL.
    FRow = -1;
    FRowCells = nullptr;
    return false;
}

const TThreadedReadCursor::TCell& TThreadedReadCursor::Cell(int index) const {
    static const TCell kNull{ckNull, 0, {0}};
    // The unsigned comparison rejects negative indexes too; an index out of range, or a row
    // without cells, gets a shared NULL cell.
    if (!FRowCells || static_cast<unsigned>(index) >= static_cast<unsigned>(FColumns)) return kNull;
    return FRowCells[index];
}

bool TThreadedReadCursor::IsNull(int index) const {
    return Cell(index).Kind == ckNull;
}

std::string_view TThreadedReadCursor::Text(int index) {
    const TCell& c = Cell(index);
    switch (c.Kind) {
    case ckNull:
        return {};
    case ckInteger:
        // The view points into this column's slot and stays valid until the same column is
        // formatted again.
        return {FSlots[index].Number, FormatInt64(c.Integer, FSlots[index].Number)};
    case ckFloat:
        return {FSlots[index].Number, FormatDouble(c.Float, FSlots[index].Number)};
    case ckText:
        // FArena is the current batch's arena, set by Arrive.
        return {FArena + c.Offset, c.Size};
    case ckBinary: {
        const char* p = FCurrent->Arena.get() + c.Offset;
        std::uint64_t rawSize;
        std::memcpy(&rawSize, p, sizeof rawSize);
        // The text follows the length and the raw bytes.
        return {p + sizeof rawSize + rawSize, c.Size};
    }
    case ckError:
        // The value's error is raised on every read of that cell.
        std::rethrow_exception(FCurrent->CellErrors[c.Offset]);
    }
    return {};
}

std::string TThreadedReadCursor::Bytes(int index) {
    const TCell& c = Cell(index);
    if (c.Kind == ckBinary) {
        const char* p = FCurrent->Arena.get() + c.Offset;
        std::uint64_t rawSize;
        std::memcpy(&rawSize, p, sizeof rawSize);
        // A binary cell gives its raw bytes; every other kind gives its text.
        return std::string(p + sizeof rawSize, rawSize);
    }
    return std::string(Text(index));
}

void TThreadedReadCursor::Native(int index, TNativeValue& value) {
    // Asked for every value of an export: the row's cells are at hand and a text is
    // answered here, not through Text.
    const TCell& c = Cell(index);
    switch (c.Kind) {
    case ckNull:
        value.Kind = TNativeValue::nvNull;
        return;
    case ckInteger:
        value.Kind = TNativeValue::nvInteger;
        value.Integer = c.Integer;
        return;
    case ckFloat:
        value.Kind = TNativeValue::nvFloat;
        value.Float = c.Float;
        return;
    case ckText:
        value.Kind = TNativeValue::nvText;
        value.Text = {FArena + c.Offset, c.Size};
        return;
    default:
        value.Kind = TNativeValue::nvText;
        // Binary and error cells go through Text, which gives the text form or raises.
        value.Text = Text(index);
    }
}

void TThreadedReadCursor::NativeRow(TNativeValue* values, int count) {
    // An export takes every value of a row: one call for the row, not one per value.
    if (!FRowCells || count > FColumns) {
        TProviderCursor::NativeRow(values, count);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const TCell& c = FRowCells[i];
        TNativeValue& value = values[i];
        switch (c.Kind) {
        case ckNull:
            value.Kind = TNativeValue::nvNull;
            break;
        case ckInteger:
            value.Kind = TNativeValue::nvInteger;
            value.Integer = c.Integer;
            break;
        case ckFloat:
            value.Kind = TNativeValue::nvFloat;
            value.Float = c.Float;
            break;
        case ckText:
            value.Kind = TNativeValue::nvText;
            value.Text = {FArena + c.Offset, c.Size};
            break;
        default:
            // Binary and error cells go through Native.
            Native(i, value);
        }
    }
}
