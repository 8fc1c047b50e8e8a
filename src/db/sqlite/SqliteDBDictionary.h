#pragma once
// SQLite has no schemas: names are used unqualified (or with an attached database's name).
#include "db/UniDBDictionary.h"

class TSqliteDBDictionary : public TUniDBDictionary {
public:
    std::vector<std::string> GetSchemas() override;
    std::string GetCurrentSchema() override;
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;

protected:
    // "pragma_<name>('<arg>'[, '<schema>'])"
    std::string Pragma(const std::string& name, const std::string& arg, const std::string& schema) const;
};
