// The access layer (Uni*): the providers' registry and what a provider's connection does unless it
// overrides it.
#include "db/UniProvider.h"

#include <cctype>
#include <charconv>
#include <mutex>

#include "base/Exception.h"
#include "base/StrUtil.h"

namespace {

// One registry entry: the name as it was registered and the factory that makes that provider's
// connection.
struct TProviderEntry {
    std::string Name;
    TUniProviders::TFactory Factory;
};

// Function-local so that providers registering from static initialisers find it.
std::vector<TProviderEntry>& ProviderList() {
    static std::vector<TProviderEntry> list;
    return list;
}

// Also function-local, so the lock exists on the first call even when that call comes from a
// static initialiser.
std::mutex& ProviderMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// Only the end is trimmed: "select 1 ;\n" becomes "select 1", a text of nothing but blanks and ";"
// becomes empty, and a ";" inside the text stays.
std::string StripStatementEnd(const std::string& sql) {
    size_t n = sql.size();
    while (n > 0 && (std::isspace(static_cast<unsigned char>(sql[n - 1])) || sql[n - 1] == ';')) --n;
    return sql.substr(0, n);
}

// The server does the counting, and FetchRows 1 asks for the single result row. The count comes
// back as text and must parse in full as a 64-bit integer: "42" gives 42, while "42.0" or the ""
// of a NULL raises.
std::int64_t TProviderConnection::CountRows(const std::string& sql) {
    // The line breaks keep a trailing "--" comment of the statement from eating ") a".
    TCursorOptions options;
    options.FetchRows = 1;
    // The trailing ";" is stripped because it could not stand inside the parentheses.
    auto cursor = Execute("select count(*) from (\n" + StripStatementEnd(sql) + "\n) a", options);
    if (!cursor->Fetch()) throw Exception("Count query returned no row");
    std::string_view t = cursor->Text(0);
    std::int64_t n = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw Exception("Cannot access field 'count(*)' as type Integer");
    return n;
}

// Always raises here, so rows are written back only through a provider that overrides this.
std::int64_t TProviderConnection::ExecuteWithParams(const std::string&, const std::vector<TParamValue>&) {
    throw Exception("Changed rows can not be written back on this database");
}

std::string TProviderConnection::ParamMarker(int index) const {
    // For example, index 3 gives "?3".
    return "?" + std::to_string(index);
}

// A plain "=" is never true against NULL, hence the "is null" pair. For column "A" and marker "?1"
// the result is "(A = ?1 or (A is null and ?1 is null))", so the marker appears twice in the text.
std::string TProviderConnection::MatchesParam(const std::string& quotedColumn, const std::string& marker) const {
    return "(" + quotedColumn + " = " + marker + " or (" + quotedColumn + " is null and " + marker + " is null))";
}

// The base leaves the field definitions as they are.
void TProviderConnection::ResolveOrigins(std::vector<TFieldDef>&) {}

// Only providers that bind values write rows back, and they bring their own transactions.
void TProviderConnection::StartTransaction() {
    throw Exception("Changed rows can not be written back on this database");
}

// Commit and Rollback do nothing here, since the base StartTransaction never begins a transaction.
void TProviderConnection::Commit() {}

void TProviderConnection::Rollback() {}

// A name that is already present, compared without case, only gets its factory replaced.
// Registering twice therefore keeps one entry, with its first spelling and at its first position.
void TUniProviders::Register(const std::string& providerName, TFactory factory) {
    std::lock_guard<std::mutex> lock(ProviderMutex());
    for (auto& e : ProviderList())
        if (SameText(e.Name, providerName)) {
            e.Factory = std::move(factory);
            return;
        }
    ProviderList().push_back({providerName, std::move(factory)});
}

bool TUniProviders::IsRegistered(const std::string& providerName) {
    std::lock_guard<std::mutex> lock(ProviderMutex());
    for (auto& e : ProviderList())
        if (SameText(e.Name, providerName)) return true;
    return false;
}

// The factory is copied out under the lock and called after the lock is released. A factory that
// itself calls Register or IsRegistered thus does not deadlock on the non-recursive mutex.
std::unique_ptr<TProviderConnection> TUniProviders::Create(const std::string& providerName) {
    TFactory factory;
    {
        std::lock_guard<std::mutex> lock(ProviderMutex());
        for (auto& e : ProviderList())
            if (SameText(e.Name, providerName)) factory = e.Factory;
    }
    if (!factory) {
        // An empty name gets its own message rather than the "not registered" one.
        if (providerName.empty()) throw Exception("Provider is not defined");
        throw Exception("Provider \"" + providerName + "\" is not registered");
    }
    return factory();
}
