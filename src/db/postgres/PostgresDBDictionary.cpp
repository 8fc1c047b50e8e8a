/*
 * Reads PostgreSQL's system catalogs to answer the dictionary's questions: which schemas exist,
 * which schema is current, and, for one table, its columns with their types, nullability, defaults
 * and auto-increment flag, plus its index membership. Each catalog query is built as text. The
 * table is named through NameLiteral, and the schema is limited through SchemaCondition, which
 * uses the server's current schema when none is given. GetTableInfo starts from the base class's
 * info, fills it from a column query and then an index query, and hands it to AfterTableInfo.
 */
#include "db/postgres/PostgresDBDictionary.h"

#include "app/Logger.h"
#include "base/StrUtil.h"

REGISTER_CLASS(TPostgresDBDictionary);

namespace {

// Shared tail of the column queries. attnum > 0 skips system columns and attisdropped skips
// dropped ones. The left join on pg_attrdef keeps columns that have no default. Callers append a
// quoted table name and then a schema condition.
const char* kColumnsFrom =
    " from pg_catalog.pg_attribute a"
    " join pg_catalog.pg_class c on c.oid = a.attrelid"
    " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
    " left join pg_catalog.pg_attrdef d on d.adrelid = a.attrelid and d.adnum = a.attnum"
    " where a.attnum > 0 and not a.attisdropped and c.relname = ";

}  // namespace

std::string TPostgresDBDictionary::SchemaCondition(const std::string& schema) const {
    // When CatalogName of the schema is empty, the condition compares with current_schema();
    // otherwise the schema is compared as a quoted literal.
    return CatalogName(schema).empty() ? "n.nspname = current_schema()" : "n.nspname = " + NameLiteral(schema);
}

std::vector<std::string> TPostgresDBDictionary::GetSchemas() {
    std::vector<std::string> names;
    // Toast and temporary schemas are left out. The backslash makes the underscore literal in
    // LIKE, where it would otherwise match any one character.
    for (const auto& row : QueryRows("select nspname from pg_catalog.pg_namespace"
                                     " where nspname not like 'pg\\_toast%' and nspname not like 'pg\\_temp\\_%'"
                                     " order by 1"))
        names.push_back(row.at(0));
    return names;
}

std::string TPostgresDBDictionary::GetCurrentSchema() {
    try {
        auto rows = QueryRows("select current_schema()");
        // A failed query, or one with no row, gives an empty string rather than an error.
        return rows.empty() ? "" : TrimSpace(rows[0].at(0));
    } catch (const std::exception&) {
        return "";
    }
}

TNameValueList TPostgresDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    GlobalLog().Debug("TPostgresDBDictionary.GetDBFieldTypes: " + schema + "." + table);
    TNameValueList types;
    // format_type renders each type as declared, typmod included, such as character varying(255)
    // or numeric(10,2); rows come in column order.
    std::string sql = "select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod)" + std::string(kColumnsFrom) +
                      NameLiteral(table) + " and " + SchemaCondition(schema) + " order by a.attnum";
    for (const auto& row : QueryRows(sql)) types.Add(row.at(0), row.at(1));
    return types;
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    GlobalLog().Debug("TPostgresDBDictionary.GetTableInfo: " + schema + "." + table);
    // Starts from the info the base class returns; the two queries below add to it.
    auto info = TDBDictionary::GetTableInfo(schema, table);
    // Flags come back as the text '-1' or '0'. A column counts as auto-increment when it is an
    // identity column or its default calls nextval(, the form a serial column's default takes.
    std::string columns =
        "select a.attname, pg_catalog.format_type(a.atttypid, a.atttypmod),"
        " case when a.attnotnull then '-1' else '0' end,"
        " coalesce(pg_catalog.pg_get_expr(d.adbin, d.adrelid), ''),"
        " case when a.attidentity <> '' or pg_catalog.pg_get_expr(d.adbin, d.adrelid) like 'nextval(%'"
        " then '-1' else '0' end" +
        std::string(kColumnsFrom) + NameLiteral(table) + " and " + SchemaCondition(schema) + " order by a.attnum";
    for (const auto& row : QueryRows(columns)) {
        const std::string& column = row.at(0);
        info->Columns.push_back(column);
        info->ColumnTypes.Add(column, row.at(1));
        info->NotNull.Add(column, row.at(2));
        info->Defaults.Add(column, row.at(3));
        // NotNull and Defaults get an entry for every column, with '' for no default; only
        // auto-increment columns enter AutoIncrement.
        if (row.at(4) == "-1") info->AutoIncrement.Add(column, "-1");
    }
    // unnest with ordinality turns each index's key array into one row per column, and ord keeps
    // the key order. Sorting by index name and then ord therefore feeds AddIndexColumn each
    // index's columns in sequence. A key entry of 0 matches no column row and drops out.
    std::string indexes =
        "select i.relname, a.attname, case when ix.indisunique then 'UNIQUE' else 'NON_UNIQUE' end,"
        " case when ix.indisprimary then '-1' else '0' end"
        " from pg_catalog.pg_index ix"
        " join pg_catalog.pg_class c on c.oid = ix.indrelid"
        " join pg_catalog.pg_class i on i.oid = ix.indexrelid"
        " join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
        " cross join lateral unnest(ix.indkey::int2[]) with ordinality as k(attnum, ord)"
        " join pg_catalog.pg_attribute a on a.attrelid = c.oid and a.attnum = k.attnum"
        " where c.relname = " +
        NameLiteral(table) + " and " + SchemaCondition(schema) + " order by i.relname, k.ord";
    for (const auto& row : QueryRows(indexes)) {
        info->AddIndexColumn(row.at(0), row.at(1), row.at(2) == "UNIQUE");
        // Every column of the primary-key index is marked '-1' in PrimaryKey.
        if (row.at(3) == "-1") info->PrimaryKey.SetValue(row.at(1), "-1");
    }
    // Runs only after both queries have filled the info.
    AfterTableInfo(schema, table, *info);
    return info;
}
