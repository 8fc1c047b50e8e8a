#include "db/oracle/OracleDBHelper.h"
#include "base/StrUtil.h"

#include <algorithm>
#include <cctype>

REGISTER_CLASS(TOracleDBHelper);

namespace {

// Whether the text has a WHERE keyword of its own: not inside quotes, names or comments,
// and not as part of a longer word.
bool HasWhereKeyword(const std::string& sql) {
    const std::string l = LowerCase(sql);
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; };
    for (size_t i = 0; i < l.size();) {
        char c = l[i];
        if (c == '\'' || c == '"') {
            size_t e = l.find(c, i + 1);
            i = e == std::string::npos ? l.size() : e + 1;
        } else if (c == '-' && i + 1 < l.size() && l[i + 1] == '-') {
            size_t e = l.find('\n', i);
            i = e == std::string::npos ? l.size() : e + 1;
        } else if (c == '/' && i + 1 < l.size() && l[i + 1] == '*') {
            size_t e = l.find("*/", i + 2);
            i = e == std::string::npos ? l.size() : e + 2;
        } else if (word(c)) {
            size_t e = i;
            while (e < l.size() && word(l[e])) ++e;
            if (l.compare(i, e - i, "where") == 0) return true;
            i = e;
        } else {
            ++i;
        }
    }
    return false;
}

}  // namespace

// Identifiers are always quoted (and so case-sensitive); a name that is quoted already
// stays as it is. Any other double quote is doubled: Oracle then refuses the name rather
// than reading the rest of it as SQL.
std::string TOracleDBHelper::QuoteName(const std::string& name) const { return QuoteStandardName(name); }

std::string TOracleDBHelper::GetTestSql() const { return "select sysdate from dual"; }

// A text without a WHERE clause gets "where ROWNUM <= n". A text with one is wrapped: the
// bare condition after it would make invalid SQL or bind to only part of an OR. A name
// that merely contains "where" ("NOWHERE") is no clause.
std::string TOracleDBHelper::LimitRows(const std::string& sql, int n) const {
    if (HasWhereKeyword(sql)) return "select * from (" + sql + ") where ROWNUM <= " + std::to_string(n);
    return sql + " where ROWNUM <= " + std::to_string(n);
}

bool TOracleDBHelper::CanCountRecords(const std::string& sql) const {
    std::string l = LowerCase(sql);
    return l.find(" pivot") == std::string::npos && l.find(" unpivot") == std::string::npos;
}

std::string TOracleDBHelper::GetBlobTypeName() const { return "BLOB"; }

std::string TOracleDBHelper::GetClobTypeName() const { return "CLOB"; }
