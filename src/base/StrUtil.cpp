/*
 * Case-blind comparison and trimming helpers, plus UTF-8 encoding of one code point. Trim and
 * TrimSpace share one scan that narrows from both ends. SameText, StartsWithText and CompareText
 * share a byte fold that lowers only A to Z, so these comparisons do not depend on the C locale.
 */
#include "base/StrUtil.h"

#include <cctype>

namespace {
template <typename Cut>
std::string TrimIf(const std::string& s, Cut cut) {
    // b moves right past cut bytes, then e moves left but never below b, so an empty or all-cut
    // text gives an empty result; for "  ", b becomes 2 and e stays 2.
    size_t b = 0, e = s.size();
    while (b < e && cut(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && cut(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}
}  // namespace

std::string Trim(const std::string& text) {
    return TrimIf(text, [](unsigned char c) { return c <= ' '; });
}

std::string TrimSpace(const std::string& text) {
    return TrimIf(text, [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string LowerCase(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string UpperCase(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

namespace {
inline unsigned char Lower(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}
}  // namespace

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool StartsWithText(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

// Compares folded bytes up to the shorter length; on a tie the shorter text sorts first, so "ab"
// against "ABC" gives -1.
int CompareText(std::string_view a, std::string_view b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = Lower(a[i]), y = Lower(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The byte count follows the range: below 0x80 one byte, below 0x800 two, below 0x10000 three,
// else four; U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
