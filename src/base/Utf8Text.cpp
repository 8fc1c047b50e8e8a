/*
 * Checks UTF-8 byte sequences and converts Windows-1252 text to UTF-8. IsValidUtf8 walks the text
 * by the lengths Utf8SequenceLength reports and stops on the first zero; Windows1252ToUtf8 encodes
 * each byte through AppendUtf8.
 */
#include "base/Utf8Text.h"

#include <cstdint>

#include "base/StrUtil.h"

std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos) {
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // The index is checked against the size first, so a sequence cut off by the end of the text
    // yields 0 instead of reading past it.
    auto cont = [&](std::size_t i) { return i < text.size() && (at(i) & 0xC0) == 0x80; };
    unsigned char c = at(pos);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return cont(pos + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(pos + 1) || !cont(pos + 2)) return 0;
        if (c == 0xE0 && at(pos + 1) < 0xA0) return 0;  // overlong
        if (c == 0xED && at(pos + 1) > 0x9F) return 0;  // surrogates
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(pos + 1) || !cont(pos + 2) || !cont(pos + 3)) return 0;
        if (c == 0xF0 && at(pos + 1) < 0x90) return 0;  // overlong
        if (c == 0xF4 && at(pos + 1) > 0x8F) return 0;  // above U+10FFFF
        return 4;
    }
    return 0;
}

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = Utf8SequenceLength(text, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    // 0x80..0x9F; every other byte is the code point of the same number.
    static const std::uint16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    // Reserves a quarter more than the input, since each byte from 0x80 up grows to two or three
    // bytes.
    out.reserve(text.size() + text.size() / 4);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // For bytes 0x80 to 0x9F the table entry at c - 0x80 is encoded (0x85 reads index 5);
        // bytes from 0xA0 up are encoded as their own value.
        if (c < 0x80) out += ch;
        else AppendUtf8(out, c < 0xA0 ? kHigh[c - 0x80] : c);
    }
    return out;
}
