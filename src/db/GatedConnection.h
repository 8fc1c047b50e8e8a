#pragma once
// The provider connection a TUniConnection hands out: every call reaches the provider
// through the connection's gate, so that an export's cursor reading on a thread of its
// own (TThreadedReadCursor, for cursors opened with ReadAhead) parks while anything else
// uses the connection: another statement, a count, metadata, a transaction, Disconnect.
// Cursors it returns go through the gate too.
#include <memory>

#include "db/ConnectionGate.h"
#include "db/UniProvider.h"

class TGatedConnection : public TProviderConnection {
public:
    explicit TGatedConnection(std::unique_ptr<TProviderConnection> inner);
    ~TGatedConnection() override;
    TProviderConnection& Inner() const { return *FInner; }

    void Connect(const TConnectParams& params) override;
    void Disconnect() override;
    bool Connected() const override;
    std::string ServerVersion() override;
    std::unique_ptr<TProviderCursor> Execute(const std::string& sql, const TCursorOptions& options) override;
    std::int64_t CountRows(const std::string& sql) override;
    std::int64_t ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params) override;
    std::string ParamMarker(int index) const override;
    std::string MatchesParam(const std::string& quotedColumn, const std::string& marker) const override;
    void ResolveOrigins(std::vector<TFieldDef>& fields) override;
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    std::vector<std::string> GetTables(const std::string& catalog, const std::string& schema,
                                       const std::string& tableType) override;
    bool ReadsOnAnyThread() const override { return FInner->ReadsOnAnyThread(); }

private:
    std::unique_ptr<TProviderConnection> FInner;
    mutable TConnectionGate FGate;
};
