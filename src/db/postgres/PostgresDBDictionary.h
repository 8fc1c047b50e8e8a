#pragma once
#include "db/UniDBDictionary.h"

class TPostgresDBDictionary : public TUniDBDictionary {
public:
    std::vector<std::string> GetSchemas() override;
    std::string GetCurrentSchema() override;
    TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;

protected:
    // "n.nspname = <schema>", or the current schema when none is given.
    std::string SchemaCondition(const std::string& schema) const;
};
