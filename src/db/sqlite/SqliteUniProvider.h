#pragma once
// The SQLite provider of the access layer: the database file is the connection's
// Database (or Server when Database is empty); it must exist, it is never created.
#include <sqlite3.h>

#include "db/UniProvider.h"

class TSqliteUniProvider : public TProviderConnection {
public:
    ~TSqliteUniProvider() override;
    void Connect(const TConnectParams& params) override;
    void Disconnect() override;
    bool Connected() const override { return FDb != nullptr; }
    std::string ServerVersion() override;
    std::unique_ptr<TProviderCursor> Execute(const std::string& sql, const TCursorOptions& options) override;
    std::vector<std::string> GetTables(const std::string& catalog, const std::string& schema,
                                       const std::string& tableType) override;
    std::int64_t ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params) override;
    std::string MatchesParam(const std::string& quotedColumn, const std::string& marker) const override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    sqlite3* Handle() const { return FDb; }
    bool ReadsOnAnyThread() const override { return true; }

    // The field kind for a declared column type (empty when there is none).
    static TFieldType KindOfDeclaredType(const std::string& declared, int* size, int* precision, int* scale);

private:
    void Exec(const char* sql);
    sqlite3* FDb = nullptr;
    bool FSavepoint = false;  // the open transaction is a savepoint in the user's one
};
