#pragma once
// A small element tree for the XML a read workbook carries but the model does
// not interpret (core properties, sheet settings, drawings' anchors, extension
// lists): kept as read and written back as it was.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TXmlAttr {
    std::string Name;    // qualified as in the file ("r:id", "xml:space", "ref")
    std::string Value;   // unescaped
    bool RelRef = false; // in the relationships namespace: holds a relationship id
};

class TXmlNode {
public:
    std::string Name;                 // qualified; empty for a text node
    std::vector<TXmlAttr> Attrs;      // includes namespace declarations (xmlns, xmlns:p)
    std::vector<std::unique_ptr<TXmlNode>> Children;
    std::string Text;                 // text of a text node

    bool IsText() const { return Name.empty(); }
    std::string_view LocalName() const;
    const TXmlAttr* Attr(std::string_view localName) const;   // by local name
    TXmlAttr* Attr(std::string_view localName);
    void SetAttr(const std::string& name, const std::string& value);
    void RemoveAttr(std::string_view localName);
    TXmlNode* Child(std::string_view localName) const;        // first child of that local name
    std::unique_ptr<TXmlNode> Clone() const;

    // Serialises the element (and its subtree) without an XML declaration.
    void WriteTo(std::string& out) const;
    std::string ToString() const { std::string s; WriteTo(s); return s; }
    // Replaces every relationship id held in the subtree through map (old ids
    // that map to nothing stay).
    template <class F> void ForEachRelRef(F&& f) {
        for (auto& a : Attrs)
            if (a.RelRef) f(a);
        for (auto& c : Children) c->ForEachRelRef(f);
    }
};

// Escapes text for an attribute value or element text.
void XmlEscape(std::string_view text, std::string& out);
