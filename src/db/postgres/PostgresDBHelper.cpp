/*
 * Supplies PostgreSQL's SQL spellings to the shared helper: standard identifier quoting, a LIMIT
 * clause for row caps, BYTEA and TEXT for large values, and escape-string literals.
 */
#include "db/postgres/PostgresDBHelper.h"

REGISTER_CLASS(TPostgresDBHelper);

std::string TPostgresDBHelper::QuoteName(const std::string& name) const { return QuoteStandardName(name); }

std::string TPostgresDBHelper::GetTestSql() const { return "select 1"; }

std::string TPostgresDBHelper::LimitRows(const std::string& sql, int n) const { return LimitRowsWithLimitClause(sql, n); }

std::string TPostgresDBHelper::GetBlobTypeName() const { return "BYTEA"; }

std::string TPostgresDBHelper::GetClobTypeName() const { return "TEXT"; }

std::string TPostgresDBHelper::QuoteString(const std::string& text) const {
    std::string r = "E'";
    for (char c : text) {
        if (c == '\'' || c == '\\') r += c;
        r += c;
    }
    return r + "'";
}
