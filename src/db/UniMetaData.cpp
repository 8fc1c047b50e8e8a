// The access layer (Uni*): lists of a connection's database objects.
#include "db/UniMetaData.h"

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "db/UniConnection.h"
#include "db/UniProvider.h"

TUniMetaData::TUniMetaData(TUniConnection* connection) : Connection(connection) {}

// Any earlier rows are dropped first; a missing connection or a kind other than "Tables" raises,
// and a closed connection is connected.
void TUniMetaData::Open() {
    Close();
    if (!Connection) throw Exception("Connection is not defined");
    if (!SameText(MetaDataKind, "Tables")) throw Exception("Unsupported metadata kind: " + MetaDataKind);
    if (!Connection->Connected()) Connection->Connect();
    // A restriction that was not given is passed as an empty string.
    auto get = [this](const char* key) {
        auto it = Restrictions.find(key);
        return it == Restrictions.end() ? std::string() : it->second;
    };
    FRows = Connection->Provider()->GetTables(get("TABLE_CATALOG"), get("TABLE_SCHEMA"), get("TABLE_TYPE"));
}

void TUniMetaData::Close() {
    FRows.clear();
    FPos = 0;
}

std::string TUniMetaData::FieldByName(const std::string& name) const {
    // The current table's name, or empty past the end.
    if (SameText(name, "TABLE_NAME")) return Eof() ? std::string() : FRows[FPos];
    // These fields answer with the restriction that was given, not with a value read from the row.
    if (SameText(name, "TABLE_CATALOG") || SameText(name, "TABLE_SCHEMA") ||
        SameText(name, "TABLE_TYPE")) {
        auto it = Restrictions.find(name);
        return it == Restrictions.end() ? std::string() : it->second;
    }
    // Any other field name raises.
    throw Exception("Field '" + name + "' not found");
}
