/*
 * Adapts table creation to SQLite: a fixed list of type names, DEFAULT clauses chosen by type, and
 * the AUTOINCREMENT rowid key. ColumnType and KeyConstraint share AutoKey, so a column written
 * inline as INTEGER PRIMARY KEY AUTOINCREMENT never also gets a separate key constraint.
 */
#include "db/sqlite/SqliteTableCreator.h"

#include "base/StrUtil.h"

REGISTER_CLASS(TSqliteTableCreator);

namespace {
// True only for an auto-increment column typed INTEGER, in any case and trimmed, that is the sole
// key column.
bool AutoKey(const TColumnDef& column, bool soleKey) {
    return soleKey && column.AutoIncrement && SameText(TrimSpace(column.Type), "INTEGER");
}
}  // namespace

std::vector<std::string> TSqliteTableCreator::GetTypeList() const {
    return {"BLOB", "BOOLEAN", "DATE", "DATETIME", "INTEGER", "NUMERIC", "REAL", "TEXT", "VARCHAR(255)"};
}

std::vector<std::string> TSqliteTableCreator::GetTypeModes() const { return {"TEXT"}; }

std::string TSqliteTableCreator::DefaultClause(const std::string& type, const std::string& text) const {
    // DATE and DATETIME always default to the current date or time, whatever text holds; numeric
    // types take the text unquoted only when it reads as a number.
    if (SameText(type, "DATE")) return " DEFAULT CURRENT_DATE ";
    if (SameText(type, "DATETIME")) return " DEFAULT CURRENT_TIMESTAMP ";
    if ((SameText(type, "INTEGER") || SameText(type, "NUMERIC") || SameText(type, "REAL") ||
         SameText(type, "BOOLEAN")) &&
        IsNumberText(text))
        return " DEFAULT " + TrimSpace(text) + " ";
    std::string quoted;
    // Single quotes are doubled, so O'Neil becomes 'O''Neil'.
    for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return " DEFAULT '" + quoted + "' ";
}

std::string TSqliteTableCreator::ColumnType(const TColumnDef& column, bool soleKey) const {
    // Only a column declared exactly so numbers its rows itself.
    if (AutoKey(column, soleKey)) return "INTEGER PRIMARY KEY AUTOINCREMENT";
    return TTableCreator::ColumnType(column, soleKey);
}

std::string TSqliteTableCreator::KeyConstraint(const TTableDef& def, const std::vector<std::string>& keys) const {
    for (const auto& c : def.Columns)
        if (c.PrimaryKey && AutoKey(c, keys.size() == 1)) return "";
    return TTableCreator::KeyConstraint(def, keys);
}
