#include "db/oracle/OraValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Exception.h"

namespace {

[[noreturn]] void BadNumber() { throw Exception("Invalid Oracle NUMBER value"); }

// Shortest round-trip digits; fixed notation for decimal exponents -4..14, else
// d.ddde+XX, as every provider writes floating-point values.
template <typename T>
std::string ShortestText(T value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, r.ptr);  // "-d.ddde+XX"
    std::size_t e = sci.find('e');
    int exponent = std::atoi(sci.c_str() + e + 1);
    if (exponent < -4 || exponent >= 15) return sci;
    std::string sign = sci[0] == '-' ? "-" : "";
    std::string digits;
    for (std::size_t i = sign.size(); i < e; ++i)
        if (sci[i] != '.') digits += sci[i];
    std::string text;
    if (exponent < 0) {
        text = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    } else if (static_cast<std::size_t>(exponent + 1) >= digits.size()) {
        text = digits + std::string(static_cast<std::size_t>(exponent + 1) - digits.size(), '0');
    } else {
        text = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." + digits.substr(static_cast<std::size_t>(exponent + 1));
    }
    return sign + text;
}

}  // namespace

std::string OraNumberToText(const unsigned char* b, std::size_t n) {
    if (n == 0 || n > 21) BadNumber();
    const bool positive = (b[0] & 0x80) != 0;
    if (n == 1) {
        if (b[0] == 0x80) return "0";
        if (b[0] == 0x00) return "-Infinity";
        BadNumber();
    }
    if (b[0] == 0xFF && n == 2 && b[1] == 101) return "Infinity";
    if (b[0] == 0x00 && n == 2 && b[1] == 101) return "-Infinity";

    // Base-100 exponent of the first digit; negative numbers store everything inverted.
    const int exponent = ((positive ? b[0] : static_cast<unsigned char>(~b[0])) & 0x7F) - 65;
    std::size_t end = n;
    if (!positive && b[end - 1] == 102) --end;  // terminator of shorter negatives
    if (end < 2) BadNumber();

    std::string digits;  // two decimal digits per base-100 digit
    digits.reserve((end - 1) * 2);
    for (std::size_t i = 1; i < end; ++i) {
        int d = positive ? b[i] - 1 : 101 - b[i];
        if (d < 0 || d > 99) BadNumber();
        digits.push_back(static_cast<char>('0' + d / 10));
        digits.push_back(static_cast<char>('0' + d % 10));
    }

    // The decimal point sits after (exponent + 1) base-100 digits.
    const long pointPos = 2L * (exponent + 1);
    std::string intPart, fracPart;
    if (pointPos <= 0) {
        intPart = "0";
        fracPart.assign(static_cast<std::size_t>(-pointPos), '0');
        fracPart += digits;
    } else if (static_cast<std::size_t>(pointPos) >= digits.size()) {
        intPart = digits;
        intPart.append(static_cast<std::size_t>(pointPos) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<std::size_t>(pointPos));
        fracPart = digits.substr(static_cast<std::size_t>(pointPos));
    }
    std::size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? "0" : intPart.substr(firstNonZero);
    std::size_t lastNonZero = fracPart.find_last_not_of('0');
    fracPart = lastNonZero == std::string::npos ? "" : fracPart.substr(0, lastNonZero + 1);

    std::string text;
    if (!positive) text = "-";
    text += intPart;
    if (!fracPart.empty()) {
        text += '.';
        text += fracPart;
    }
    return text;
}

std::string OraVarNumToText(const unsigned char* bytes, std::size_t bufferSize) {
    if (bufferSize < 2 || bytes[0] == 0 || bytes[0] >= bufferSize) BadNumber();
    return OraNumberToText(bytes + 1, bytes[0]);
}

std::string OraDateToText(const unsigned char* b) {
    // Both bytes are excess-100 and carry the sign: 4712 BC is 53,88, i.e. -47 and -12.
    const int year = (b[0] - 100) * 100 + (b[1] - 100);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%04d-%02d-%02d %02d:%02d:%02d", year < 0 ? "-" : "", year < 0 ? -year : year,
                  b[2], b[3], b[4] - 1, b[5] - 1, b[6] - 1);
    return buf;
}

std::string BinaryFloatText(float value) { return ShortestText(value); }
std::string BinaryDoubleText(double value) { return ShortestText(value); }

std::string HexText(const void* data, std::size_t size) {
    static const char kDigits[] = "0123456789ABCDEF";
    const auto* p = static_cast<const unsigned char*>(data);
    std::string text(size * 2, '0');
    for (std::size_t i = 0; i < size; ++i) {
        text[2 * i] = kDigits[p[i] >> 4];
        text[2 * i + 1] = kDigits[p[i] & 0x0F];
    }
    return text;
}

std::string TrimTimestampFraction(std::string_view text) {
    // A signed year (SYYYY) comes with a blank before years of the common era and a
    // "-" before earlier ones; the blank goes, the sign stays.
    if (!text.empty() && text[0] == ' ') text.remove_prefix(1);
    std::string result(text);
    const std::size_t sign = !result.empty() && result[0] == '-' ? 1 : 0;
    // The fraction follows the seconds: "yyyy-mm-dd hh:mm:ss." is 20 characters.
    const std::size_t point = 19 + sign;
    if (result.size() >= point + 1 && result[point] == '.') {
        std::size_t end = point + 1;
        while (end < result.size() && result[end] >= '0' && result[end] <= '9') ++end;
        std::size_t keep = end;
        while (keep > point + 1 && result[keep - 1] == '0') --keep;
        if (keep == point + 1) keep = point;  // nothing left of the fraction: drop the point
        result.erase(keep, end - keep);
    }
    // A zone "+hh:00" is written "+hh".
    if (result.size() >= 25) {
        std::size_t z = result.size() - 6;
        if ((result[z] == '+' || result[z] == '-') && result[z + 3] == ':' && result.compare(z + 4, 2, "00") == 0)
            result.erase(z + 3);
    }
    return result;
}
