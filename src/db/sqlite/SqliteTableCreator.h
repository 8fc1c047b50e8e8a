#pragma once
// SQLite's table creator: its type names (affinities), names without a length limit, and
// "integer primary key autoincrement" for a sole integer key.
#include "db/TableCreator.h"

class TSqliteTableCreator : public TTableCreator {
public:
    std::vector<std::string> GetTypeList() const override;
    std::vector<std::string> GetTypeModes() const override;
    std::string DefaultType() const override { return "TEXT"; }
    std::string DefaultClause(const std::string& type, const std::string& text) const override;

protected:
    std::string ColumnType(const TColumnDef& column, bool soleKey) const override;
    std::string KeyConstraint(const TTableDef& def, const std::vector<std::string>& keys) const override;
};
