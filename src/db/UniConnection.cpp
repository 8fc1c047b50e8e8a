#include "db/UniConnection.h"

#include "base/Exception.h"
#include "db/UniProvider.h"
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
    provider->Connect(params);
    FProvider = std::move(provider);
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
