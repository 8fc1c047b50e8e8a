/*
 * Parses [Content_Types].xml into two lower-cased maps and answers lookups, where a part's
 * Override wins over the Default of its extension.
 */
#include "workbook/OpcContentTypes.h"

#include "base/StrUtil.h"
#include "workbook/OpcRelationship.h"
#include "workbook/XmlReader.h"

void TOpcContentTypes::Parse(std::string_view xml) {
    auto root = ParseXmlTree(xml, "[Content_Types].xml");
    for (const auto& c : root->Children) {
        // Text nodes and entries with no ContentType are skipped; a later entry with the same key
        // replaces an earlier one.
        if (c->IsText()) continue;
        const TXmlAttr* type = c->Attr("ContentType");
        if (!type) continue;
        if (c->LocalName() == "Default") {
            if (const TXmlAttr* ext = c->Attr("Extension")) FDefaults[LowerCase(ext->Value)] = type->Value;
        } else if (c->LocalName() == "Override") {
            if (const TXmlAttr* part = c->Attr("PartName")) {
                // Part names are percent-decoded and lose their leading '/', so "/xl/Workbook.xml"
                // is keyed as "xl/workbook.xml".
                std::string name = OpcDecodeUri(part->Value);
                if (!name.empty() && name[0] == '/') name.erase(0, 1);
                FOverrides[LowerCase(name)] = type->Value;
            }
        }
    }
}

std::string TOpcContentTypes::Lookup(const std::string& partName) const {
    auto o = FOverrides.find(LowerCase(partName));
    if (o != FOverrides.end()) return o->second;
    size_t dot = partName.rfind('.');
    size_t slash = partName.rfind('/');
    // The dot must follow the last slash: "xl/a.b/c" has no extension, while "xl/Sheet.XML" looks
    // up "xml".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        auto d = FDefaults.find(LowerCase(partName.substr(dot + 1)));
        if (d != FDefaults.end()) return d->second;
    }
    return "";
}
