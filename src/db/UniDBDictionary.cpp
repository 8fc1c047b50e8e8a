// The access layer (Uni*): the dictionary of tables and views over the access layer's metadata.
#include "db/UniDBDictionary.h"

#include "db/DBLogonOption.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"

std::string TUniDBDictionary::GetConnectionText() const {
    // Without a connection the text is empty.
    return Connection ? MakeEntryName(*Connection) : std::string();
}

std::vector<std::string> TUniDBDictionary::GetTableNames(const std::string& schema, const std::string& tableType) {
    TUniMetaData meta(&Conn());
    meta.MetaDataKind = "Tables";
    meta.Restrictions["TABLE_CATALOG"] = Conn().Database;
    // The schema is normalized, the catalog is the connection's database, and tableType selects
    // tables or views.
    meta.Restrictions["TABLE_SCHEMA"] = NormalizeName(schema);
    meta.Restrictions["TABLE_TYPE"] = tableType;
    meta.Open();
    std::vector<std::string> names;
    // One name per metadata row.
    for (; !meta.Eof(); meta.Next()) names.push_back(meta.FieldByName("TABLE_NAME"));
    return names;
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string& schema) { return GetTableNames(schema, "TABLE"); }

std::vector<std::string> TUniDBDictionary::GetViews(const std::string& schema) { return GetTableNames(schema, "VIEW"); }

std::unique_ptr<TTableInfo> TUniDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    // The base class creates the info; this adds each column with its type text, then the indexes,
    // then whatever AfterTableInfo fills in.
    auto info = TDBDictionary::GetTableInfo(schema, table);
    for (const auto& [column, type] : GetDBFieldTypes(schema, table)) {
        info->Columns.push_back(column);
        info->ColumnTypes.Add(column, type);
    }
    GetIndexes(schema, table, *info);
    AfterTableInfo(schema, table, *info);
    return info;
}
