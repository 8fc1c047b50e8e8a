/*
 * Gives the Oracle provider its SQL dialect: identifier quoting, a test query, a row limit through
 * ROWNUM, LOB type names and which queries may be counted.
 */
#include "db/OracleDBHelper.h"

#include <algorithm>
#include <cctype>

REGISTER_CLASS(TOracleDBHelper);

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

// Identifiers are always quoted (and so case-sensitive); a name holding a double quote is
// taken as quoted already.
std::string TOracleDBHelper::QuoteName(const std::string& name) const {
    // No doubling is done, so the name's own quotes must already be balanced.
    if (name.find('"') != std::string::npos) return name;
    return "\"" + name + "\"";
}

std::string TOracleDBHelper::GetTestSql() const { return "select sysdate from dual"; }

std::string TOracleDBHelper::LimitRows(const std::string& sql, int n) const {
    std::string r = sql;
    // The search is case-insensitive: "select * from t" with n = 10 becomes "select * from t where
    // ROWNUM <= 10".
    if (Lower(sql).find("where") == std::string::npos) r += " where";
    return r + " ROWNUM <= " + std::to_string(n);
}

bool TOracleDBHelper::CanCountRecords(const std::string& sql) const {
    std::string l = Lower(sql);
    // A query with " pivot" or " unpivot" anywhere, in any case, is reported as not countable.
    return l.find(" pivot") == std::string::npos && l.find(" unpivot") == std::string::npos;
}

std::string TOracleDBHelper::GetBlobTypeName() const { return "BLOB"; }

std::string TOracleDBHelper::GetClobTypeName() const { return "CLOB"; }
