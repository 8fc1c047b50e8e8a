#pragma once
// A cursor whose rows are read on a thread of its own: the worker calls the provider's
// cursor and copies each row's values into batches, while the caller uses the rows
// already there. An export thus spends its own thread on filling the sheet, not on the
// client library. Every answer is the one the provider's cursor gives: numbers as their
// kind (their text as FormatInt64/FormatDouble write it), texts as the provider renders
// them, binary values with their raw bytes. A row the provider could not read raises its
// error at that row; EDBFatalReadError ends the rows there.
//
// The provider's connection stays with one thread at a time through its gate (the
// worker parks while the connection's own thread uses it). Destruction stops and joins
// the worker before the provider's cursor goes.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "db/UniProvider.h"
#include "db/ValueText.h"

class TConnectionGate;

class TThreadedReadCursor : public TProviderCursor {
public:
    struct TLimits {
        int Rows = 1024;                 // rows per batch
        std::size_t Bytes = 1u << 20;    // text bytes per batch (a batch holds one row at least)
        int Batches = 4;                 // batches in flight
    };
    // inner returns rows; the gate is its connection's.
    TThreadedReadCursor(std::unique_ptr<TProviderCursor> inner, TConnectionGate& gate, TLimits limits);
    TThreadedReadCursor(std::unique_ptr<TProviderCursor> inner, TConnectionGate& gate)
        : TThreadedReadCursor(std::move(inner), gate, TLimits()) {}
    ~TThreadedReadCursor() override;

    bool ReturnsRows() const override { return FReturnsRows; }
    std::int64_t RowsAffected() const override { return FRowsAffected; }
    const std::vector<TFieldDef>& Fields() const override { return *FFields; }
    bool Fetch() override;
    bool IsNull(int index) const override;
    std::string_view Text(int index) override;
    std::string Bytes(int index) override;
    void Native(int index, TNativeValue& value) override;
    void NativeRow(TNativeValue* values, int count) override;

private:
    enum TCellKind : unsigned char { ckNull, ckInteger, ckFloat, ckText, ckBinary, ckError };
    struct TCell {
        TCellKind Kind;
        std::uint32_t Size;  // text bytes
        union {
            std::int64_t Integer;
            double Float;
            std::uint64_t Offset;  // into the arena (binary: the raw size, the raw bytes, then the text)
        };
    };
    struct TRowError {
        int Row;
        std::exception_ptr Error;
    };
    // One batch of rows; its buffers keep their room from one use to the next.
    struct TBatch {
        int Rows = 0;
        bool Last = false;  // no row follows this batch
        std::vector<TCell> Cells;
        std::unique_ptr<char[]> Arena;
        std::size_t ArenaSize = 0, ArenaRoom = 0;
        std::vector<TRowError> RowErrors;           // rows whose Fetch raised, in order
        std::vector<std::exception_ptr> CellErrors; // values that could not be read
        void Clear(std::size_t keep);  // keep: arena room kept at most
        char* Append(std::size_t n);
        void Grow(std::size_t n);  // room for n more bytes
    };

    void Run();
    void ReadRow(TBatch& batch, bool& end);
    void CopyValue(TBatch& batch, TCell& cell, int index);
    const TCell& Cell(int index) const;
    bool Arrive();
    TBatch* TakeFree();
    void Publish(TBatch* batch);

    std::unique_ptr<TProviderCursor> FInner;
    TConnectionGate& FGate;
    TLimits FLimits;
    bool FReturnsRows;
    std::int64_t FRowsAffected;
    const std::vector<TFieldDef>* FFields;
    int FColumns;

    std::vector<std::unique_ptr<TBatch>> FBatches;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TBatch*> FFree;
    std::deque<TBatch*> FReady;  // in order, oldest first
    std::atomic<bool> FStop{false};
    bool FWorkerDone = false;

    // The caller's side.
    TBatch* FCurrent = nullptr;
    int FRow = -1;
    const TCell* FRowCells = nullptr;  // the current row's cells (none: its values are NULL)
    const char* FArena = nullptr;      // the current batch's texts
    std::size_t FNextRowError = 0;
    bool FEnded = false;
    struct TSlot {
        char Number[kNumberTextSize];
    };
    std::vector<TSlot> FSlots;
    TNativeValue FValue;  // the worker's: the value being copied
    std::thread FWorker;
};
