#include "workbook/XLSTypes.h"
#include "base/StrUtil.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {
const char* const kErrorTexts[] = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"};
}

const char* XLSErrorText(TXLSCellError error) {
    auto i = static_cast<unsigned>(error);
    return i < sizeof kErrorTexts / sizeof kErrorTexts[0] ? kErrorTexts[i] : "#N/A";
}

bool XLSErrorFromText(const std::string& text, TXLSCellError& error) {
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
    return XLSColumnName(col) + std::to_string(static_cast<std::uint64_t>(row) + 1);
}

std::size_t XLSIntText(std::int64_t value, char* out) {
    auto r = std::to_chars(out, out + 21, value);
    return static_cast<std::size_t>(r.ptr - out);
}

std::size_t XLSNumberText(double value, char* out) {
    if (!std::isfinite(value)) {
        // The model refuses these; a read file could still carry one.
        const char* t = std::isnan(value) ? "NaN" : (value > 0 ? "INF" : "-INF");
        std::size_t n = std::strlen(t);
        std::memcpy(out, t, n);
        return n;
    }
    if (value == 0) {
        out[0] = '0';
        return 1;
    }
    // Whole values below 1e15 have at most 15 digits: print them directly.
    if (std::fabs(value) < 1e15 && value == std::trunc(value))
        return XLSIntText(static_cast<std::int64_t>(value), out);

    // 15 significant digits, correctly rounded: d.dddddddddddddde[+-]x
    char sci[40];
    auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific, 14);
    const char* p = sci;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    char digits[16];
    int nd = 0;
    digits[nd++] = *p++;
    if (*p == '.') ++p;
    while (*p != 'e') digits[nd++] = *p++;
    ++p;  // 'e'
    int exp = 0;
    std::from_chars(p[0] == '+' ? p + 1 : p, r.ptr, exp);
    while (nd > 1 && digits[nd - 1] == '0') --nd;

    char* o = out;
    if (neg) *o++ = '-';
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
    char buf[40];
    return std::string(buf, XLSNumberText(value, buf));
}

namespace {

// Decodes one UTF-8 sequence; invalid bytes come back as themselves (len 1).
std::uint32_t DecodeUtf8(const std::string& s, std::size_t i, std::size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c < 0x80) return c;
    int extra = c >= 0xF8 ? 0 : c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (!extra) return c;
    std::uint32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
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
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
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
        if (len == 1 && cp >= 0x80)
            out += text[i];  // stray byte: keep
        else
            AppendUtf8(out, UpperCodePoint(cp));
        i += len;
    }
    return out;
}

bool XLSSameName(const std::string& a, const std::string& b) { return XLSUpperCase(a) == XLSUpperCase(b); }

std::string XLSCutChars(const std::string& text, std::size_t n) {
    std::size_t i = 0, count = 0;
    while (i < text.size() && count < n) {
        std::size_t len;
        DecodeUtf8(text, i, len);
        i += len;
        ++count;
    }
    return text.substr(0, i);
}
