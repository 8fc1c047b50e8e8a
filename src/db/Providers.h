#pragma once
// The registry of database providers: the one place that names them all. A provider is a
// folder under src/db/ whose classes register themselves by name ("T" + type + kind, see
// DBTypes.h); listing its type here offers it in the window and on the command line.
#include <string>
#include <vector>

struct TProviderEntry {
    std::string DBType;  // as shown and as given to dbtype=: "Oracle", "PostgreSQL", ...
};

// The providers in the order the logon dialog offers them.
const std::vector<TProviderEntry>& RegisteredProviders();
