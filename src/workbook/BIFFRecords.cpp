/*
 * Provides the record writer and the text and number conversions the .xls code shares. PutRecord
 * splits long data into CONTINUE records. Utf16 and Utf8 convert between the program's UTF-8 and
 * the UTF-16 of BIFF strings. RkEncode and RkDecode map numbers to and from the 32-bit RK form,
 * and a number takes that form only when it decodes back exactly.
 */
#include "workbook/BIFFRecords.h"

#include <bit>
#include <cmath>

#include "base/Utf8.h"

namespace biff {

// Record data is split into chunks of at most kMaxRecordData bytes. For example, 20000 bytes go
// out as 8224 under id, then 8224 and 3552 under CONTINUE. Empty data writes a bare header with
// length 0.
void PutRecord(std::string& out, std::uint16_t id, std::string_view data) {
    std::size_t first = data.size() < kMaxRecordData ? data.size() : kMaxRecordData;
    Put16(out, id);
    Put16(out, static_cast<std::uint32_t>(first));
    out.append(data.data(), first);
    for (std::size_t pos = first; pos < data.size();) {
        std::size_t n = data.size() - pos < kMaxRecordData ? data.size() - pos : kMaxRecordData;
        Put16(out, CONTINUE);
        Put16(out, static_cast<std::uint32_t>(n));
        out.append(data.data() + pos, n);
        pos += n;
    }
}

std::u16string Utf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) { out.push_back(c); ++p; continue; }
        // The XML writer's rule: each byte that starts no valid sequence is one U+FFFD,
        // so a database text that is not UTF-8 reads the same in both formats.
        const std::size_t n = Utf8SequenceLength(p, end);
        if (n == 0) { out.push_back(0xFFFD); ++p; continue; }
        // The lead byte gives 5, 4 or 3 payload bits depending on the length, and each
        // continuation byte adds 6.
        std::uint32_t cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
        for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (p[k] & 0x3F);
        p += n;
        // Code points above the BMP become a surrogate pair; U+1F600 gives 0xD83D 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // A high surrogate followed by a low one joins into one code point. Any other surrogate
        // becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) out.push_back(static_cast<char>(cp));
        else if (cp < 0x800) { out.push_back(static_cast<char>(0xC0 | (cp >> 6))); out.push_back(static_cast<char>(0x80 | (cp & 0x3F))); }
        else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

void PutUtf16(std::string& out, std::u16string_view text) {
    for (char16_t c : text) Put16(out, c);
}

// The count is in UTF-16 units, so a character outside the BMP counts twice.
void PutUnicodeString16(std::string& out, std::string_view utf8) {
    std::u16string w = Utf16(utf8);
    Put16(out, static_cast<std::uint32_t>(w.size()));
    Put8(out, 1);
    PutUtf16(out, w);
}

namespace {
// Tries the two RK forms of v. The first keeps the top 32 bits of its double when the low 34 bits
// are zero, which leaves the two flag bits free. The second stores a 30-bit signed integer shifted
// left by 2 with bit 1 set. A candidate counts only if RkDecode returns original exactly.
bool RkOne(double v, std::uint32_t scaledBit, double original, std::uint32_t& rk) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        std::uint32_t r = static_cast<std::uint32_t>(bits >> 32) | scaledBit;
        if (RkDecode(r) == original) { rk = r; return true; }
    }
    if (v == std::floor(v) && v >= -536870912.0 && v <= 536870911.0) {
        std::int32_t i = static_cast<std::int32_t>(v);
        std::uint32_t r = (static_cast<std::uint32_t>(i) << 2) | 2u | scaledBit;
        if (RkDecode(r) == original) { rk = r; return true; }
    }
    return false;
}
}  // namespace

// For example, 2.5 is stored as the high word of its double. 123456789 has non-zero low bits, so
// it takes the integer form (123456789 << 2) | 2.
bool RkEncode(double value, std::uint32_t& rk) {
    if (!std::isfinite(value)) return false;
    // A value must come back exactly as it went in, or it is written as NUMBER.
    return RkOne(value, 0, value, rk) || RkOne(value * 100.0, 1, value, rk);
}

double RkDecode(std::uint32_t rk) {
    double v;
    if (rk & 2) {
        // When bit 1 is set, the value is a signed integer recovered by an arithmetic shift.
        // Otherwise it is a double's high word with the flag bits cleared. Bit 0 then divides the
        // result by 100.
        v = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        v = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
    }
    return (rk & 1) ? v / 100.0 : v;
}

}  // namespace biff
