// The only file outside a provider's folder that includes a provider's header (the layer
// check enforces it): each entry names its logon option class, so a provider whose class
// is renamed or gone fails here, at build time, and not when its type is first chosen.
#include "db/Providers.h"

#include <type_traits>

#include "db/DBLogonOption.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/postgres/PostgresDBLogonOption.h"
#include "db/sqlite/SqliteDBLogonOption.h"

namespace {
template <class TOption>
TProviderEntry Provider(const char* dbType) {
    static_assert(std::is_base_of_v<TDBLogonOption, TOption>, "a provider's logon option derives from TDBLogonOption");
    return {dbType};
}
}  // namespace

const std::vector<TProviderEntry>& RegisteredProviders() {
    static const std::vector<TProviderEntry> providers = {
        Provider<TOracleDBLogonOption>("Oracle"),
        Provider<TPostgresDBLogonOption>("PostgreSQL"),
        Provider<TSqliteDBLogonOption>("SQLite"),
    };
    return providers;
}
