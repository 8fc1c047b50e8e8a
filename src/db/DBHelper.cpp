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

bool IsQuotedName(const std::string& name) {
    // One or more identifiers, each in double quotes with inner quotes doubled, joined by ".".
    size_t i = 0;
    while (true) {
        if (i >= name.size() || name[i] != '"') return false;
        ++i;
        bool closed = false;
        while (i < name.size() && !closed) {
            if (name[i] == '"') {
                if (i + 1 < name.size() && name[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                closed = true;
            }
            ++i;
        }
        if (!closed) return false;
        if (i == name.size()) return true;
        if (name[i] != '.') return false;
        ++i;
    }
}

std::string QuoteStandardName(const std::string& name) {
    // A name stored in quotes already (by an older version, or typed so) stays as it is,
    // but only when it is nothing else: any other double quote is doubled, so a name can
    // never end the identifier and go on as SQL.
    if (IsQuotedName(name)) return name;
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
