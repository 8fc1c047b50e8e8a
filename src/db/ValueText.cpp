/*
 * Turns numbers, bytes and date texts into text and back. The number writers fill a caller buffer
 * of kNumberTextSize bytes and return the length written, with no terminator. FormatDouble takes
 * the shortest scientific digits from std::to_chars and places the point itself. ParseDateTimeText
 * moves one index through Digits, ParseTime and ParseZone, each advancing it past what it
 * accepted.
 */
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
    // std::from_chars takes no leading '+', so it is skipped; a '-' is left for it to read.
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
    // Only the significant digits are kept, without sign or point: "1.2345e+03" gives 12345, nd 5.
    for (; p < e; ++p)
        if (*p != '.') digits[nd++] = *p;
    char* out = buffer;
    if (negative) *out++ = '-';
    // Exponent 3 gives intDigits 4, so 12345 becomes "1234.5"; "1e+02" pads to "100" with no
    // point.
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
        // Exponent -3 puts 2 zeros after "0.", so 123 becomes "0.00123".
        for (int i = 0; i < -exponent - 1; ++i) *out++ = '0';
        for (int i = 0; i < nd; ++i) *out++ = digits[i];
    }
    return static_cast<std::size_t>(out - buffer);
}

void BytesToHex(const unsigned char* data, std::size_t size, std::string& out) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Each byte becomes its high then its low nibble, so 0x3C gives "3C"; size 0 leaves out empty.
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
    // An odd length fails before out is touched; a bad digit fails after out was resized and
    // partly filled.
    if (size % 2) return false;
    out.resize(size / 2);
    for (std::size_t i = 0; i < size; i += 2) {
        int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i / 2] = static_cast<char>(hi * 16 + lo);
    }
    return true;
}

namespace {

// Reads exactly n digits.
bool Digits(std::string_view t, size_t& i, size_t n, int& value) {
    if (i + n > t.size()) return false;
    value = 0;
    for (size_t k = 0; k < n; ++k) {
        char c = t[i + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    i += n;
    return true;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
long DaysFromCivil(int y, int m, int d) {
    // Counting years from March puts 29 February at the end of a year; era is a 400-year cycle of
    // 146097 days. For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

bool ParseTime(std::string_view t, size_t& i, double& fraction) {
    int h, mi, s;
    if (!Digits(t, i, 2, h) || i >= t.size() || t[i++] != ':' || !Digits(t, i, 2, mi)) return false;
    s = 0;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!Digits(t, i, 2, s)) return false;
    }
    double part = 0, scale = 0.1;
    if (i < t.size() && t[i] == '.') {
        ++i;
        size_t start = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            part += (t[i] - '0') * scale;
            scale /= 10;
            ++i;
        }
        if (i == start) return false;
    }
    // 24 is accepted as an hour and 60 as a second. Example: "06:00" gives 21600 / 86400 = 0.25.
    if (h > 24 || mi > 59 || s > 60) return false;
    fraction = (h * 3600 + mi * 60 + s + part) / 86400.0;
    return true;
}

bool ParseZone(std::string_view t, size_t& i) {
    // Accepts one blank, then "Z" or a sign with hh, optional ":" and mm, and optional ":ss"; the
    // digits are dropped.
    if (i < t.size() && t[i] == ' ') ++i;
    if (i < t.size() && t[i] == 'Z') return ++i == t.size();
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
        int v;
        if (!Digits(t, i, 2, v)) return false;
        if (i < t.size() && t[i] == ':') ++i;
        if (i < t.size() && !Digits(t, i, 2, v)) return false;
        if (i < t.size() && t[i] == ':') {
            ++i;
            if (!Digits(t, i, 2, v)) return false;
        }
    }
    return i == t.size();
}

}  // namespace

bool ParseDateTimeText(std::string_view t, double& serial) {
    size_t i = 0;
    double fraction = 0;
    // A colon at index 2 marks a time-only text, whose serial is just the day fraction.
    if (t.size() >= 5 && t[2] == ':') {
        if (!ParseTime(t, i, fraction) || !ParseZone(t, i)) return false;
        serial = fraction;
        return true;
    }
    int y, m, d;
    if (!Digits(t, i, 4, y) || i >= t.size() || t[i++] != '-' || !Digits(t, i, 2, m) || i >= t.size() ||
        t[i++] != '-' || !Digits(t, i, 2, d))
        return false;
    if (m < 1 || m > 12 || d < 1 || d > 31) return false;
    // A blank or "T" separates only before a digit, so "2024-01-02 Z" reaches ParseZone.
    if (i < t.size() && (t[i] == ' ' || t[i] == 'T') && i + 1 < t.size() && t[i + 1] >= '0' && t[i + 1] <= '9') {
        ++i;
        if (!ParseTime(t, i, fraction)) return false;
    }
    if (!ParseZone(t, i)) return false;
    // 1899-12-30 is day -25569 from 1970, so "1970-01-01 06:00" gives 25569 + 0.25 = 25569.25.
    serial = static_cast<double>(DaysFromCivil(y, m, d) - DaysFromCivil(1899, 12, 30)) + fraction;
    return true;
}
