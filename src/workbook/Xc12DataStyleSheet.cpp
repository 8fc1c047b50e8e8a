// The workbook data model's (Xc12) style sheet: the built-in default and read styles.
#include "workbook/Xc12DataStyleSheet.h"

#include <algorithm>
#include <stdexcept>

namespace {
// The built-in number formats that have a fixed code (ids 0..49; the others
// depend on the locale and show as General here).
const char* BuiltInNumFmt(std::uint16_t id) {
    // Ids 5 to 8, 23 to 36 and 41 to 44 fall to this default, so an unknown id and a
    // locale-dependent one both read as "General".
    switch (id) {
    case 0: return "General";
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?" "?/?" "?";
    case 14: return "mm-dd-yy";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "m/d/yy h:mm";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mmss.0";
    case 48: return "##0.0E+0";
    case 49: return "@";
    default: return "General";
    }
}
}  // namespace

std::string TXc12DataStyleSheet::NumFmtOfXf(std::uint16_t xf) const {
    // An xf index past the known formats falls back to id 0. A code the file defines for an id is
    // looked up first, so it wins over the built-in code of that id.
    std::uint16_t id = xf < XfNumFmtIds.size() ? XfNumFmtIds[xf] : 0;
    auto it = NumFmts.find(id);
    if (it != NumFmts.end()) return it->second;
    return BuiltInNumFmt(id);
}

std::uint16_t TXc12DataStyleSheet::AddCellFormat(bool bold, const std::string& numFmtCode) {
    std::uint16_t fmt = 0;
    // Empty or "General" maps to id 0. Any other code is looked for among the built-ins first,
    // then among the file's own codes, and otherwise gets a new id.
    if (!numFmtCode.empty() && numFmtCode != "General") {
        bool found = false;
        // A built-in id matches only while the file has not given that id a code of its own. For
        // example, "0.00%" gives 10 unless NumFmts holds id 10.
        for (std::uint16_t id = 1; id < 50 && !found; ++id)
            if (numFmtCode == BuiltInNumFmt(id) && !NumFmts.count(id)) fmt = id, found = true;
        for (const auto& [id, code] : NumFmts)
            if (!found && code == numFmtCode) fmt = id, found = true;
        if (!found) {
            // Custom formats take ids from 164 on, after any the file has.
            std::uint16_t id = 164;
            // rbegin gives the highest id, so the new id is 164 or one past the highest. With ids
            // 5 and 170 in the file the new one is 171; with only id 5 it is 164.
            if (!NumFmts.empty()) id = std::max<std::uint16_t>(id, static_cast<std::uint16_t>(NumFmts.rbegin()->first + 1));
            NumFmts[id] = numFmtCode;
            // Only ids created here are recorded, so ReadXmlWithAdded writes numFmt elements for
            // them and not for the file's own.
            AddedNumFmtIds.push_back(id);
            fmt = id;
        }
    }
    std::uint32_t first = FirstAddedXf();
    // An added format with the same boldness and number format is returned again, so repeated
    // calls with equal arguments do not grow cellXfs.
    for (std::size_t i = 0; i < AddedXfs.size(); ++i)
        if (AddedXfs[i].Bold == bold && AddedXfs[i].NumFmtId == fmt) return static_cast<std::uint16_t>(first + i);
    // This keeps the new index within the 16-bit return value.
    if (XfNumFmtIds.size() >= 0xFFFF) throw std::runtime_error("Too many cell formats");
    AddedXfs.push_back({bold, fmt});
    // XfNumFmtIds gets the new entry as well, so NumFmtOfXf resolves the returned index and its
    // size gives the cellXfs count.
    XfNumFmtIds.push_back(fmt);
    return static_cast<std::uint16_t>(XfNumFmtIds.size() - 1);
}

namespace {
// Every attribute here is written in double quotes, so the apostrophe is left alone. Other bytes,
// UTF-8 included, pass through unchanged.
std::string XmlEscapeAttr(const std::string& s) {
    std::string r;
    for (char c : s) {
        switch (c) {
        case '"': r += "&quot;"; break;
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        default: r += c;
        }
    }
    return r;
}

// Where the element prefix + name starts (its "<"), or npos.
std::size_t FindStartTag(const std::string& xml, const std::string& qname, std::size_t from = 0) {
    std::string open = "<" + qname;
    for (std::size_t p = xml.find(open, from); p != std::string::npos; p = xml.find(open, p + 1)) {
        // The character after the name must end it, so a search for "<numFmt" does not stop at
        // "<numFmts". A match at the very end of the text reads '\0' and is skipped.
        char next = p + open.size() < xml.size() ? xml[p + open.size()] : '\0';
        if (next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n') return p;
    }
    return std::string::npos;
}

// Sets count="n" in the start tag at tagStart (adds it when missing).
void SetCount(std::string& xml, std::size_t tagStart, std::size_t n) {
    std::size_t end = xml.find('>', tagStart);
    if (end == std::string::npos) return;
    // Only a count inside this start tag is used; a match past its first '>' belongs to a later
    // element. The 8 in c + 8 is the length of ` count="`, so v is where the value starts.
    std::size_t c = xml.find(" count=\"", tagStart);
    if (c != std::string::npos && c < end) {
        std::size_t v = c + 8, q = xml.find('"', v);
        xml.replace(v, q - v, std::to_string(n));
        return;
    }
    // A self-closing tag gets the attribute before its "/", so <fonts/> becomes <fonts
    // count="1"/>.
    std::size_t at = (end > tagStart && xml[end - 1] == '/') ? end - 1 : end;
    xml.insert(at, " count=\"" + std::to_string(n) + "\"");
}

// Appends children to the element qname (start tag at tagStart), turning an empty
// element into one with an end tag.
void AppendChildren(std::string& xml, std::size_t tagStart, const std::string& qname, const std::string& children) {
    std::size_t end = xml.find('>', tagStart);
    if (end == std::string::npos) return;
    // The two characters "/>" are replaced, so <numFmts count="0"/> becomes <numFmts
    // count="0">items</numFmts>.
    if (xml[end - 1] == '/') {
        xml.replace(end - 1, 2, ">" + children + "</" + qname + ">");
        return;
    }
    // Children go before the first closing tag of that name that follows the start tag.
    std::size_t close = xml.find("</" + qname, end);
    if (close == std::string::npos) return;
    xml.insert(close, children);
}

std::size_t CountChildren(const std::string& xml, std::size_t tagStart, const std::string& qname, const std::string& child) {
    std::size_t end = xml.find('>', tagStart);
    // A self-closing element has no children.
    if (end == std::string::npos || xml[end - 1] == '/') return 0;
    std::size_t close = xml.find("</" + qname, end), n = 0;
    for (std::size_t p = FindStartTag(xml, child, end); p != std::string::npos && p < close; p = FindStartTag(xml, child, p + 1)) ++n;
    return n;
}
}  // namespace

std::string TXc12DataStyleSheet::ReadXmlWithAdded() const {
    if (AddedXfs.empty()) return ReadXml;
    std::string xml = ReadXml;
    // The prefix the file gives the main namespace (usually none).
    std::string px;
    // A prefixed root such as "<x:styleSheet" gives px "x:", colon included, so q("font") yields
    // "x:font". An unprefixed root leaves px empty.
    std::size_t root = xml.find("styleSheet");
    if (root != std::string::npos) {
        std::size_t lt = xml.rfind('<', root);
        if (lt != std::string::npos && lt + 1 < root && xml[root - 1] == ':') px = xml.substr(lt + 1, root - lt - 1);
    }
    auto q = [&](const char* name) { return px + name; };
    // At most one bold font is appended, and every bold added format shares it.
    bool bold = std::any_of(AddedXfs.begin(), AddedXfs.end(), [](const TAddedXf& x) { return x.Bold; });

    if (!AddedNumFmtIds.empty()) {
        std::string items;
        for (std::uint16_t id : AddedNumFmtIds)
            items += "<" + q("numFmt") + " numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                     XmlEscapeAttr(NumFmts.at(id)) + "\"/>";
        std::size_t at = FindStartTag(xml, q("numFmts"));
        if (at == std::string::npos) {
            // numFmts is the first child of the style sheet.
            std::size_t rootEnd = xml.find('>', FindStartTag(xml, q("styleSheet")));
            xml.insert(rootEnd + 1, "<" + q("numFmts") + " count=\"0\"/>");
            at = rootEnd + 1;
        }
        AppendChildren(xml, at, q("numFmts"), items);
        // The count is taken from the children after appending, so the file's own numFmt elements
        // are included: two read plus one added gives count="3".
        SetCount(xml, at, CountChildren(xml, at, q("numFmts"), q("numFmt")));
    }
    if (bold) {
        // Each section searches the XML again after the previous insertion, because inserted text
        // moves every later position.
        std::size_t at = FindStartTag(xml, q("fonts"));
        if (at != std::string::npos) {
            AppendChildren(xml, at, q("fonts"),
                           "<" + q("font") + "><" + q("b") + "/><" + q("sz") + " val=\"11\"/><" + q("name") +
                               " val=\"Calibri\"/><" + q("family") + " val=\"2\"/></" + q("font") + ">");
            SetCount(xml, at, FontCount + 1);
        }
    }
    std::size_t at = FindStartTag(xml, q("cellXfs"));
    if (at != std::string::npos) {
        std::string items;
        for (const TAddedXf& x : AddedXfs) items += AddedXfXml(x, px);
        AppendChildren(xml, at, q("cellXfs"), items);
        // The count is every format XfNumFmtIds knows, read and added alike, rather than a count
        // of the children.
        SetCount(xml, at, XfNumFmtIds.size());
    }
    return xml;
}

std::string TXc12DataStyleSheet::AddedXfXml(const TAddedXf& x, const std::string& prefix) const {
    std::string s = "<" + prefix + "xf numFmtId=\"" + std::to_string(x.NumFmtId) + "\" fontId=\"" +
                    std::to_string(x.Bold ? AddedBoldFontId() : 0) + "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"";
    // applyNumberFormat is set only for a nonzero id, since id 0 is General. applyFont is set only
    // for bold formats, whose fontId is AddedBoldFontId instead of 0.
    if (x.NumFmtId) s += " applyNumberFormat=\"1\"";
    if (x.Bold) s += " applyFont=\"1\"";
    return s + "/>";
}
