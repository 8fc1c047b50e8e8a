#pragma once
// The access layer (Uni*): lists of a connection's database objects (kind "Tables": tables and
// views).
#include <cstddef>
#include <string>
#include <vector>

#include "db/SpecificOptions.h"

class TUniConnection;

class TUniMetaData {
public:
    explicit TUniMetaData(TUniConnection* connection = nullptr);
    TUniConnection* Connection = nullptr;
    std::string MetaDataKind = "Tables";
    TSpecificOptions Restrictions;  // "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_TYPE"
    void Open();
    void Close();
    bool Eof() const { return FPos >= FRows.size(); }
    void Next() { ++FPos; }
    // Column "TABLE_NAME" (also "TABLE_SCHEMA", "TABLE_TYPE").
    std::string FieldByName(const std::string& name) const;
    const std::vector<std::string>& Names() const { return FRows; }

private:
    std::vector<std::string> FRows;
    size_t FPos = 0;
};
