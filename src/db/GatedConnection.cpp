/*
 * Wraps a provider connection so that each call on it, and on the cursors it hands out, runs while
 * holding the connection's gate, one TUse per call. Execute decides how rows are read afterwards:
 * either through a gated wrapper whose every call takes the gate again, or through a threaded read
 * cursor given the same gate. The gate is a member of the connection, and cursors keep a reference
 * to it, so they must be destroyed before the connection.
 */
#include "db/GatedConnection.h"

#include "db/ThreadedReadCursor.h"

namespace {

// A cursor read on the connection's own thread: each call waits for the gate.
class TGatedCursor : public TProviderCursor {
public:
    TGatedCursor(std::unique_ptr<TProviderCursor> inner, TConnectionGate& gate) : FInner(std::move(inner)), FGate(gate) {}
    // The inner cursor is released inside the gate, so its release does not overlap another call
    // on the connection.
    ~TGatedCursor() override {
        TConnectionGate::TUse use(FGate);
        FInner.reset();
    }
    // These three are answered without taking the gate.
    bool ReturnsRows() const override { return FInner->ReturnsRows(); }
    std::int64_t RowsAffected() const override { return FInner->RowsAffected(); }
    const std::vector<TFieldDef>& Fields() const override { return FInner->Fields(); }
    // Each fetch takes and releases the gate, so other calls on the connection can run between
    // rows.
    bool Fetch() override {
        TConnectionGate::TUse use(FGate);
        return FInner->Fetch();
    }
    bool IsNull(int index) const override {
        TConnectionGate::TUse use(FGate);
        return FInner->IsNull(index);
    }
    std::string_view Text(int index) override {
        TConnectionGate::TUse use(FGate);
        return FInner->Text(index);
    }
    std::string Bytes(int index) override {
        TConnectionGate::TUse use(FGate);
        return FInner->Bytes(index);
    }
    bool IsBinary(int index) override {
        TConnectionGate::TUse use(FGate);
        return FInner->IsBinary(index);
    }
    void Native(int index, TNativeValue& value) override {
        TConnectionGate::TUse use(FGate);
        FInner->Native(index, value);
    }

private:
    std::unique_ptr<TProviderCursor> FInner;
    TConnectionGate& FGate;
};

}  // namespace

TGatedConnection::TGatedConnection(std::unique_ptr<TProviderConnection> inner) : FInner(std::move(inner)) {}

// The inner connection is released inside the gate, after any call in progress.
TGatedConnection::~TGatedConnection() {
    TConnectionGate::TUse use(FGate);
    FInner.reset();
}

void TGatedConnection::Connect(const TConnectParams& params) {
    TConnectionGate::TUse use(FGate);
    FInner->Connect(params);
}

void TGatedConnection::Disconnect() {
    TConnectionGate::TUse use(FGate);
    FInner->Disconnect();
}

bool TGatedConnection::Connected() const {
    TConnectionGate::TUse use(FGate);
    return FInner->Connected();
}

std::string TGatedConnection::ServerVersion() {
    TConnectionGate::TUse use(FGate);
    return FInner->ServerVersion();
}

std::unique_ptr<TProviderCursor> TGatedConnection::Execute(const std::string& sql, const TCursorOptions& options) {
    std::unique_ptr<TProviderCursor> cursor;
    {
        TConnectionGate::TUse use(FGate);
        cursor = FInner->Execute(sql, options);
        // Without read-ahead, for a statement that returns no rows, or for a provider that cannot
        // be read on any thread, the cursor is wrapped so each call takes the gate.
        if (!options.ReadAhead || !cursor->ReturnsRows() || !FInner->ReadsOnAnyThread())
            return std::make_unique<TGatedCursor>(std::move(cursor), FGate);
    }
    // This is reached only when all three conditions hold. The use ends with the block above,
    // before the threaded cursor is built with the same gate.
    return std::make_unique<TThreadedReadCursor>(std::move(cursor), FGate);
}

std::int64_t TGatedConnection::CountRows(const std::string& sql) {
    TConnectionGate::TUse use(FGate);
    return FInner->CountRows(sql);
}

std::int64_t TGatedConnection::ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params) {
    TConnectionGate::TUse use(FGate);
    return FInner->ExecuteWithParams(sql, params);
}

// Marker and match texts are obtained without taking the gate.
std::string TGatedConnection::ParamMarker(int index) const {
    return FInner->ParamMarker(index);
}

std::string TGatedConnection::MatchesParam(const std::string& quotedColumn, const std::string& marker) const {
    return FInner->MatchesParam(quotedColumn, marker);
}

void TGatedConnection::ResolveOrigins(std::vector<TFieldDef>& fields) {
    TConnectionGate::TUse use(FGate);
    FInner->ResolveOrigins(fields);
}

void TGatedConnection::StartTransaction() {
    TConnectionGate::TUse use(FGate);
    FInner->StartTransaction();
}

void TGatedConnection::Commit() {
    TConnectionGate::TUse use(FGate);
    FInner->Commit();
}

void TGatedConnection::Rollback() {
    TConnectionGate::TUse use(FGate);
    FInner->Rollback();
}

std::vector<std::string> TGatedConnection::GetTables(const std::string& catalog, const std::string& schema,
                                                     const std::string& tableType) {
    TConnectionGate::TUse use(FGate);
    return FInner->GetTables(catalog, schema, tableType);
}
