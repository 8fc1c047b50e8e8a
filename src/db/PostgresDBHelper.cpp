/*
 * Gives the PostgreSQL provider its SQL dialect; the name quoting and the row limit are free
 * functions so other providers that share the syntax can call them.
 */
#include "db/PostgresDBHelper.h"
#include <cctype>

REGISTER_CLASS(TPostgresDBHelper);

std::string QuoteStandardName(const std::string& name) {
    // A name given in quotes already stays as it is.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name;
    std::string r = "\"";
    for (char c : name) {
        // Inner quotes are doubled: a"b becomes "a""b".
        if (c == '"') r += "\"\"";
        else r += c;
    }
    return r + "\"";
}

std::string LimitRowsWithLimitClause(const std::string& sql, int n) {
    std::string s = sql;
    while (!s.empty() && (s.back() == ';' || std::isspace(static_cast<unsigned char>(s.back())))) s.pop_back();
    // Around the whole query, so a query with its own limit or order stays valid.
    return "select * from (" + s + "\n) limited_rows limit " + std::to_string(n);
}

std::string TPostgresDBHelper::QuoteName(const std::string& name) const { return QuoteStandardName(name); }

std::string TPostgresDBHelper::GetTestSql() const { return "select 1"; }

std::string TPostgresDBHelper::LimitRows(const std::string& sql, int n) const { return LimitRowsWithLimitClause(sql, n); }

std::string TPostgresDBHelper::GetBlobTypeName() const { return "BYTEA"; }

std::string TPostgresDBHelper::GetClobTypeName() const { return "TEXT"; }

std::string TPostgresDBHelper::QuoteString(const std::string& text) const {
    // The E prefix makes backslash an escape, so both quote and backslash are doubled: it's
    // becomes E'it''s' and A\B becomes E'A\\B'.
    std::string r = "E'";
    for (char c : text) {
        // The condition doubles the character by appending it once more before the unconditional
        // append.
        if (c == '\'' || c == '\\') r += c;
        r += c;
    }
    return r + "'";
}
