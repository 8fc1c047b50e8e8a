/*
 * Converts between cell values and their text in the workbook files: error codes and their texts,
 * zero-based columns and rows and A1 references, doubles and integers to shortest round-trip text
 * and back, ISO 8601 dates and times to serial numbers of the 1900 date system, and "_xHHHH_"
 * escapes to UTF-8. Sheet-name comparison upper-cases UTF-8 text through a local decoder that
 * passes invalid bytes through unchanged, and XLSCutChars counts characters with the same decoder.
 * The functions keep no state apart from constant tables and one processor check cached on the
 * first call of XLSClearUpperVectors, so they can be called in any order.
 */
#include "workbook/XLSTypes.h"
#include "base/StrUtil.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {
// Indexed by the TXLSCellError value, so this order must follow the enum; XLSErrorText and
// XLSErrorFromText both rely on it.
const char* const kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"};
}

const char* XLSErrorText(TXLSCellError error) {
    auto i = static_cast<unsigned>(error);
    // A code past the end of the table gives "#N/A" instead of reading outside it.
    return i < sizeof kErrorTexts / sizeof kErrorTexts[0] ? kErrorTexts[i] : "#N/A";
}

bool XLSErrorFromText(const std::string& text, TXLSCellError& error) {
    // The match is exact and case-sensitive, so "#n/a" is not taken as an error value.
    for (unsigned i = 0; i < sizeof kErrorTexts / sizeof kErrorTexts[0]; ++i)
        if (text == kErrorTexts[i]) {
            error = static_cast<TXLSCellError>(i);
            return true;
        }
    return false;
}

std::string XLSColumnName(std::uint32_t col) {
    char buf[8];
    int n = 0;
    // Bijective base 26: letters stand for 1..26 with no zero digit, hence the -1 at each step.
    // Column 27 gives c=28, 27%26=1 'B', then c=1 gives 'A', reversed "AB"; column 25 gives "Z".
    std::uint32_t c = col + 1;
    while (c > 0) {
        std::uint32_t r = (c - 1) % 26;
        buf[n++] = static_cast<char>('A' + r);
        c = (c - 1) / 26;
    }
    std::string s(buf, n);
    return std::string(s.rbegin(), s.rend());
}

std::string XLSCellRef(std::uint32_t col, std::uint32_t row) {
    // The row is widened to 64 bits so that row + 1 cannot wrap.
    return XLSColumnName(col) + std::to_string(static_cast<std::uint64_t>(row) + 1);
}

std::size_t XLSIntText(std::int64_t value, char* out) {
    // No terminating NUL is written; an int64 takes at most 20 characters, as
    // "-9223372036854775808" does.
    auto r = std::to_chars(out, out + 21, value);
    return static_cast<std::size_t>(r.ptr - out);
}

// The shortest digits that read back as the same double (at most 17 significant digits):
// a file must not change a value.
std::size_t XLSNumberText(double value, char* out) {
    if (!std::isfinite(value)) {
        // The model refuses these; a read file could still carry one.
        const char* t = std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
        std::size_t n = std::strlen(t);
        std::memcpy(out, t, n);
        return n;
    }
    // Also catches -0.0, which prints as "0".
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    // Whole values below 1e15 have at most 15 digits: print them directly.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return XLSIntText(static_cast<std::int64_t>(value), out);

    // The shortest digits that read back as the same double (at most 17), from the
    // scientific form d.ddde[+-]x; the notation is chosen below.
    char sci[40];
    // With no precision given, to_chars produces the shortest digits that read back to the same
    // double, e.g. 123.45 as "1.2345e+02".
    auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    char digits[20];
    int nd = 0;
    digits[nd++] = *p++;
    if (*p == '.') ++p;
    while (*p != 'e') digits[nd++] = *p++;
    ++p;  // 'e'
    int exp = 0;
    // from_chars accepts no '+', so a '+' sign is stepped over; "e-04" reads as -4.
    std::from_chars(p[0] == '+' ? p + 1 : p, r.ptr, exp);

    char* o = out;
    if (neg) *o++ = '-';
    // Trace: 1.2345e+02 has digits 12345 and exp 2, giving "123" then ".45"; 1.2e-04 gives "0.",
    // three zeros and "12", which is "0.00012"; 1.5e-07 falls outside the range and prints
    // "1.5E-7".
    if (exp >= -4 && exp <= 14) {
        if (exp < 0) {
            *o++ = '0';
            *o++ = '.';
            for (int i = -1; i > exp; --i) *o++ = '0';
            for (int i = 0; i < nd; ++i) *o++ = digits[i];
        } else {
            for (int i = 0; i <= exp; ++i) *o++ = i < nd ? digits[i] : '0';
            if (nd > exp + 1) {
                *o++ = '.';
                for (int i = exp + 1; i < nd; ++i) *o++ = digits[i];
            }
        }
    } else {
        *o++ = digits[0];
        if (nd > 1) {
            *o++ = '.';
            for (int i = 1; i < nd; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        if (exp < 0) {
            *o++ = '-';
            exp = -exp;
        }
        auto er = std::to_chars(o, o + 8, exp);
        o = er.ptr;
    }
    return static_cast<std::size_t>(o - out);
}

std::string XLSNumberText(double value) {
    // The other overload writes into this buffer, and only the length it returns goes into the
    // string.
    char buf[40];
    return std::string(buf, XLSNumberText(value, buf));
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "_xHHHH_" at s[i]: its code unit, or -1.
int EscapeAt(const std::string& s, size_t i) {
    // All seven characters "_xHHHH_" must lie inside the text: "_x000D_" gives 13, while "_x00G1_"
    // gives -1.
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return -1;
    int v = 0;
    for (size_t k = i + 2; k < i + 6; ++k) {
        int h = HexValue(s[k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March so that a leap day falls at the end of the year; January and
    // February belong to the year before.
    y -= m <= 2;
    // Floor division by 400 that also holds for negative years; each 400-year era has 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // Day within a March-based year: March maps to month 0 and February to 11, and (153*k+2)/5
    // gives the days before month k.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01, so the result is 0 on
    // 1970-01-01.
    return era * 146097 + int64_t(doe) - 719468;
}

}  // namespace

bool XLSParseCellRef(std::string_view s, std::uint32_t& col, std::uint32_t& row) {
    const char* p = s.data();
    const char* e = p + s.size();
    // Each '$' is optional, so "B7", "$B7", "B$7" and "$B$7" all parse the same, with letters in
    // either case.
    if (p < e && *p == '$') ++p;
    std::uint32_t c = 0;
    int letters = 0;
    while (p < e && unsigned((*p | 0x20) - 'a') < 26) {
        c = c * 26 + std::uint32_t((*p | 0x20) - 'a' + 1);
        // The letter and digit limits keep c and r far from overflow; the range checks below then
        // reject "XFE1" (column 16385) or row 0.
        if (++letters > 3) return false;
        ++p;
    }
    if (p < e && *p == '$') ++p;
    std::uint32_t r = 0;
    int digits = 0;
    while (p < e && unsigned(*p - '0') < 10) {
        r = r * 10 + std::uint32_t(*p - '0');
        if (++digits > 7) return false;
        ++p;
    }
    // Stopping at ':' lets the first cell of a range like "A1:B2" parse; "$B$7" gives col 1, row
    // 6.
    if ((p != e && *p != ':') || letters == 0 || digits == 0 || r == 0 || c == 0 || c > XLSX_MAX_COLS || r > XLSX_MAX_ROWS) return false;
    col = c - 1;
    row = r - 1;
    return true;
}

bool XLSParseUInt(std::string_view s, std::uint64_t& value) {
    // Up to nineteen digits stay below 10^19, inside uint64, so the loop below cannot overflow.
    if (s.size() > 19) {   // may overflow: the library checks
        auto res = std::from_chars(s.data(), s.data() + s.size(), value);
        return res.ec == std::errc() && res.ptr == s.data() + s.size();
    }
    std::uint64_t n = 0;
    std::size_t i = 0;
    for (; i < s.size(); ++i) {
        unsigned d = unsigned(s[i] - '0');
        if (d > 9) break;
        n = n * 10 + d;
    }
    // value is set once a digit has been read: "12x" sets 12 and returns false, while an empty
    // text leaves value as it was.
    if (i > 0) value = n;
    return i > 0 && i == s.size();
}

// Plain integers (the common case) directly, the rest through from_chars;
// forms it does not take (" 1", "+1", "2.5x") as strtod reads them in the C
// locale, whatever the program's locale (strtod would follow it).
bool XLSParseNumber(std::string_view v, double& d) {
    const char* p = v.data();
    const char* e = p + v.size();
    bool neg = p < e && *p == '-';
    const char* digits = p + (neg ? 1 : 0);
    // At most 16 characters after the sign, which is 15 digits plus a point.
    if (e > digits && e - digits <= 16) {
        // Up to 15 digits with an optional decimal point: exact as an
        // integer, and one correctly rounded division by a power of ten.
        static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        uint64_t n = 0;
        const char* q = digits;
        while (q < e && unsigned(*q - '0') < 10) n = n * 10 + uint64_t(*q++ - '0');
        int frac = 0;
        size_t count = size_t(q - digits);
        if (q < e && *q == '.' && count > 0) {
            const char* f = ++q;
            while (q < e && unsigned(*q - '0') < 10) n = n * 10 + uint64_t(*q++ - '0');
            frac = int(q - f);
            count += size_t(frac);
        }
        if (q == e && count > 0 && count <= 15) {
            // n stays below 10^15 < 2^53, so double(n) is exact. "-0.5" gives n=5 and frac=1, so
            // d=-0.5; "1." is taken as 1; "1.5E-7" stops at 'E' and falls through to from_chars.
            d = double(n) / kPow10[frac];
            if (neg) d = -d;
            return true;
        }
    }
    auto res = std::from_chars(p, e, d);
    if (res.ec == std::errc() && res.ptr == e) return true;
    const char* q = p;
    while (q < e && (*q == ' ' || (*q >= '\t' && *q <= '\r'))) ++q;
    if (q < e && *q == '+') {
        ++q;
        if (q < e && *q == '-') return false;
    }
    res = std::from_chars(q, e, d);
    return res.ec == std::errc() && res.ptr != q;
}

bool XLSParseIsoDate(std::string_view s, double& serial) {
    size_t i = 0;
    auto num = [&](int n, int& out) {
        if (i + size_t(n) > s.size()) return false;
        out = 0;
        for (int k = 0; k < n; ++k) {
            unsigned d = unsigned(s[i + size_t(k)] - '0');
            if (d > 9) return false;
            out = out * 10 + int(d);
        }
        i += size_t(n);
        return true;
    };
    auto lit = [&](char c) { return i < s.size() && s[i] == c ? (++i, true) : false; };
    double days = 0;
    // A date is read only when the text has room for one and a '-' at index 4; otherwise the whole
    // text must be a time.
    if (s.size() >= 10 && s[4] == '-') {
        int y, m, d;
        if (!num(4, y) || !lit('-') || !num(2, m) || !lit('-') || !num(2, d)) return false;
        // February allows 29 here; the leap-year test below then refuses 2023-02-29 but keeps
        // 2000-02-29.
        static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1]) return false;
        if (m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return false;
        // Counted from 1899-12-30, so 1900-03-01 gives 61 and 2024-03-05 gives 45356, the serials
        // of the 1900 date system.
        days = double(DaysFromCivil(y, unsigned(m), unsigned(d)) - DaysFromCivil(1899, 12, 30));
        if (i == s.size()) {
            serial = days;
            return true;
        }
        // Date and time are joined by 'T' or a space; any other character makes the parse fail.
        if (!lit('T') && !lit(' ')) return false;
    }
    int hh, mm, ss = 0;
    double frac = 0;
    if (!num(2, hh) || !lit(':') || !num(2, mm)) return false;
    if (lit(':')) {
        if (!num(2, ss)) return false;
        if (lit('.') || lit(',')) {
            double scale = 0.1;
            size_t start = i;
            while (i < s.size() && unsigned(s[i] - '0') < 10) {
                // Each fraction digit adds its weight: ".5" adds 0.5 second and ".25" adds 0.25.
                frac += (s[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
            if (i == start) return false;
        }
    }
    // A zone: the text is kept as it is; the serial number is the local time written.
    if (!lit('Z') && (lit('+') || lit('-'))) {
        int zh, zm = 0;
        if (!num(2, zh)) return false;
        // Zone minutes are optional, so "+02", "+02:00" and "+0200" are all accepted; the offset
        // is only checked, never applied.
        if (lit(':') ? !num(2, zm) : (i < s.size() && !num(2, zm))) return false;
    }
    // Ranges are checked only after parsing; hour 24 and second 60 are allowed.
    if (i != s.size() || hh > 24 || mm > 59 || ss > 60) return false;
    // "10:20:30.5" adds 37230.5 / 86400 ≈ 0.43091 to the day count; a time alone adds to 0.
    serial = days + (hh * 3600 + mm * 60 + ss + frac) / 86400.0;
    return true;
}

std::string XLSXDecodeText(const std::string& s) {
    // With no "_x" anywhere, the text is returned unchanged and the scan is skipped.
    if (s.find("_x") == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        int v = EscapeAt(s, i);
        if (v < 0) {
            out += s[i++];
            continue;
        }
        if (v >= 0xD800 && v <= 0xDBFF) {
            int lo = EscapeAt(s, i + 7);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600 and consumes
                // both escapes, 14 characters.
                AppendUtf8(out, 0x10000 + ((uint32_t(v) - 0xD800) << 10) + (uint32_t(lo) - 0xDC00));
                i += 14;
                continue;
            }
        }
        if (v >= 0xD800 && v <= 0xDFFF) {   // a lone surrogate: keep the escape as text
            out.append(s, i, 7);
        } else {
            AppendUtf8(out, uint32_t(v));
        }
        i += 7;
    }
    return out;
}

namespace {

// Decodes one UTF-8 sequence; invalid bytes come back as themselves (len 1).
std::uint32_t DecodeUtf8(const std::string& s, std::size_t i, std::size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c < 0x80) return c;
    // Lead bytes 0xC0-0xDF take one continuation byte, 0xE0-0xEF two and 0xF0-0xF7 three; a lone
    // continuation byte, or 0xF8 and above, comes back as the raw byte.
    int extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (!extra) return c;
    // 0x3F >> extra keeps the payload bits of the lead byte (0x1F, 0x0F, 0x07); C3 A9 gives (0x03
    // << 6) | 0x29 = 0xE9.
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // A sequence cut short by the end of the text, or by a byte that is not a continuation
        // byte, also comes back as the lead byte with length 1.
        if (i + k >= s.size()) return c;
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return c;
        cp = (cp << 6) | (d & 0x3F);
    }
    len = static_cast<std::size_t>(extra) + 1;
    return cp;
}

std::uint32_t UpperCodePoint(std::uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    // Latin-1 à..þ, except ÷, move down 32; ÿ has its capital outside Latin-1.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    // Greek α..ω, except the final sigma ς, and Cyrillic а..я move down 32; ѐ..џ move down 80 to
    // Ѐ..Џ. Any other code point is its own capital.
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

}  // namespace

std::string XLSUpperCase(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len;
        std::uint32_t cp = DecodeUtf8(text, i, len);
        // The raw byte is copied as it is; passing its value through AppendUtf8 would turn one
        // byte into two and change the text.
        if (len == 1 && cp >= 0x80)
            out += text[i];  // stray byte: keep
        else
            AppendUtf8(out, UpperCodePoint(cp));
        i += len;
    }
    return out;
}

// Builds two upper-case copies for each comparison.
bool XLSSameName(const std::string& a, const std::string& b) { return XLSUpperCase(a) == XLSUpperCase(b); }

std::string XLSCutChars(const std::string& text, std::size_t n) {
    std::size_t i = 0, count = 0;
    // An invalid byte counts as one character; n of 0 gives an empty text, and an n past the end
    // gives the whole text.
    while (i < text.size() && count < n) {
        std::size_t len;
        DecodeUtf8(text, i, len);
        i += len;
        ++count;
    }
    return text.substr(0, i);
}

#if defined(__x86_64__)
#include <immintrin.h>
namespace {
// target("avx") compiles this one function for AVX without requiring AVX from the rest of the
// file.
__attribute__((target("avx"))) void ZeroUpper() { _mm256_zeroupper(); }
}  // namespace
#endif

void XLSClearUpperVectors() {
#if defined(__x86_64__)
    // Checked once, on the first call, because vzeroupper is an AVX instruction and must not run
    // on a processor without AVX; on other architectures the function does nothing.
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) ZeroUpper();
#endif
}
