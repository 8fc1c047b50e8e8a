#pragma once
// The one rule for which bytes are UTF-8, shared by the writers of both workbook formats.
#include <cstddef>

// Length of the valid UTF-8 sequence at p (p[0] >= 0x80), 0 when it is not one: a stray
// or cut byte, an overlong form, a surrogate, a code point past U+10FFFF. Both workbook
// formats write U+FFFD for each such byte, so every reader sees the same text.
inline std::size_t Utf8SequenceLength(const unsigned char* p, const unsigned char* end) {
    auto cont = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    const unsigned char c = p[0];
    const auto left = static_cast<std::size_t>(end - p);
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(p[1]) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3 || !cont(p[1]) || !cont(p[2])) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4 || !cont(p[1]) || !cont(p[2]) || !cont(p[3])) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return 4;
    }
    return 0;
}
