/*
 * A small owned element tree: each node holds its qualified name, attributes, child nodes or, for
 * a text node, its text. Lookups go by local name and skip namespace declarations; Clone copies a
 * whole subtree. WriteTo serialises recursively, escaping attribute values fully through XmlEscape
 * and text nodes with fewer escapes. An element without children is written self-closed.
 */
#include "workbook/XmlNode.h"

namespace {
// The local part of a qualified name, for example "r:id" becomes "id"; a name without a colon is
// returned whole.
std::string_view Local(std::string_view qualified) {
    size_t p = qualified.find(':');
    return p == std::string_view::npos ? qualified : qualified.substr(p + 1);
}
}  // namespace

// Appends to out and never clears it, so callers can build one string from many pieces.
void XmlEscape(std::string_view text, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Line breaks and tabs in attribute values would be normalised to
            // blanks by the next reader unless written as references.
            case '\r': out += "&#13;"; break;
            case '\n': out += "&#10;"; break;
            case '\t': out += "&#9;"; break;
            default: out += c;
        }
    }
}

std::string_view TXmlNode::LocalName() const { return Local(Name); }

const TXmlAttr* TXmlNode::Attr(std::string_view localName) const {
    for (const auto& a : Attrs)
        if (Local(a.Name) == localName && a.Name.rfind("xmlns", 0) != 0) return &a;
    return nullptr;
}

TXmlAttr* TXmlNode::Attr(std::string_view localName) {
    return const_cast<TXmlAttr*>(static_cast<const TXmlNode*>(this)->Attr(localName));
}

void TXmlNode::SetAttr(const std::string& name, const std::string& value) {
    // The match is by local name, so setting "r:id" on a node that has "id" overwrites that
    // attribute's value and keeps its old name.
    if (TXmlAttr* a = Attr(Local(name))) {
        a->Value = value;
        return;
    }
    // A new attribute is never marked as a relationship reference.
    Attrs.push_back({name, value, false});
}

void TXmlNode::RemoveAttr(std::string_view localName) {
    // Only the first matching attribute is removed.
    for (auto it = Attrs.begin(); it != Attrs.end(); ++it) {
        if (Local(it->Name) == localName && it->Name.rfind("xmlns", 0) != 0) {
            Attrs.erase(it);
            return;
        }
    }
}

TXmlNode* TXmlNode::Child(std::string_view localName) const {
    // Text nodes have no name and are passed over. The result is a non-const pointer, even from a
    // const node.
    for (const auto& c : Children)
        if (!c->IsText() && c->LocalName() == localName) return c.get();
    return nullptr;
}

std::unique_ptr<TXmlNode> TXmlNode::Clone() const {
    auto n = std::make_unique<TXmlNode>();
    n->Name = Name;
    n->Attrs = Attrs;
    n->Text = Text;
    for (const auto& c : Children) n->Children.push_back(c->Clone());
    return n;
}

void TXmlNode::WriteTo(std::string& out) const {
    // Quotes need no escaping in element content, so text nodes escape only &, < and >, plus CR.
    if (IsText()) {
        for (char c : Text) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '\r': out += "&#13;"; break;   // a bare CR would be read back as LF
                default: out += c;
            }
        }
        return;
    }
    out += '<';
    out += Name;
    for (const auto& a : Attrs) {
        out += ' ';
        out += a.Name;
        out += "=\"";
        XmlEscape(a.Value, out);
        out += '"';
    }
    if (Children.empty()) {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto& c : Children) c->WriteTo(out);
    out += "</";
    out += Name;
    out += '>';
}
