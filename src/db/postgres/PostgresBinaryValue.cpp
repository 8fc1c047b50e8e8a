/*
 * Turns values of PostgreSQL's binary format into the texts the server writes for them, into a
 * caller buffer or, for numeric, a string. Dates and timestamps become day counts and times of
 * day. Days of years 1600 to 9999 take a 32-bit path and all others a 64-bit one; both count years
 * from March 1, so a leap day ends its year. No writer adds a terminating zero: each returns its
 * end or its length.
 */
#include "db/postgres/PostgresBinaryValue.h"

#include <cstring>

namespace pgbinary {

namespace {

constexpr std::int64_t kMicrosPerDay = 86400000000LL;

// v must be below 100, as months, days, minutes, seconds, hours and the halves of a four-digit
// year are.
char* Digits2(char* out, unsigned v) {
    out[0] = static_cast<char>('0' + v / 10);
    out[1] = static_cast<char>('0' + v % 10);
    return out + 2;
}

// At least four digits, as the server pads years.
char* Year(char* out, std::int64_t year) {
    char tmp[24];
    int n = 0;
    auto v = static_cast<std::uint64_t>(year);
    // Digits go in least significant first, are padded with zeros to four, then copied back
    // reversed: 33 gives "0033".
    do {
        tmp[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < 4) tmp[n++] = '0';
    while (n) *out++ = tmp[--n];
    return out;
}

// Days since 1970-01-01 to the proleptic Gregorian calendar (year 0 is 1 BC).
void Civil(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // 719468 days back from 1970-01-01 is 0000-03-01, so each 400-year era of 146097 days begins
    // in March; the floor division below keeps doe in 0..146096 for negative days.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March: 10 is January and 11 February, which belong to the following
    // calendar year, hence the (m <= 2).
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Days since 2000-01-01 to the calendar, for years 1600 to 9999 (what tables mostly
// hold): Hinnant's steps in 32-bit unsigned arithmetic, from 1600-03-01.
bool CivilNear(std::int64_t days, unsigned& y, unsigned& m, unsigned& d) {
    constexpr std::int64_t k1600 = -146097;  // 1600-03-01 - 2000-03-01
    // 2000-01-01 plus 31 and 29 days is 2000-03-01, so z counts days from 1600-03-01. Example:
    // days 0 gives z 146037, yoe 399, doy 306, mp 10, that is 2000-01-01.
    std::int64_t z = days - 60 - k1600;         // 2000-03-01 is day 60
    // 21 eras reach into year 10000, whose days the final check turns away; outside this range the
    // uint32 steps would not hold.
    if (z < 0 || z >= 146097 * 21) return false;
    const auto zu = static_cast<std::uint32_t>(z);
    const std::uint32_t era = zu / 146097;
    const std::uint32_t doe = zu - era * 146097;
    const std::uint32_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::uint32_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint32_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = 1600 + era * 400 + yoe + (m <= 2);
    return y <= 9999;
}

// "YYYY-MM-DD" of days since 2000-01-01; the year for " BC" in bc.
char* Date(char* out, std::int64_t days, bool& bc) {
    unsigned yn, m, d;
    if (CivilNear(days, yn, m, d)) {
        bc = false;
        out = Digits2(out, yn / 100);
        out = Digits2(out, yn % 100);
        *out++ = '-';
        out = Digits2(out, m);
        *out++ = '-';
        return Digits2(out, d);
    }
    std::int64_t y;
    // 10957 days, 30 years with 7 leap days, move the count to Civil's 1970-01-01.
    Civil(days + 10957, y, m, d);
    // Year 0 is 1 BC and -1 is 2 BC, hence 1 - y.
    bc = y <= 0;
    out = Year(out, bc ? 1 - y : y);
    *out++ = '-';
    out = Digits2(out, m);
    *out++ = '-';
    return Digits2(out, d);
}

// "HH:MM:SS[.ffffff]" without trailing zeros in the fraction.
char* Time(char* out, std::int64_t micros) {
    auto t = static_cast<std::uint64_t>(micros);
    unsigned fraction = static_cast<unsigned>(t % 1000000);
    t /= 1000000;
    // Hours are not wrapped, so 24:00:00 prints as such.
    out = Digits2(out, static_cast<unsigned>(t / 3600));
    *out++ = ':';
    out = Digits2(out, static_cast<unsigned>(t / 60 % 60));
    *out++ = ':';
    out = Digits2(out, static_cast<unsigned>(t % 60));
    if (fraction) {
        *out++ = '.';
        // Six digits with leading zeros, trailing zeros dropped: 500 microseconds gives ".0005";
        // fraction is not zero, so the trimming loop stops.
        char digits[6];
        for (int i = 5; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        int n = 6;
        while (digits[n - 1] == '0') --n;
        std::memcpy(out, digits, static_cast<std::size_t>(n));
        out += n;
    }
    return out;
}

std::size_t Copy(const char* text, char* out) {
    std::size_t n = std::strlen(text);
    std::memcpy(out, text, n);
    return n;
}

}  // namespace

// The text-like types here (name, text, json, bpchar, varchar) send their text as their binary
// form, so they need no decoding.
bool Decodable(unsigned oid) {
    switch (oid) {
    case 16:    // bool
    case 17:    // bytea
    case 19:    // name
    case 20:    // int8
    case 21:    // int2
    case 23:    // int4
    case 25:    // text
    case 26:    // oid
    case 114:   // json
    case 701:   // float8
    case 1042:  // bpchar
    case 1043:  // varchar
    case 1082:  // date
    case 1083:  // time
    case 1114:  // timestamp
    case 1700:  // numeric
    case 2950:  // uuid
        return true;
    default:
        return false;
    }
}

// The bits of a big-endian IEEE 754 double, put in host order by Int64.
double Float64(const char* p) {
    auto bits = static_cast<std::uint64_t>(Int64(p));
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::size_t DateText(std::int32_t days, char* out) {
    if (days == INT32_MIN) return Copy("-infinity", out);
    if (days == INT32_MAX) return Copy("infinity", out);
    bool bc;
    char* p = Date(out, days, bc);
    if (bc) p += Copy(" BC", p);
    return static_cast<std::size_t>(p - out);
}

std::size_t TimestampText(std::int64_t micros, char* out) {
    if (micros == INT64_MIN) return Copy("-infinity", out);
    if (micros == INT64_MAX) return Copy("infinity", out);
    // Division truncates toward zero, so a negative remainder moves to the day before: -1 gives
    // 1999-12-31 23:59:59.999999.
    std::int64_t days = micros / kMicrosPerDay, time = micros % kMicrosPerDay;
    if (time < 0) {
        time += kMicrosPerDay;
        --days;
    }
    bool bc;
    char* p = Date(out, days, bc);
    *p++ = ' ';
    p = Time(p, time);
    if (bc) p += Copy(" BC", p);
    return static_cast<std::size_t>(p - out);
}

std::size_t TimeText(std::int64_t micros, char* out) {
    return static_cast<std::size_t>(Time(out, micros) - out);
}

std::size_t UuidText(const char* bytes, char* out) {
    static const char kDigits[] = "0123456789abcdef";
    char* p = out;
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give 8-4-4-4-12 lowercase hex digits, 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
        auto b = static_cast<unsigned char>(bytes[i]);
        *p++ = kDigits[b >> 4];
        *p++ = kDigits[b & 15];
    }
    return static_cast<std::size_t>(p - out);
}

// Four 16-bit header fields, then count base-10000 groups; weight is the power of 10000 of the
// first group. out stays empty for a cut-short value.
void NumericText(const char* value, std::size_t size, std::string& out) {
    out.clear();
    if (size < 8) return;
    const int count = Int16(value), weight = Int16(value + 2), scale = static_cast<std::uint16_t>(Int16(value + 6));
    const auto sign = static_cast<std::uint16_t>(Int16(value + 4));
    if (sign == 0xC000) {
        out = "NaN";
        return;
    }
    if (sign == 0xD000) {
        out = "Infinity";
        return;
    }
    if (sign == 0xF000) {
        out = "-Infinity";
        return;
    }
    if (count < 0 || size < 8 + 2 * static_cast<std::size_t>(count)) return;
    // Positions before the first or after the last stored group read as zero, which fills a small
    // number's leading fraction and the rest of the scale.
    auto digit = [&](int d) { return d >= 0 && d < count ? static_cast<unsigned>(Int16(value + 8 + 2 * d)) : 0u; };
    if (sign == 0x4000) out += '-';
    int d = 0;
    // 0.00000012 (weight -2, one group 12) prints "0", then reads groups -1 and 0: "0000" and
    // "0012".
    if (weight < 0) {
        d = weight + 1;
        out += '0';
    } else {
        for (; d <= weight; ++d) {
            unsigned group = digit(d);
            char four[4] = {static_cast<char>('0' + group / 1000), static_cast<char>('0' + group / 100 % 10),
                            static_cast<char>('0' + group / 10 % 10), static_cast<char>('0' + group % 10)};
            int from = 0;
            if (d == 0)  // no leading zeros in the first group
                while (from < 3 && four[from] == '0') ++from;
            out.append(four + from, static_cast<std::size_t>(4 - from));
        }
    }
    if (scale > 0) {
        out += '.';
        // Whole groups go in, then the tail is cut to scale digits: 12345.6 with scale 1 has
        // groups 1, 2345, 6000, giving "12345" and ".6000" cut to ".6".
        std::size_t end = out.size() + scale;
        for (int i = 0; i < scale; ++d, i += 4) {
            unsigned group = digit(d);
            char four[4] = {static_cast<char>('0' + group / 1000), static_cast<char>('0' + group / 100 % 10),
                            static_cast<char>('0' + group / 10 % 10), static_cast<char>('0' + group % 10)};
            out.append(four, 4);
        }
        out.resize(end);
    }
}

}  // namespace pgbinary
