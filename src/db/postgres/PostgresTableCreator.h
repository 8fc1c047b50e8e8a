/*
 * Declares what new PostgreSQL tables may use: the offered type list, varchar(255) as the default
 * type, which types may be keys, and the column tail and default clauses that the shared creator
 * asks for.
 */
#pragma once
// PostgreSQL's table creator: its type list, 63-character names, identity columns.
#include "db/TableCreator.h"

class TPostgresTableCreator : public TTableCreator {
public:
    std::vector<std::string> GetTypeList() const override;
    std::vector<std::string> GetTypeModes() const override;
    std::string DefaultType() const override { return "varchar(255)"; }
    // 63 is the longest identifier PostgreSQL keeps without truncating it.
    int MaxNameLength() const override { return 63; }
    bool CanBePrimaryKey(const std::string& type) const override;
    std::string DefaultClause(const std::string& type, const std::string& text) const override;
    std::string ProposeName(const std::string& name) const override;

protected:
    std::string ColumnTail(const TColumnDef& column, bool notNull, bool soleKey) const override;
};
