#pragma once
// The content types of an OPC package's parts, as its [Content_Types].xml
// states them.
#include <map>
#include <string>
#include <string_view>

class TOpcContentTypes {
public:
    void Parse(std::string_view xml);
    // Override for the part, else the default of its extension, else "".
    std::string Lookup(const std::string& partName) const;
private:
    std::map<std::string, std::string> FDefaults;    // lower-case extension
    std::map<std::string, std::string> FOverrides;   // lower-case part name, no leading "/"
};
