/*
 * Specializes the generic table creator for Oracle: a new column gets nvarchar2(255) when no type
 * is chosen, and table and column names are limited to 30 characters.
 */
#pragma once
// Oracle's table creator: its type list, 30-character names, upper-case proposals.
#include "db/TableCreator.h"

class TOracleTableCreator : public TTableCreator {
public:
    std::vector<std::string> GetTypeList() const override;
    std::vector<std::string> GetTypeModes() const override;
    std::string DefaultType() const override { return "nvarchar2(255)"; }
    int MaxNameLength() const override { return 30; }
    bool CanBePrimaryKey(const std::string& type) const override;
    std::string DefaultClause(const std::string& type, const std::string& text) const override;
    std::string ProposeName(const std::string& name) const override;
};
