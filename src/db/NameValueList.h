#pragma once
// An ordered list of name=value texts; names compare without case, the first match wins.
// Used for command-line values and for the column lists of the dictionary.
#include <string>
#include <utility>
#include <vector>

class TNameValueList {
public:
    TNameValueList() = default;
    // From "name=value" lines (a line without "=" is a name with an empty value).
    static TNameValueList FromLines(const std::vector<std::string>& lines);

    void Add(const std::string& name, const std::string& value) { FItems.emplace_back(name, value); }
    // The value of the first item of that name, "" when there is none.
    std::string Value(const std::string& name) const;
    bool Contains(const std::string& name) const { return IndexOf(name) >= 0; }
    int IndexOf(const std::string& name) const;
    // Replaces the first item's value or adds a new item.
    void SetValue(const std::string& name, const std::string& value);
    std::vector<std::string> Names() const;
    std::vector<std::string> Lines() const;  // "name=value"

    size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    const std::pair<std::string, std::string>& operator[](size_t i) const { return FItems[i]; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }
    void clear() { FItems.clear(); }

private:
    std::vector<std::pair<std::string, std::string>> FItems;
};
