/*
 * Reads schema and table metadata from Oracle's data dictionary for the generic dictionary layer.
 * Each getter builds its statement with the matching *Sql method, runs it through QueryRows and
 * reads the row values by position, so the column order of each SELECT list must stay as written.
 * Table and schema names enter the SQL only through NameLiteral, and the owner condition is added
 * only when CatalogName(schema) is non-empty. GetTableInfo extends the base result with columns,
 * then index columns, then primary-key columns.
 */
#include "db/oracle/OracleDBDictionary.h"

#include <algorithm>
#include <cctype>

#include "app/Logger.h"
#include "db/UniConnection.h"
#include "base/StrUtil.h"

REGISTER_CLASS(TOracleDBDictionary);

// The union adds a PUBLIC row next to the users, and the order by sorts the combined list.
const char* TOracleDBDictionary::SchemasSql() {
    return "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1";
}

const char* TOracleDBDictionary::CurrentSchemaSql() {
    return "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual";
}

std::string TOracleDBDictionary::FieldTypesSql(const std::string& schema, const std::string& table) const {
    std::string sql = "SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME=" + NameLiteral(table) + " ";
    if (!CatalogName(schema).empty()) sql += " and OWNER=" + NameLiteral(schema) + " ";
    return sql + " order by COLUMN_ID";
}

std::string TOracleDBDictionary::ColumnsSql(const std::string& schema, const std::string& table) const {
    std::string sql =
        "SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT FROM "
        "ALL_TAB_COLUMNS WHERE TABLE_NAME=" +
        NameLiteral(table) + " ";
    if (!CatalogName(schema).empty()) sql += " and OWNER=" + NameLiteral(schema) + " ";
    return sql + " order by COLUMN_ID";
}

// Unlike the other statements this reads the USER_ views, which cover the current user's indexes;
// the owner condition narrows them further, and the rows come without ordering.
std::string TOracleDBDictionary::IndexesSql(const std::string& schema, const std::string& table) const {
    std::string sql =
        "SELECT c.column_name, i.index_name, i.uniqueness FROM user_ind_columns c, user_indexes i where "
        "c.index_name=i.index_name and c.table_name=i.table_name and i.TABLE_NAME=" +
        NameLiteral(table) + " ";
    if (!CatalogName(schema).empty()) sql += " and i.TABLE_OWNER=" + NameLiteral(schema) + " ";
    return sql;
}

std::string TOracleDBDictionary::PrimaryKeySql(const std::string& schema, const std::string& table) const {
    std::string sql =
        "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = 'P' "
        "AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND cons.owner = "
        "cols.owner AND cons.table_name=" +
        NameLiteral(table) + " ";
    if (!CatalogName(schema).empty()) sql += "AND cons.owner=" + NameLiteral(schema) + " ";
    return sql;
}

std::vector<std::string> TOracleDBDictionary::GetSchemas() {
    std::vector<std::string> names;
    for (const auto& row : QueryRows(SchemasSql())) names.push_back(row.at(0));
    return names;
}

// Both an empty result and any std::exception from the query give an empty string instead of an
// error.
std::string TOracleDBDictionary::GetCurrentSchema() {
    try {
        auto rows = QueryRows(CurrentSchemaSql());
        return rows.empty() ? "" : TrimSpace(rows[0].at(0));
    } catch (const std::exception&) {
        return "";
    }
}

TNameValueList TOracleDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
    GlobalLog().Debug("TOracleDBDictionary.GetDBFieldTypes: " + schema + "." + table);
    TNameValueList types;
    for (const auto& row : QueryRows(FieldTypesSql(schema, table))) types.Add(row.at(0), row.at(1));
    return types;
}

std::unique_ptr<TTableInfo> TOracleDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
    GlobalLog().Debug("TOracleDBDictionary.GetTableInfo: " + schema + "." + table);
    auto info = TDBDictionary::GetTableInfo(schema, table);
    for (const auto& row : QueryRows(ColumnsSql(schema, table))) {
        // COLUMN_NAME, DATA_TYPE, CHAR_LENGTH, DATA_PRECISION, DATA_SCALE, NULLABLE, DATA_DEFAULT
        const std::string& column = row.at(0);
        std::string type = LowerCase(row.at(1));
        // Precision and scale, or character length, are folded into the type: NUMBER with 10 and 2
        // becomes "number(10,2)", VARCHAR2 with 40 becomes "varchar2(40)"; other types are only
        // lowercased.
        if (type == "number") type = "number(" + row.at(3) + "," + row.at(4) + ")";
        else if (type.find("char") != std::string::npos) type += "(" + row.at(2) + ")";
        info->Columns.push_back(column);
        info->ColumnTypes.Add(column, type);
        // Flags use "-1" for set and "0" for not set, like the primary-key entries below.
        info->NotNull.Add(column, row.at(5) == "N" ? "-1" : "0");
        info->Defaults.Add(column, row.at(6));
    }
    for (const auto& row : QueryRows(IndexesSql(schema, table)))
        info->AddIndexColumn(row.at(1), row.at(0), row.at(2) == "UNIQUE");
    for (const auto& row : QueryRows(PrimaryKeySql(schema, table))) info->PrimaryKey.SetValue(row.at(0), "-1");
    return info;
}
