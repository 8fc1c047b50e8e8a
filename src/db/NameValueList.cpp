/*
 * Implements the name=value list with linear, case-insensitive lookups over a vector that keeps
 * insertion order and duplicates.
 */
#include "db/NameValueList.h"
#include "base/StrUtil.h"


TNameValueList TNameValueList::FromLines(const std::vector<std::string>& lines) {
    TNameValueList list;
    for (const auto& line : lines) {
        auto eq = line.find('=');
        // Only the first "=" splits, so "a=b=c" gives name "a" with value "b=c".
        if (eq == std::string::npos) list.Add(line, "");
        else list.Add(line.substr(0, eq), line.substr(eq + 1));
    }
    return list;
}

int TNameValueList::IndexOf(const std::string& name) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (SameText(FItems[i].first, name)) return static_cast<int>(i);
    return -1;
}

std::string TNameValueList::Value(const std::string& name) const {
    int i = IndexOf(name);
    // An absent name and an empty value both give ""; Contains tells them apart.
    return i < 0 ? std::string() : FItems[i].second;
}

void TNameValueList::SetValue(const std::string& name, const std::string& value) {
    int i = IndexOf(name);
    if (i < 0) Add(name, value);
    else FItems[i].second = value;
}

std::vector<std::string> TNameValueList::Names() const {
    std::vector<std::string> r;
    for (const auto& [n, v] : FItems) r.push_back(n);
    return r;
}

std::vector<std::string> TNameValueList::Lines() const {
    std::vector<std::string> r;
    // Every item is written with "=", even with an empty value, so FromLines reads the same list
    // back as long as names hold no "=".
    for (const auto& [n, v] : FItems) r.push_back(n + "=" + v);
    return r;
}
