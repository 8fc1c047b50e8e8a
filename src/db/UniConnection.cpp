// The access layer (Uni*): a connection to one database through its provider.
#include "db/UniConnection.h"

#include "base/Exception.h"
#include "db/GatedConnection.h"
#include "db/UniQuery.h"

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() {
    Disconnect();
}

void TUniConnection::Connect() {
    if (Connected()) return;
    if (FProvider) Disconnect();  // a broken connection: its cursors go with it
    auto provider = TUniProviders::Create(ProviderName);
    TConnectParams params;
    params.Username = Username;
    params.Password = Password;
    params.Server = Server;
    params.Database = Database;
    params.Port = Port;
    params.Options = SpecificOptions;
    // Every use of the provider goes through the gate: a cursor may read on a thread of its own.
    auto gated = std::make_unique<TGatedConnection>(std::move(provider));
    gated->Connect(params);
    FProvider = std::move(gated);
}

void TUniConnection::Disconnect() {
    // Cursors live on the provider's connection: close them first.
    while (!FOpenQueries.empty()) FOpenQueries.back()->Close();
    if (FProvider) {
        FProvider->Disconnect();
        FProvider.reset();
    }
}

bool TUniConnection::Connected() const {
    return FProvider && FProvider->Connected();
}

std::string TUniConnection::GetServerVersion() {
    if (!Connected()) throw Exception("Connection is not connected");
    return FProvider->ServerVersion();
}
