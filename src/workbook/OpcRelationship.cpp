/*
 * Reads and writes relationship parts using full part names inside the package. Targets read from
 * a .rels part are percent-decoded and resolved against the source part's folder into normalized
 * names without a leading slash, and OpcWriteRelationships turns them back into targets relative
 * to that folder. External targets pass through both ways unchanged.
 */
#include "workbook/OpcRelationship.h"

#include <algorithm>

#include "workbook/XLSXNames.h"
#include "workbook/XmlReader.h"
#include "base/StrUtil.h"

namespace {

// The folder without its trailing slash, or "" for a part at the root.
std::string Folder(const std::string& part) {
    size_t p = part.rfind('/');
    return p == std::string::npos ? "" : part.substr(0, p);
}

}  // namespace

std::string OpcDecodeUri(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only '%' followed by two hex digits is decoded, e.g. "a%20b" to "a b"; any other '%' is
        // copied as it stands.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            r += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// The last segment of a relationship type URI, or the whole string when it has no '/'.
std::string_view OpcRelKind(std::string_view type) {
    size_t p = type.rfind('/');
    return p == std::string_view::npos ? type : type.substr(p + 1);
}

std::string OpcRelsPartName(const std::string& partName) {
    // "" gives "_rels/.rels", and "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
    if (partName.empty()) return "_rels/.rels";
    size_t p = partName.rfind('/');
    if (p == std::string::npos) return "_rels/" + partName + ".rels";
    return partName.substr(0, p) + "/_rels/" + partName.substr(p + 1) + ".rels";
}

std::string OpcResolveTarget(const std::string& sourcePart, const std::string& rawTarget) {
    std::string target = OpcDecodeUri(rawTarget);
    size_t hash = target.find('#');
    // A fragment after '#' is not part of the part name.
    if (hash != std::string::npos) target.resize(hash);
    std::vector<std::string> segs;
    std::string path;
    if (!target.empty() && target[0] == '/') {
        path = target.substr(1);
    } else {
        std::string folder = Folder(sourcePart);
        path = folder.empty() ? target : folder + "/" + target;
    }
    size_t start = 0;
    // Splits on '/', dropping empty and "." segments, while ".." removes the previous one: from
    // "xl/worksheets/sheet1.xml", "../drawings/drawing1.xml" gives "xl/drawings/drawing1.xml".
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string seg = path.substr(start, end - start);
        if (seg == "..") {
            // A ".." above the package root makes the result empty, which OpcParseRelationships
            // treats as pointing outside the package.
            if (segs.empty()) return "";
            segs.pop_back();
        } else if (!seg.empty() && seg != ".") {
            segs.push_back(seg);
        }
        start = end + 1;
    }
    std::string r;
    for (const auto& s : segs) {
        if (!r.empty()) r += '/';
        r += s;
    }
    return r;
}

std::string OpcRelativeTarget(const std::string& sourcePart, const std::string& targetPart) {
    std::string folder = Folder(sourcePart);
    if (folder.empty()) return targetPart;
    // Common leading folders, then ".." for each folder of the source left.
    std::vector<std::string> a, b;
    auto split = [](const std::string& s, std::vector<std::string>& out) {
        size_t start = 0;
        while (start < s.size()) {
            size_t end = s.find('/', start);
            if (end == std::string::npos) end = s.size();
            out.push_back(s.substr(start, end - start));
            start = end + 1;
        }
    };
    split(folder, a);
    split(targetPart, b);
    size_t common = 0;
    while (common < a.size() && common + 1 < b.size() && a[common] == b[common]) ++common;
    std::string r;
    // From folder "xl/worksheets" to "xl/drawings/drawing1.xml" one folder is common, giving
    // "../drawings/drawing1.xml".
    for (size_t i = common; i < a.size(); ++i) r += "../";
    for (size_t i = common; i < b.size(); ++i) {
        r += b[i];
        if (i + 1 < b.size()) r += '/';
    }
    return r;
}

std::vector<TOpcRelationship> OpcParseRelationships(std::string_view xml, const std::string& relsPartName,
                                                    const std::string& sourcePart) {
    auto root = ParseXmlTree(xml, relsPartName);
    std::vector<TOpcRelationship> rels;
    for (const auto& c : root->Children) {
        if (c->IsText() || c->LocalName() != "Relationship") continue;
        const TXmlAttr* id = c->Attr("Id");
        const TXmlAttr* type = c->Attr("Type");
        const TXmlAttr* target = c->Attr("Target");
        const TXmlAttr* mode = c->Attr("TargetMode");
        // Entries lacking Id, Type or Target are dropped; TargetMode is optional.
        if (!id || !type || !target) continue;
        TOpcRelationship r;
        r.Id = id->Value;
        r.Type = type->Value;
        // External targets keep their raw text; internal ones become full part names.
        r.External = mode && mode->Value == "External";
        r.Target = r.External ? target->Value : OpcResolveTarget(sourcePart, target->Value);
        if (!r.External && r.Target.empty()) continue;   // points outside the package
        rels.push_back(std::move(r));
    }
    return rels;
}

std::string OpcWriteRelationships(const std::vector<TOpcRelationship>& rels, const std::string& sourcePart) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r";
    out += "<Relationships xmlns=\"";
    out += xlsx::kNsPackageRelationships;
    out += "\">";
    for (const auto& r : rels) {
        out += "<Relationship";
        if (r.External) out += " TargetMode=\"External\"";
        out += " Target=\"";
        // Internal targets, held as full part names, are made relative to the source's folder
        // again; all attribute values are XML-escaped.
        XmlEscape(r.External ? r.Target : OpcRelativeTarget(sourcePart, r.Target), out);
        out += "\" Type=\"";
        XmlEscape(r.Type, out);
        out += "\" Id=\"";
        XmlEscape(r.Id, out);
        out += "\"/>";
    }
    out += "</Relationships>";
    return out;
}
