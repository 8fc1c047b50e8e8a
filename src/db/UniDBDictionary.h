#pragma once
// The dictionary over the access layer: tables and views through its metadata.
#include "db/DBDictionary.h"

class TUniDBDictionary : public TDBDictionary {
public:
    std::string GetConnectionText() const override;
    std::vector<std::string> GetTables(const std::string& schema) override;
    std::vector<std::string> GetViews(const std::string& schema) override;
    std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table) override;

protected:
    std::vector<std::string> GetTableNames(const std::string& schema, const std::string& tableType);
};
