#include "db/DBHelper.h"

namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

}  // namespace

REGISTER_CLASS(TDBHelper);

std::string TDBHelper::QuoteName(const std::string& name) const { return name; }

std::string TDBHelper::QualifyName(const std::string& schema, const std::string& table) const {
    std::string s = Trim(schema), t = QuoteName(Trim(table));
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
