#pragma once
// Creating a table from the table-creation dialog: a database's type list, the checks of
// names and rows with their messages, and the statements. One creator per database type,
// created by name for the kind "TableCreator" ("UOracleTableCreator.TOracleTableCreator").
#include <string>
#include <vector>

#include "app/RttiUtil.h"

class TDBDictionary;
class TUniSqlExecutor;

struct TColumnDef {
    std::string Name;
    std::string Type;
    std::string Default;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoIncrement = false;
};

struct TIndexDef {
    std::string Name;
    std::string Columns;              // column names joined by ","
    std::string Kind = "NON_UNIQUE";  // "UNIQUE" or "NON_UNIQUE"
};

struct TTableDef {
    std::string Schema;
    std::string Name;
    std::vector<TColumnDef> Columns;
    std::vector<TIndexDef> Indexes;
};

// Where a failed check puts the focus: the table name, or a row (0-based) of a grid.
struct TTableCheck {
    enum TPlace { tpNone, tpTableName, tpColumn, tpIndex };
    TPlace Place = tpNone;
    int Row = -1;
    int Field = 0;  // the grid column: 0 name, 1 type (or index columns), 4 primary key
    std::string Message;
    bool Ok() const { return Place == tpNone; }
};

class TTableCreator : public TObject {
public:
    TUniSqlExecutor* Executor = nullptr;  // borrowed
    TDBDictionary* Dictionary = nullptr;  // borrowed: qualified and quoted names

    // The data types of the "Data Type" drop-down, in order.
    virtual std::vector<std::string> GetTypeList() const = 0;
    // The "Field Type " entries besides "Auto Detect".
    virtual std::vector<std::string> GetTypeModes() const;
    // The type of a row that has none.
    virtual std::string DefaultType() const = 0;
    // Longest table, field and index name; 0 for no limit.
    virtual int MaxNameLength() const;
    virtual bool CanBePrimaryKey(const std::string& type) const;
    // " DEFAULT ... " for a default text, by type.
    virtual std::string DefaultClause(const std::string& type, const std::string& text) const = 0;
    // A name the dialog proposes (Oracle upper-cases it).
    virtual std::string ProposeName(const std::string& name) const;
    // The type proposed for a column read from a table's structure.
    virtual std::string ProposeType(const std::string& nativeType) const;

    // The name rules; what is a "Table Name", "Field Name" or "Index Name"; "" when good.
    std::string CheckName(const std::string& what, const std::string& name) const;
    // Every check of "OK" in order; the first failure. A primary key on a type that cannot
    // carry one is taken off the row (def is changed then).
    TTableCheck Check(TTableDef& def) const;
    // The statements "OK" runs: the table, then its indexes.
    virtual std::vector<std::string> BuildSql(const TTableDef& def) const;
    // Runs the statements through the executor; raises with the server's message.
    void Create(const TTableDef& def) const;

    // Whether the text is a number literal (a default put in without quotes).
    static bool IsNumberText(const std::string& text);
    // Whether the text begins with the prefix, without regard to case.
    static bool StartsText(const std::string& text, const std::string& prefix);

protected:
    std::string QuoteName(const std::string& name) const;
    std::string QualifiedName(const TTableDef& def) const;
    // The column definition after its quoted name and type (defaults, not null, ...).
    virtual std::string ColumnTail(const TColumnDef& column, bool notNull, bool soleKey) const;
    virtual std::string ColumnType(const TColumnDef& column, bool soleKey) const;
    // The primary key clause; "" when the columns carry it.
    virtual std::string KeyConstraint(const TTableDef& def, const std::vector<std::string>& keys) const;
    virtual std::string IndexName(const TTableDef& def, const TIndexDef& index) const;
};

std::vector<std::string> SplitIndexColumns(const std::string& columns);
