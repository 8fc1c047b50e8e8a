#include "db/DBHelper.h"

#include <cctype>

#include "base/StrUtil.h"

REGISTER_CLASS(TDBHelper);

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

std::string TDBHelper::QualifyName(const std::string& schema, const std::string& table) const {
    std::string s = TrimSpace(schema), t = QuoteName(TrimSpace(table));
    return s.empty() ? t : QuoteName(s) + "." + t;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
    std::string r;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) r += ",";
        r += QuoteName(names[i]);
    }
    return r;
}

std::string TDBHelper::GetTestSql() const { return ""; }

std::string TDBHelper::LimitRows(const std::string& sql, int) const { return sql; }

bool TDBHelper::CanCountRecords(const std::string&) const { return true; }

std::string TDBHelper::GetBlobTypeName() const { return "BLOB"; }

std::string TDBHelper::GetClobTypeName() const { return "CLOB"; }

std::string TDBHelper::QuoteString(const std::string& text) const {
    std::string r = "'";
    for (char c : text) {
        if (c == '\'') r += "''";
        else r += c;
    }
    return r + "'";
}

std::string QuoteStandardName(const std::string& name) {
    // A name given in quotes already stays as it is.
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') return name;
    std::string r = "\"";
    for (char c : name) {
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
