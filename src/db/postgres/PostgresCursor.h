#pragma once
// The PostgreSQL provider's cursor: over a named server-side cursor, fetched in batches
// that are asked for ahead (binary values where every column can be decoded here), or
// over one whole result.
#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

#include "db/postgres/PostgresBinaryValue.h"
#include "db/postgres/PostgresUniProvider.h"

class TPostgresCursor : public TProviderCursor {
public:
    // A cursor over a named server-side cursor (name not empty) or over one whole result.
    TPostgresCursor(TPostgresUniProvider* owner, std::string name, unsigned transaction, const TCursorOptions& options);
    ~TPostgresCursor() override;

    // The FETCH sent ahead is answered now (another statement needs the connection):
    // its result waits in the cursor until its rows are wanted.
    void SettleAhead(PGresult* result, std::string error);
    void StartFetching();
    void StartWith(PGresult* result);
    bool ReturnsRows() const override { return FReturnsRows; }
    std::int64_t RowsAffected() const override { return FRowsAffected; }
    const std::vector<TFieldDef>& Fields() const override { return FFields; }
    bool Fetch() override;
    bool IsNull(int index) const override { return FRow >= FRows || PQgetisnull(FResult, FRow, index); }
    std::string_view Text(int index) override;
    bool IsBinary(int index) override;
    void Native(int index, TNativeValue& value) override;
    std::string Bytes(int index) override;

private:
    enum TConversion { cvNone, cvTrim, cvBoolean, cvBytea, cvMoney };
    struct TSlot {
        TConversion Conversion = cvNone;
        TNativeValue::TKind NativeKind = TNativeValue::nvText;  // nvInteger/nvFloat: number columns
        unsigned Oid = 0;
        std::string Buffer;
        char Formatted[pgbinary::kTextSize];
    };

    // The text of a value in the binary format: what the server writes for it.
    std::string_view BinaryText(TSlot& slot, const char* v, size_t n);
    std::string FetchSql(int rows) const { return "FETCH FORWARD " + std::to_string(rows) + " FROM " + FName; }
    void FetchBatch();

    // An export reads every row: the next batch is asked for before this one is used, so
    // the server produces it meanwhile, and batches grow (round trips cost more than rows)
    // up to a result of about kAheadBytes. A larger result, once freed, goes back to the
    // system and the next one faults in fresh pages, which costs more than the round trips
    // saved. When every column's binary form is decoded here, those batches come in it:
    // the server skips its number and date output.
    void AskAhead(int asked);
    void Describe();
    TPostgresUniProvider* FOwner;
    std::string FName;
    unsigned FTransaction;
    bool FTrim;
    bool FReadAhead;
    int FFetchSize = 50;
    bool FAheadFormatChosen = false;
    bool FBinaryAhead = false;  // FETCHes sent ahead ask for binary values
    bool FBinary = false;       // the current batch holds binary values
    // The FETCH sent ahead: rows asked for (0: none), and its result once settled.
    int FAskedAhead = 0;
    bool FAheadSettled = false;
    PGresult* FAhead = nullptr;
    std::string FAheadError;
    PGresult* FResult = nullptr;
    int FRow = -1;
    int FRows = 0;
    bool FLast = false;
    bool FReturnsRows = true;
    std::int64_t FRowsAffected = 0;
    std::vector<TFieldDef> FFields;
    std::vector<TSlot> FSlots;
};
