/*
 * Base dictionary behaviour shared by every database type: binding to a connection, the dialect
 * helper made for its provider, and defaults that subclasses override. Most catalogue queries here
 * return empty results or pass names through. SQL texts are built through the helper's QualifyName
 * and QuoteString, so a helper must exist, which only SetConnection with a non-null connection
 * provides.
 */
#include "db/DBDictionary.h"


#include "db/DBTypes.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "base/StrUtil.h"

TDBDictionary::TDBDictionary() = default;

TDBDictionary::~TDBDictionary() = default;

// The old helper is dropped first, so binding a null connection leaves Helper and Conn raising
// until the next binding.
void TDBDictionary::SetConnection(TUniConnection* connection) {
    Connection = connection;
    FHelper.reset();
    if (connection) FHelper = TRttiUtil::CreateAs<TDBHelper>(DBClassName(connection->ProviderName, "DBHelper"));
}

TDBHelper& TDBDictionary::Helper() const {
    if (!FHelper) throw Exception("The dictionary has no connection.");
    return *FHelper;
}

TUniConnection& TDBDictionary::Conn() const {
    if (!Connection) throw Exception("The dictionary has no connection.");
    return *Connection;
}

// Reads every row at once, each field as text in column order; an empty result gives an empty
// vector.
std::vector<std::vector<std::string>> TDBDictionary::QueryRows(const std::string& sql) const {
    TUniQuery q(&Conn());
    q.SQL = sql;
    q.Open();
    std::vector<std::vector<std::string>> rows;
    while (!q.Eof()) {
        std::vector<std::string> row;
        for (int i = 0; i < q.FieldCount(); ++i) row.push_back(q.Fields(i).AsString());
        rows.push_back(std::move(row));
        q.Next();
    }
    return rows;
}

void TDBDictionary::GetIndexes(const std::string&, const std::string&, TTableInfo&) {}

void TDBDictionary::AfterTableInfo(const std::string&, const std::string&, TTableInfo&) {}

std::string TDBDictionary::NormalizeName(const std::string& name) const { return name; }

std::string TDBDictionary::GetConnectionText() const { return ""; }

std::vector<std::string> TDBDictionary::GetTables(const std::string&) { return {}; }

std::vector<std::string> TDBDictionary::GetViews(const std::string&) { return {}; }

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string&, const std::string&) { return {}; }

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    auto info = std::make_unique<TTableInfo>();
    info->Schema = schema;
    info->TableName = table;
    return info;
}

std::vector<std::string> TDBDictionary::GetUniqueKeyColumns(const std::string&, const std::string&) { return {}; }

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
    return "drop table " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
    return Helper().QualifyName(schema, table);
}

std::string TDBDictionary::GetSelectAllSql(const std::string& schema, const std::string& table) const {
    return "select * from " + GetQualifiedName(schema, table);
}

bool TDBDictionary::CanCountRecords(const std::string& sql) const { return Helper().CanCountRecords(sql); }

// Without a connection the provider name is empty, so the answer is true; only the three named
// providers, compared without case, report no schemas.
bool TDBDictionary::HasSchemas() const {
    std::string p = Connection ? Connection->ProviderName : "";
    return !(SameText(p, "access") || SameText(p, "sqlite") ||
             SameText(p, "dbf"));
}

// For "a""b" the outer quotes are dropped and the doubled quote collapses, giving a"b; a text
// without its closing quote keeps everything after the opening one.
std::string TDBDictionary::CatalogName(const std::string& name) {
    std::string t = TrimSpace(name);
    if (t.empty() || t[0] != '"') return t;
    std::string inner = t.substr(1, t.size() >= 2 && t.back() == '"' ? t.size() - 2 : t.size() - 1);
    std::string r;
    for (size_t i = 0; i < inner.size(); ++i) {
        r += inner[i];
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return r;
}

std::string TDBDictionary::NameLiteral(const std::string& name) const {
    // Escaped, so a name holding a quote cannot change the statement.
    return Helper().QuoteString(CatalogName(name));
}
