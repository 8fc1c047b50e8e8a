#pragma once
// A connection of the access layer: one database through the provider registered under
// ProviderName. Queries, scripts and metadata run on it (UniQuery.h, UniScript.h,
// UniMetaData.h); every value is available as text in the forms of docs/values.md.
#include <memory>
#include <string>
#include <vector>

#include "db/SpecificOptions.h"

class TProviderConnection;
class TUniQuery;

class TUniConnection {
public:
    TUniConnection();
    ~TUniConnection();
    std::string ProviderName;
    std::string Username, Password, Server, Database;
    int Port = 0;
    bool LoginPrompt = false;
    TSpecificOptions SpecificOptions;

    void Connect();  // raises on failure
    void Open() { Connect(); }
    void Close() { Disconnect(); }
    void Disconnect();
    bool Connected() const;
    // Raises "Connection is not connected" when closed.
    std::string GetServerVersion();
    TProviderConnection* Provider() const { return FProvider.get(); }

private:
    friend class TUniQuery;
    // Queries with an open cursor; closed before the provider goes away.
    std::vector<TUniQuery*> FOpenQueries;
    std::unique_ptr<TProviderConnection> FProvider;
};
