#include "db/sqlite/SqliteDBDictionary.h"


#include <algorithm>
#include <cctype>

#include "app/Logger.h"
#include "base/StrUtil.h"

REGISTER_CLASS(TSqliteDBDictionary);

std::vector<std::string> TSqliteDBDictionary::GetSchemas() { return {}; }

std::string TSqliteDBDictionary::GetCurrentSchema() { return ""; }

std::string TSqliteDBDictionary::Pragma(const std::string& name, const std::string& arg,
                                        const std::string& schema) const {
    std::string r = "pragma_" + name + "(" + NameLiteral(arg);
    // The schema becomes a second argument only when CatalogName gives a non-empty name for it;
    // otherwise the call carries arg alone.
    if (!CatalogName(schema).empty()) r += ", " + NameLiteral(schema);
    return r + ")";
}

TNameValueList TSqliteDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    GlobalLog().Debug("TSqliteDBDictionary.GetDBFieldTypes: " + schema + "." + table);
    TNameValueList types;
    // Ordering by cid keeps the columns in their declared order.
    for (const auto& row : QueryRows("select name, type from " + Pragma("table_info", table, schema) + " order by cid"))
        types.Add(row.at(0), row.at(1));
    return types;
}

std::unique_ptr<TTableInfo> TSqliteDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    GlobalLog().Debug("TSqliteDBDictionary.GetTableInfo: " + schema + "." + table);
    auto info = TDBDictionary::GetTableInfo(schema, table);
    auto columns = QueryRows("select name, type, \"notnull\", coalesce(dflt_value, ''), pk from " +
                             Pragma("table_info", table, schema) + " order by cid");
    // Key columns are counted first because the rowid case below applies only when exactly one
    // column is in the key. The pk value is a column's 1-based place in the key, or 0 when the
    // column is not in it.
    int keyColumns = 0;
    for (const auto& row : columns)
        if (row.at(4) != "0") ++keyColumns;
    for (const auto& row : columns) {
        const std::string& column = row.at(0);
        info->Columns.push_back(column);
        info->ColumnTypes.Add(column, LowerCase(row.at(1)));
        // Flags are stored as "-1" for true and "0" for false, as with PrimaryKey and
        // AutoIncrement below.
        info->NotNull.Add(column, row.at(2) == "0" ? "0" : "-1");
        info->Defaults.Add(column, row.at(3));
        if (row.at(4) != "0") {
            info->PrimaryKey.Add(column, "-1");
            // A lone INTEGER PRIMARY KEY is the rowid: SQLite fills it.
            if (keyColumns == 1 && SameText(row.at(1), "integer")) info->AutoIncrement.Add(column, "-1");
        }
    }
    for (const auto& index : QueryRows("select name, \"unique\" from " + Pragma("index_list", table, schema) + " order by seq")) {
        // index_info gives a null name for an expression column or the rowid; coalesce turns that
        // into '' and such entries are skipped, while the index's unique flag is passed with each
        // kept column.
        for (const auto& col : QueryRows("select coalesce(name, '') from " + Pragma("index_info", index.at(0), schema) +
                                         " order by seqno"))
            if (!col.at(0).empty()) info->AddIndexColumn(index.at(0), col.at(0), index.at(1) != "0");
    }
    AfterTableInfo(schema, table, *info);
    return info;
}
