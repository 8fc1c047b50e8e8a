#pragma once
// The relationships of an OPC package (.xlsx is one) as a reader meets them:
// their parts read and written, their targets resolved between part names.
#include <string>
#include <string_view>
#include <vector>

struct TOpcRelationship {
    std::string Id;
    std::string Type;     // full relationship type URI
    std::string Target;   // internal: part name from the package root, no leading "/"; external: as written
    bool External = false;
};

// Last segment of a relationship type ("worksheet", "styles", ...), so that
// transitional and strict types compare alike.
std::string_view OpcRelKind(std::string_view type);

// "xl/worksheets/sheet1.xml" -> "xl/worksheets/_rels/sheet1.xml.rels"; "" -> "_rels/.rels".
std::string OpcRelsPartName(const std::string& partName);
// Resolves a relationship target against the folder of its source part;
// "" when it leaves the package.
std::string OpcResolveTarget(const std::string& sourcePart, const std::string& target);
// The target to write in sourcePart's relationships for targetPart.
std::string OpcRelativeTarget(const std::string& sourcePart, const std::string& targetPart);
// Reads a relationships part; internal targets are resolved against sourcePart.
std::vector<TOpcRelationship> OpcParseRelationships(std::string_view xml, const std::string& relsPartName,
                                                    const std::string& sourcePart);
// Writes a relationships part for sourcePart.
std::string OpcWriteRelationships(const std::vector<TOpcRelationship>& rels, const std::string& sourcePart);
// Part names and targets are URIs: their %XX escapes decoded.
std::string OpcDecodeUri(const std::string& uri);
