#pragma once
// Small text helpers shared by every layer. Case rules are ASCII only: other bytes
// (UTF-8 sequences) compare and map as they are.
#include <cstdint>
#include <string>
#include <string_view>

// Cuts spaces and control characters (everything up to ' ') from both ends.
std::string Trim(const std::string& text);
// Cuts white space (space, tab, line ends, vertical tab, form feed) from both ends.
std::string TrimSpace(const std::string& text);
std::string LowerCase(std::string text);
std::string UpperCase(std::string text);

// Equal but for ASCII case.
bool SameText(std::string_view a, std::string_view b);
// text begins with prefix, ASCII case ignored.
bool StartsWithText(std::string_view text, std::string_view prefix);
// Orders like strcasecmp: for maps keyed by names that compare without case.
int CompareText(std::string_view a, std::string_view b);
struct TTextLess {
    bool operator()(std::string_view a, std::string_view b) const { return CompareText(a, b) < 0; }
};

// Appends the code point cp (up to U+10FFFF) to out as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t cp);
