#include "db/ValueText.h"

#include <charconv>
#include <cmath>
#include <cstring>

std::size_t FormatInt64(std::int64_t value, char* buffer) {
    auto r = std::to_chars(buffer, buffer + kNumberTextSize, value);
    return static_cast<std::size_t>(r.ptr - buffer);
}

std::size_t FormatDouble(double value, char* buffer) {
    if (std::isnan(value)) {
        std::memcpy(buffer, "NaN", 3);
        return 3;
    }
    if (std::isinf(value)) {
        const char* t = value < 0 ? "-Infinity" : "Infinity";
        std::size_t n = std::strlen(t);
        std::memcpy(buffer, t, n);
        return n;
    }
    // The shortest round-trip digits come from the scientific form "-d.ddde+XX";
    // we place the point ourselves for the fixed range.
    char sci[kNumberTextSize];
    auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* end = r.ptr;
    const char* e = static_cast<const char*>(std::memchr(sci, 'e', end - sci));
    int exponent = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, end, exponent);
    if (exponent < -4 || exponent >= 15) {
        std::size_t n = static_cast<std::size_t>(end - sci);
        std::memcpy(buffer, sci, n);
        return n;
    }
    char digits[24];
    int nd = 0;
    const char* p = sci;
    bool negative = *p == '-';
    if (negative) ++p;
    for (; p < e; ++p)
        if (*p != '.') digits[nd++] = *p;
    char* out = buffer;
    if (negative) *out++ = '-';
    if (exponent >= 0) {
        int intDigits = exponent + 1;
        for (int i = 0; i < intDigits; ++i) *out++ = i < nd ? digits[i] : '0';
        if (nd > intDigits) {
            *out++ = '.';
            for (int i = intDigits; i < nd; ++i) *out++ = digits[i];
        }
    } else {
        *out++ = '0';
        *out++ = '.';
        for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
        for (int i = 0; i < nd; ++i) *out++ = digits[i];
    }
    return static_cast<std::size_t>(out - buffer);
}

void BytesToHex(const unsigned char* data, std::size_t size, std::string& out) {
    static const char kDigits[] = "0123456789ABCDEF";
    out.resize(size * 2);
    char* o = out.data();
    for (std::size_t i = 0; i < size; ++i) {
        *o++ = kDigits[data[i] >> 4];
        *o++ = kDigits[data[i] & 15];
    }
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool HexToBytes(const char* text, std::size_t size, std::string& out) {
    if (size % 2) return false;
    out.resize(size / 2);
    for (std::size_t i = 0; i < size; i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i / 2] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}
