/*
 * Declares the Oracle data-dictionary reader: overrides of TUniDBDictionary's four catalog
 * getters, plus each getter's statement as a public method, static for the two that take no names
 * and const for the four built from schema and table.
 */
#pragma once
#include "db/UniDBDictionary.h"

class TOracleDBDictionary : public TUniDBDictionary {
public:
    std::vector<std::string> GetSchemas() override;
    std::string GetCurrentSchema() override;
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;

    // The statements sent, names already inserted.
    static const char* SchemasSql();
    static const char* CurrentSchemaSql();
    std::string FieldTypesSql(const std::string& schema, const std::string& table) const;
    std::string ColumnsSql(const std::string& schema, const std::string& table) const;
    std::string IndexesSql(const std::string& schema, const std::string& table) const;
    std::string PrimaryKeySql(const std::string& schema, const std::string& table) const;
};
