#pragma once
// The XML serializer of the .xlsx writer. Its output form is fixed:
//  - the declaration line, then every start tag, end tag and empty element
//    followed by one carriage return (no line feeds, no indentation);
//  - attributes as name="value" each followed by a blank, so a start tag with
//    attributes ends with " >" and an empty one with " />";
//  - an element with text on one line: <name>text</name>;
//  - escapes &quot; &apos; &amp; &lt; &gt;, UTF-8 output. Characters XML 1.0
//    does not allow (control characters other than tab, CR and LF, U+FFFE,
//    U+FFFF) are written as "_xHHHH_" so the file stays valid; in element text
//    CR is written as "_x000D_" too, since XML readers turn it into LF; bytes
//    that are not UTF-8 become U+FFFD.
// Bytes go straight into the zip entry being written.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/XLSZipArchive.h"

// Attribute list of one element, in writing order.
class TXmlAttributes {
public:
    TXmlAttributes& Add(std::string_view name, std::string_view value) {
        FItems.push_back({name, std::string(value)});
        return *this;
    }
    TXmlAttributes& AddInt(std::string_view name, std::int64_t value) { return Add(name, std::to_string(value)); }
    TXmlAttributes& AddNumber(std::string_view name, double value);
    TXmlAttributes& AddBool(std::string_view name, bool value) { return Add(name, value ? "1" : "0"); }
    // Only when the value differs from the unset value.
    TXmlAttributes& AddIfText(std::string_view name, std::string_view value) { return value.empty() ? *this : Add(name, value); }
    TXmlAttributes& AddIfInt(std::string_view name, std::int64_t value, std::int64_t unset = 0) {
        return value == unset ? *this : AddInt(name, value);
    }
    TXmlAttributes& AddIfBool(std::string_view name, bool value, bool unset = false) {
        return value == unset ? *this : AddBool(name, value);
    }
    bool Empty() const { return FItems.empty(); }

    struct TItem {
        std::string_view Name;
        std::string Value;
    };
    const std::vector<TItem>& Items() const { return FItems; }

private:
    std::vector<TItem> FItems;
};

class TXmlWriter {
public:
    // Largest UTF-8 text of one element's attributes or text: 32767 characters
    // of up to 4 bytes each. Beyond it the write stops with "Write XML buffer owerflow".
    static constexpr std::size_t kMaxTextBytes = 32767 * 4;

    explicit TXmlWriter(TXLSZipArchive& zip);
    ~TXmlWriter();

    void Declaration();
    void StartElement(std::string_view name);
    void StartElement(std::string_view name, const TXmlAttributes& attrs);
    void EndElement(std::string_view name);
    // Written as <name/> without attributes.
    void EmptyElement(std::string_view name);
    void EmptyElement(std::string_view name, const TXmlAttributes& attrs);
    void SimpleElement(std::string_view name, std::string_view text);
    void SimpleElement(std::string_view name, std::string_view text, const TXmlAttributes& attrs);
    // Shared-string text: as SimpleElement, and a text that itself looks like
    // an "_xHHHH_" escape gets "_x005F" in front so that it reads back unchanged.
    // endLine false: no carriage return after the closing tag (text inside "si" and "r",
    // where streaming readers take it for part of the string).
    void SharedStringText(std::string_view name, std::string_view text, const TXmlAttributes& attrs,
                          bool endLine = true);
    // One plain item of the shared-string part: <si>, the text as SharedStringText writes
    // it in a "t" element (xml:space="preserve" when it begins or ends with a blank, CR or
    // LF; <t/> when empty), </si> and a carriage return. Texts that need no escaping (most)
    // go in one copy.
    void SharedStringItem(std::string_view text);
    // Escaped element text alone (between a start tag and its end tag).
    void Text(std::string_view text) {
        CheckLength(text.size());
        Escaped(text, false, false);
    }
    // XML kept from a read file, written back byte for byte.
    void KeptXml(std::string_view xml) { Raw(xml.data(), xml.size()); }
    // Hands everything written so far to the zip entry.
    void Flush();

    // Fast path for the sheet writer: room for n bytes (n <= 4096), filled by
    // the caller and then committed with Advance.
    char* Reserve(std::size_t n) {
        if (static_cast<std::size_t>(FEnd - FPos) < n) Refill(n);
        return FPos;
    }
    void Advance(char* pos) { FPos = pos; }
    void Raw(const char* data, std::size_t n);
    void Raw(std::string_view s) { Raw(s.data(), s.size()); }

private:
    void Refill(std::size_t n);
    void WriteAttributes(const TXmlAttributes& attrs);
    void Escaped(std::string_view text, bool attribute, bool underscoreRule);
    static void CheckLength(std::size_t n);

    TXLSZipArchive& FZip;
    char* FStart = nullptr;
    char* FPos = nullptr;
    char* FEnd = nullptr;
};
