/*
 * Trims and maps case byte by byte on std::string; both trims share one routine that takes a
 * predicate naming the bytes to cut.
 */
#include "app/StrUtil.h"

#include <cctype>

namespace {
template <typename Cut>
std::string TrimIf(const std::string& s, Cut cut) {
    // The two ends move toward each other: "  a  " stops at b=2, e=3 and gives "a", and an
    // all-blank text gives "".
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
    // The cast to unsigned char keeps bytes above 127 out of the negative range that tolower does
    // not accept.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string UpperCase(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
