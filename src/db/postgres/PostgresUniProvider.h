#pragma once
// The PostgreSQL provider of the access layer, over libpq. Queries that return rows are
// read through a server-side cursor, FetchRows rows per round trip (an export reading
// every row asks for the next batch ahead, in growing batches, in the binary format when
// its column types allow); a cursor needs a transaction, so one is begun when none is
// open and committed when the last cursor that needed it closes.
#include <libpq-fe.h>

#include "db/UniProvider.h"

class TPostgresCursor;

class TPostgresUniProvider : public TProviderConnection {
public:
    ~TPostgresUniProvider() override;
    void Connect(const TConnectParams& params) override;
    void Disconnect() override;
    bool Connected() const override;
    std::string ServerVersion() override;
    std::unique_ptr<TProviderCursor> Execute(const std::string& sql, const TCursorOptions& options) override;
    std::int64_t CountRows(const std::string& sql) override;
    std::vector<std::string> GetTables(const std::string& catalog, const std::string& schema,
                                       const std::string& tableType) override;
    std::int64_t ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params) override;
    std::string ParamMarker(int index) const override;
    std::string MatchesParam(const std::string& quotedColumn, const std::string& marker) const override;
    void ResolveOrigins(std::vector<TFieldDef>& fields) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    PGconn* Handle() const { return FConn; }
    // Batches that came in the binary format (all of this provider's cursors).
    std::int64_t BinaryBatches() const { return FBinaryBatches; }
    void CountBinaryBatch() { ++FBinaryBatches; }
    bool ReadsOnAnyThread() const override { return true; }

    // For the cursors: run a statement, raise the server's message on failure.
    PGresult* Exec(const std::string& sql);
    void Command(const std::string& sql);
    void CursorClosed(const std::string& name, unsigned transaction);
    // Read-ahead: one FETCH may be in flight on the connection at a time. Anything else
    // that uses the connection first settles it (its result goes to its cursor).
    bool SendAhead(TPostgresCursor* cursor, const std::string& sql, bool binary);
    void ReceiveAhead(TPostgresCursor* cursor);
    void ForgetAhead(TPostgresCursor* cursor);

    // The field kind of a column type.
    static TFieldType KindOfType(unsigned oid, int modifier, TFieldDef& def);

private:
    std::string ResultMessage(const PGresult* result) const;
    // A catalog query with parameters; inside the user's transaction it runs under a
    // savepoint, so a failure does not abort that transaction. Raises the server's message.
    PGresult* MetaQuery(const char* sql, int count, const char* const* values);
    void SettleAhead();
    PGconn* FConn = nullptr;
    TPostgresCursor* FAheadCursor = nullptr;
    // The transaction we began for cursors (0: none) and how many cursors use it.
    unsigned FOwnTransaction = 0;
    unsigned FTransactionSerial = 0;
    int FOwnTransactionCursors = 0;
    unsigned FCursorSerial = 0;
    std::int64_t FBinaryBatches = 0;
    bool FPostSavepoint = false;  // StartTransaction found a transaction open
};
