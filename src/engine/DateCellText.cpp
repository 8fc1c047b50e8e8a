/*
 * Turns date and time texts into spreadsheet serials, which count days with the time of day as the
 * fraction, and into a shape that picks the number format to show. DateCellOfText takes the access
 * layer's own output, checks again that the day it names exists, and computes the time again to
 * the millisecond. DateCellOfFormattedText walks a format string and the text side by side and
 * collects the fields, then checks them and converts them through SerialOf. The Excel serial and
 * ISODate formats branch off to their own readers first, and IsoDateCell calls
 * DateCellOfFormattedText again with fixed ISO formats.
 */
#include "engine/DateCellText.h"

#include <cctype>
#include <charconv>
#include <cstdint>

#include "db/ValueText.h"

namespace {
// Counts days on the proleptic Gregorian calendar, with each year shifted to start in March so
// that the leap day falls at the year's end. Only differences between two results are used here.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months of the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // The day within the shifted year. March 1 gives (153*0+2)/5 = 0, and April 1 gives
    // (153*1+2)/5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 1900 has 28 days in February and 2000 has 29.
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

// 1 March 1900 and the day after 31 December 9999.
constexpr double kFirstSerial = 61;
constexpr double kEndSerial = 2958466;

bool SerialOf(int y, int m, int d, double time, double& serial) {
    // The month is checked before DaysInMonth reads days[m - 1], so the table is never indexed out
    // of range.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    serial = static_cast<double>(DaysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) -
                                 DaysFromCivil(1899, 12, 30)) +
             time;
    return serial >= kFirstSerial && serial < kEndSerial;
}

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly n digits (n = 0: one or more, at most 9).
bool ReadNumber(std::string_view t, std::size_t& i, int n, int& value, int* digits = nullptr) {
    value = 0;
    int k = 0;
    while (i < t.size() && Digit(t[i]) && (n ? k < n : k < 9)) value = value * 10 + (t[i++] - '0'), ++k;
    if (digits) *digits = k;
    // A fixed width needs exactly n digits: "7:" read with n = 2 fails.
    return n ? k == n : k > 0;
}

// A time of day as a day fraction in whole milliseconds, the resolution of spreadsheet dates
// (every reader turns a serial into a time to the millisecond): a finer fraction is cut,
// never rounded up into the next second or day.
double DayFraction(int hour, int minute, int second, int millis) {
    // Computed in double: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    return ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + millis) / 86400000.0;
}

// The first three digits of a fraction of a second as milliseconds ("25" is 250).
int Millis(std::string_view digits) {
    int ms = 0;
    // Missing digits count as zero and extra digits are ignored: "123456" gives 123.
    for (std::size_t k = 0; k < 3; ++k) ms = ms * 10 + (k < digits.size() ? digits[k] - '0' : 0);
    return ms;
}

// The day fraction of an access-layer time "hh:mm[:ss[.f...]]" at t[at] (already checked).
double TimeOfText(std::string_view t, std::size_t at) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    // The return values are ignored because the caller has already checked the text. The ++at
    // skips the colon.
    ReadNumber(t, at, 2, hour);
    ++at;
    ReadNumber(t, at, 2, minute);
    if (at < t.size() && t[at] == ':') {
        ++at;
        ReadNumber(t, at, 2, second);
        if (at < t.size() && t[at] == '.') {
            // Every fraction digit is skipped, but Millis keeps only the first three.
            std::size_t end = ++at;
            while (end < t.size() && Digit(t[end])) ++end;
            ms = Millis(t.substr(at, end - at));
        }
    }
    return DayFraction(hour, minute, second, ms);
}

// True when token appears at position at in s, with letters compared regardless of case. s may
// continue past the token.
bool StartsWithNoCase(std::string_view s, std::size_t at, std::string_view token) {
    if (s.size() - at < token.size() || at > s.size()) return false;
    for (std::size_t k = 0; k < token.size(); ++k)
        if (std::tolower(static_cast<unsigned char>(s[at + k])) != std::tolower(static_cast<unsigned char>(token[k])))
            return false;
    return true;
}
}  // namespace

const char* DateShapeFormat(TDateShape shape) {
    switch (shape) {
    case TDateShape::Date: return "yyyy-mm-dd";
    case TDateShape::Time: return "hh:mm:ss";
    case TDateShape::DateTime: return "yyyy-mm-dd hh:mm:ss";
    case TDateShape::DateTimeFraction: return "yyyy-mm-dd hh:mm:ss.000";
    case TDateShape::TimeFraction: return "hh:mm:ss.000";
    }
    // An enum value outside the listed shapes falls back to the date format.
    return "yyyy-mm-dd";
}

bool DateCellOfText(std::string_view t, double& serial, TDateShape& shape) {
    // The text needs at least 8 characters, the length of "hh:mm:ss", and must pass the ValueText
    // parse before any check here is made.
    if (t.size() < 8 || !ParseDateTimeText(t, serial)) return false;
    // A colon at index 2 marks the time-only form. A date form has a year digit there.
    if (t[2] == ':') {
        shape = t.size() > 8 && t[8] == '.' ? TDateShape::TimeFraction : TDateShape::Time;
        // The parsed value must be a pure day fraction. The fraction is then computed again from
        // the text to whole milliseconds.
        if (!(serial >= 0 && serial < 1)) return false;
        serial = TimeOfText(t, 0);
        return true;
    }
    // The day must exist: the access layer's reading lets 31 February run on into March.
    int y = 0, m = 0, d = 0;
    std::size_t i = 0;
    // Reads yyyy, skips one separator character of any kind, then reads mm, skips again and reads
    // dd. The ++i > t.size() test only stops a read from starting past the end.
    if (!ReadNumber(t, i, 4, y) || ++i > t.size() || !ReadNumber(t, i, 2, m) || ++i > t.size() ||
        !ReadNumber(t, i, 2, d))
        return false;
    double day;
    // day is the serial at midnight. The parsed serial has to lie in [day, day + 1), so a value
    // that the access layer moved onto another day fails here.
    if (!SerialOf(y, m, d, 0, day) || serial < day || serial >= day + 1) return false;
    // Index 11 is the first time digit after "yyyy-mm-dd" and its separator, and index 19 is just
    // past "hh:mm:ss".
    bool hasTime = t.size() > 11 && Digit(t[11]);
    bool hasFraction = hasTime && t.size() > 19 && t[19] == '.';
    // The time again, to the millisecond.
    if (hasTime) serial = day + TimeOfText(t, 11);
    shape = hasFraction ? TDateShape::DateTimeFraction : hasTime ? TDateShape::DateTime : TDateShape::Date;
    return true;
}

namespace {
// Equal length plus a case-blind prefix test makes a case-blind equality test.
bool SameNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && StartsWithNoCase(a, 0, b); }

// The day numbers of the "Excel ..." formats: the text is the serial itself.
bool ExcelSerial(std::string_view f, std::string_view t, double& serial, TDateShape& shape) {
    std::size_t i = 0;
    int whole = 0, digits = 0;
    ReadNumber(t, i, 0, whole, &digits);
    bool point = i < t.size() && t[i] == '.';
    std::size_t fraction = point ? i + 1 : i;
    while (fraction < t.size() && Digit(t[fraction])) ++fraction;
    if (fraction != t.size() || (point && fraction == i + 1 && digits == 0)) return false;
    double value = 0;
    // from_chars must consume the whole text.
    if (std::from_chars(t.data(), t.data() + t.size(), value).ptr != t.data() + t.size()) return false;
    if (SameNoCase(f, "Excel Time")) {   // 0.fraction
        // Excel Time needs a single "0", a point and the fraction: "0.25" is a quarter day, while
        // "1.5" fails.
        if (!(digits == 1 && whole == 0 && point)) return false;
        serial = value;
        shape = TDateShape::Time;
        return true;
    }
    bool dateTime = SameNoCase(f, "Excel DateTime");
    // Excel Date takes 1 to 5 whole digits and no point, and Excel DateTime requires the point.
    // The range check then rejects small serials such as "60".
    if (digits < 1 || digits > 5 || point != dateTime) return false;
    serial = value;
    shape = dateTime ? TDateShape::DateTime : TDateShape::Date;
    return serial >= kFirstSerial && serial < kEndSerial;
}

// Indexed like (serial + 6) % 7 in DateCellOfFormattedText, so serial 1 gives 0, which is "sun".
const char* const kWeekdays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
}  // namespace

namespace {
// ISODate("2024-03-05T09:15:00.000Z"), as document databases print their dates.
bool IsoDateCell(std::string_view t, double& serial, TDateShape& shape) {
    // t.back() is reached only after the prefix matched, so t is never empty there.
    if (!StartsWithNoCase(t, 0, "ISODate(") || t.back() != ')') return false;
    std::string_view inner = t.substr(8, t.size() - 9);
    // One matching pair of quotes of either kind is removed from around the inner text.
    if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front())
        inner = inner.substr(1, inner.size() - 2);
    // The format with the fraction is tried first, and "yyyy-mm-dd" last, for date-only texts.
    for (const char* iso : {"yyyy-mm-ddThh24:mi:ss.fTZR", "yyyy-mm-ddThh24:mi:ssTZR", "yyyy-mm-dd"})
        if (DateCellOfFormattedText(iso, inner, serial, shape)) return true;
    return false;
}

// A zone in the format (TZR, UTC, Z) and whatever zone the text has there.
void SkipZone(std::string_view f, std::size_t& p, std::string_view t, std::size_t& i) {
    // A zone, when there is one, is dropped: the value stays the wall-clock time.
    p += (f[p] == 'Z' || f[p] == 'z') ? 1 : 3;
    // In the text: Z or a run of letters, then an optional offset such as "+05:30". Every piece is
    // optional, so a text without a zone still matches.
    if (i < t.size() && (t[i] == 'Z' || t[i] == 'z')) ++i;
    else
        while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) ++i;  // UTC, GMT, CET, ...
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
        while (i < t.size() && (Digit(t[i]) || t[i] == ':')) ++i;
    }
}
}  // namespace

bool DateCellOfFormattedText(std::string_view f, std::string_view t, double& serial, TDateShape& shape) {
    if (SameNoCase(f, "Excel Date") || SameNoCase(f, "Excel DateTime") || SameNoCase(f, "Excel Time"))
        return ExcelSerial(f, t, serial, shape);
    // Each of these formats is handled by its own reader, which decides the result.
    if (SameNoCase(f, "ISODate")) return IsoDateCell(t, serial, shape);
    int y = -1, m = -1, d = -1, hour = 0, minute = 0, second = 0, weekday = -1;
    int millis = 0;
    int pm = -1;  // -1: no AM/PM, 0 AM, 1 PM
    bool hasDate = false, hasTime = false, hasFraction = false;
    std::size_t i = 0, p = 0;
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    // Walks the format position p and the text position i together, and each branch consumes one
    // format part. The order of the tests matters: yyyy comes before yy, and TZR comes before the
    // bare T.
    while (p < f.size()) {
        if (StartsWithNoCase(f, p, "dy")) {
            // The day's name, checked against the date below.
            for (int k = 0; k < 7; ++k)
                if (StartsWithNoCase(t, i, kWeekdays[k])) weekday = k;
            if (weekday < 0) return false;
            i += 3, p += 2;
        } else if (StartsWithNoCase(f, p, "GMT")) {
            if (!StartsWithNoCase(t, i, "GMT") && !StartsWithNoCase(t, i, "UTC")) return false;
            i += 3, p += 3;
        } else if (StartsWithNoCase(f, p, "yyyy")) {
            if (!ReadNumber(t, i, 4, y)) return false;
            p += 4, hasDate = true;
        } else if (StartsWithNoCase(f, p, "yy")) {
            if (!ReadNumber(t, i, 2, y)) return false;
            // 49 becomes 2049, and 50 becomes 1950.
            y += y < 50 ? 2000 : 1900;  // the usual two-digit window
            p += 2, hasDate = true;
        } else if (StartsWithNoCase(f, p, "mon")) {
            m = -1;
            for (int k = 0; k < 12; ++k)
                if (StartsWithNoCase(t, i, kMonths[k])) m = k + 1;
            if (m < 0) return false;
            i += 3, p += 3, hasDate = true;
        } else if (StartsWithNoCase(f, p, "mm")) {
            int digits;
            // One or two digits, so "5" and "05" both pass. The read is greedy, so a longer run of
            // digits fails instead of being split.
            if (!ReadNumber(t, i, 0, m, &digits) || digits > 2) return false;
            p += 2, hasDate = true;
        } else if (StartsWithNoCase(f, p, "dd")) {
            int digits;
            if (!ReadNumber(t, i, 0, d, &digits) || digits > 2) return false;
            p += 2, hasDate = true;
        } else if (StartsWithNoCase(f, p, "hh24") || StartsWithNoCase(f, p, "hh")) {
            int digits;
            if (!ReadNumber(t, i, 0, hour, &digits) || digits > 2) return false;
            // hh24 and hh read the same way and differ only in how far p moves on. Ranges are
            // checked after the loop.
            p += StartsWithNoCase(f, p, "hh24") ? 4 : 2, hasTime = true;
        } else if (StartsWithNoCase(f, p, "mi")) {
            int digits;
            if (!ReadNumber(t, i, 0, minute, &digits) || digits > 2) return false;
            p += 2, hasTime = true;
        } else if (StartsWithNoCase(f, p, "ss")) {
            int digits;
            if (!ReadNumber(t, i, 0, second, &digits) || digits > 2) return false;
            p += 2, hasTime = true;
        } else if (f[p] == 'f' || f[p] == 'F') {
            while (p < f.size() && (f[p] == 'f' || f[p] == 'F')) ++p;
            // At least one digit is required. Every digit is consumed, however many f letters the
            // format has, and Millis keeps the first three.
            if (i >= t.size() || !Digit(t[i])) return false;
            std::size_t start = i;
            while (i < t.size() && Digit(t[i])) ++i;
            millis = Millis(t.substr(start, i - start));
            hasFraction = true;
        } else if (StartsWithNoCase(f, p, "AM") || StartsWithNoCase(f, p, "PM")) {
            // AM or PM in the format accepts either marker in the text.
            if (StartsWithNoCase(t, i, "AM")) pm = 0;
            else if (StartsWithNoCase(t, i, "PM")) pm = 1;
            else return false;
            i += 2, p += 2;
        } else if (StartsWithNoCase(f, p, "TZR") || StartsWithNoCase(f, p, "UTC") || f[p] == 'Z' || f[p] == 'z') {
            SkipZone(f, p, t, i);
        } else if (f[p] == 'T' || f[p] == 't') {
            // The letter between date and time of ISO 8601 texts.
            if (i >= t.size() || (t[i] != 'T' && t[i] != 't')) return false;
            ++i, ++p;
        } else if (std::isalpha(static_cast<unsigned char>(f[p]))) {
            return false;  // a part this reading does not know
        } else {
            // Any other character must appear literally at this place in the text.
            if (i >= t.size() || t[i] != f[p]) return false;
            ++i, ++p;
        }
    }
    // The whole text must be used up, and at least one date or time field must have been read.
    if (i != t.size() || (!hasDate && !hasTime)) return false;
    if (pm >= 0) {
        if (hour < 1 || hour > 12) return false;
        // 12 AM becomes 0, 12 PM stays 12, and 7 PM becomes 19.
        hour = hour % 12 + (pm ? 12 : 0);
    }
    // Checked after the AM/PM conversion, so hh24 values above 23 fail here.
    if (hour > 23 || minute > 59 || second > 59) return false;
    double time = DayFraction(hour, minute, second, millis);
    if (!hasDate) {
        // A time-only value is the bare fraction, below 1, with no date range check.
        serial = time;
        shape = hasFraction ? TDateShape::TimeFraction : TDateShape::Time;
        return true;
    }
    if (y < 0 || m < 0) return false;
    if (d < 0) d = 1;  // "yyyy-mm": the month's first day
    // SerialOf rejects days that do not exist and serials outside the spreadsheet range.
    if (!SerialOf(y, m, d, time, serial)) return false;
    // The serial is cut to a whole day before the weekday test.
    if (weekday >= 0 && (static_cast<std::int64_t>(serial) + 6) % 7 != weekday) return false;  // names another day
    shape = hasFraction ? TDateShape::DateTimeFraction : hasTime ? TDateShape::DateTime : TDateShape::Date;
    return true;
}
