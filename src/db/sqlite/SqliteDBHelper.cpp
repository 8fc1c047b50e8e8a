/*
 * Supplies SQLite's dialect details: standard identifier quoting, row limits through a LIMIT
 * clause, and BLOB and TEXT as the large binary and text type names.
 */
#include "db/sqlite/SqliteDBHelper.h"

REGISTER_CLASS(TSqliteDBHelper);

std::string TSqliteDBHelper::QuoteName(const std::string& name) const { return QuoteStandardName(name); }

std::string TSqliteDBHelper::LimitRows(const std::string& sql, int n) const { return LimitRowsWithLimitClause(sql, n); }

std::string TSqliteDBHelper::GetBlobTypeName() const { return "BLOB"; }

std::string TSqliteDBHelper::GetClobTypeName() const { return "TEXT"; }
