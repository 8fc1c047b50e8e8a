/*
 * Turns a number and a spreadsheet number-format string into the text a cell shows.
 * XLSFormatNumber splits the format into sections at unquoted semicolons, picks one by the value's
 * sign, and breaks it into literal and code tokens. A section with date or time codes goes to
 * FormatDate, which turns the serial number into calendar and clock parts and renders runs of
 * equal code letters. Any other section goes to FormatPlain, which measures the placeholders,
 * scales the value and writes fixed or exponent digits with the section's literal text around
 * them. Empty, "General" and "@" formats, and dates out of range, fall back to XLSNumberText.
 */
#include "workbook/XLSNumberFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "workbook/XLSTypes.h"

namespace {

// ASCII only: bytes of UTF-8 sequences and all other characters pass unchanged, so comparisons on
// the result match only English letters.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The sections of a format, split at ";" outside quotes, brackets and escapes.
std::vector<std::string> Sections(const std::string& f) {
    // Starts with one empty section, so a format without ";" yields exactly one and "0;;" yields
    // three, the second empty. Example: "0.00;[Red]-0.00" gives "0.00" and "[Red]-0.00".
    std::vector<std::string> out(1);
    bool quote = false, bracket = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
        // An escaped character is copied together with its backslash, so an escaped ";" does not
        // split and Tokens still sees the escape.
        if (c == '\\' && !quote && i + 1 < f.size()) {
            out.back() += f.substr(i, 2);
            ++i;
            continue;
        }
        if (c == '"') quote = !quote;
        else if (c == '[' && !quote) bracket = true;
        else if (c == ']' && !quote) bracket = false;
        else if (c == ';' && !quote && !bracket) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    return out;
}

// One piece of a section: a literal text or a format code.
struct TToken {
    bool Literal;
    std::string Text;
};

// Quoted text, escaped characters and "_x" spacers become literals. [h], [m] and [s] tags become
// one lowercased code token and set elapsed. Other bracket tags and "*x" padding vanish, and every
// remaining byte is a one-character code token. Code tokens therefore never have empty text, which
// the later readers of Text[0] rely on.
std::vector<TToken> Tokens(const std::string& s, bool& elapsed) {
    std::vector<TToken> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            // An unclosed quote runs to the end of the section.
            std::size_t e = s.find('"', i + 1);
            if (e == std::string::npos) e = s.size();
            out.push_back({true, s.substr(i + 1, e - i - 1)});
            i = e;
        } else if (c == '\\' && i + 1 < s.size()) {
            // One character, which may be several bytes of UTF-8.
            std::size_t n = 1;
            while (i + 1 + n < s.size() && (static_cast<unsigned char>(s[i + 1 + n]) & 0xC0) == 0x80) ++n;
            out.push_back({true, s.substr(i + 1, n)});
            i += n;
        } else if (c == '_' && i + 1 < s.size()) {
            // "_x" reserves the width of x: it is shown as one space and x itself is skipped.
            out.push_back({true, " "});
            ++i;
        } else if (c == '*' && i + 1 < s.size()) {
            ++i;  // padding: nothing in a text
        } else if (c == '[') {
            std::size_t e = s.find(']', i);
            if (e == std::string::npos) e = s.size();
            std::string inner = s.substr(i + 1, e - i - 1);
            std::string low;
            for (char x : inner) low += Lower(x);
            // Only tags starting with h, m or s are kept, lowercased so that "[HH]" and "[hh]" are
            // handled alike; tags such as "[Red]" or "[>100]" are dropped.
            if (!low.empty() && (low[0] == 'h' || low[0] == 'm' || low[0] == 's')) {
                elapsed = true;
                out.push_back({false, "[" + low + "]"});
            }
            i = e;  // colours, conditions, locales
        } else {
            out.push_back({false, std::string(1, c)});
        }
    }
    return out;
}

// A section is a date or time when any code token starts with d, m, y, h or s in either case, or
// is an elapsed tag; letters inside quotes or after a backslash are literals and do not count.
bool IsDateSection(const std::vector<TToken>& tokens) {
    for (const auto& t : tokens) {
        if (t.Literal) continue;
        char c = Lower(t.Text[0]);
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's' || t.Text[0] == '[') return true;
    }
    return false;
}

// Indexed by month minus one and by the weekday that DatePartsOf computes, with Sunday as 0.
const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                         "October", "November", "December"};
const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Civil date of a day count from 1970-01-01.
void CivilFromDays(long long z, int& y, int& m, int& d) {
    // Shifts the count so that day 0 is March 1 of year 0, which puts each leap day at the end of
    // its year. Eras are 400-year cycles of 146097 days, and the subtraction on the next line
    // makes the division floor for negative counts. Example: z = 0 gives era 4, doe 135080, yoe
    // 369, doy 306 and mp 10, so d = 1, m = 1 and y = 1969 + 1 = 1970.
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long yy = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 10 and 11 are January and February; these belong to the next
    // calendar year, hence the +1 on y.
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

// Zero-pads to at least width digits, and longer values keep all their digits: Pad(5, 2) is "05"
// and Pad(2024, 2) stays "2024".
std::string Pad(long long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", width, v);
    return b;
}

// The parts of a date-time serial number that a date format shows.
struct TDateParts {
    // The defaults describe serial 0 in the 1900 system, shown as January 0, 1900.
    int Y = 1900, Mo = 1, D = 0, Weekday = 0;
    int H = 0, Mi = 0, S = 0;
    long long MsOfDay = 0;
};

TDateParts DatePartsOf(double value, bool date1904) {
    TDateParts p;
    // Round to the millisecond, as the program that wrote the file shows it.
    long long ms = std::llround(value * 86400000.0);
    // Days and time come from the rounded milliseconds, so 0.999999999 becomes 86400000 ms, which
    // is day 1 at 00:00:00. Values here are never negative, so / and % give the whole days and the
    // rest.
    long long days = ms / 86400000;
    p.MsOfDay = ms % 86400000;
    if (date1904) {
        CivilFromDays(days - 24107, p.Y, p.Mo, p.D);  // 1904-01-01 is day -24107
        // Weekday index with Sunday as 0: serial 0 of the 1904 system gives 5, Friday.
        p.Weekday = static_cast<int>((days + 5) % 7);
    } else if (days == 60) {
        p.Y = 1900; p.Mo = 2; p.D = 29;  // the day that the 1900 date system counts but never was
        p.Weekday = 3;
    } else if (days == 0) {
        p.Y = 1900; p.Mo = 1; p.D = 0;
        p.Weekday = 6;
    } else {
        // Serials below 60 lie one day closer to 1970 than later ones, because later serials count
        // the day 60 that no calendar has. Example: serial 1 gives day -25567, which is
        // 1900-01-01. Serial 61 gives -25508, which is 1900-03-01, with weekday (61 + 6) % 7 = 4,
        // Thursday.
        CivilFromDays(days - (days < 60 ? 25568 : 25569), p.Y, p.Mo, p.D);
        p.Weekday = static_cast<int>((days + 6) % 7);
    }
    // Hours, minutes and seconds are truncated from the millisecond count, so 0.5 gives 12:00:00;
    // MsOfDay keeps the leftover milliseconds for fractions of a second.
    long long totalSeconds = p.MsOfDay / 1000;
    p.H = static_cast<int>(totalSeconds / 3600);
    p.Mi = static_cast<int>(totalSeconds / 60 % 60);
    p.S = static_cast<int>(totalSeconds % 60);
    return p;
}

// A run of the same code letter (C 0: a literal token), from token Token on.
struct TRun { char C; int N; std::size_t Token; };

// Groups runs of the same letter of the date codes.
std::vector<TRun> DateRuns(const std::vector<TToken>& tokens) {
    // Each literal token is a run of its own with C 0. Consecutive tokens of the same letter among
    // y, m, d, h and s, in either case, merge into one run whose N counts them. Every other code
    // token, including each '0' and each 'a', stays a run of one. Example: "yyyy-mm-dd" gives y4,
    // '-', m2, '-', d2.
    std::vector<TRun> runs;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].Literal) { runs.push_back({0, 0, i}); continue; }
        char c = Lower(tokens[i].Text[0]);
        if (!runs.empty() && runs.back().C == c && (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's')) {
            ++runs.back().N;
            continue;
        }
        runs.push_back({c, 1, i});
    }
    return runs;
}

// "m" after an hour or before a second means minutes, else the month.
std::string MonthOrMinutes(const std::vector<TRun>& runs, std::size_t k, const TDateParts& p) {
    // Looks back to the nearest date-code run, skipping separators and literals; an hour or an
    // elapsed tag there makes the m mean minutes. Failing that, a second as the nearest date-code
    // run after it does the same. Example: "h:mm" and "mm:ss" show minutes, and "d-mmm" shows the
    // month. Minutes take only one or two letters, so "mmm" and longer always mean the month.
    const TRun& r = runs[k];
    bool minutes = false;
    auto code = [](char c) { return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's' || c == '['; };
    for (std::size_t j = k; j-- > 0;) {
        if (!code(runs[j].C)) continue;
        minutes = runs[j].C == 'h' || (runs[j].C == '[' );
        break;
    }
    for (std::size_t j = k + 1; j < runs.size() && !minutes; ++j) {
        if (!code(runs[j].C)) continue;
        minutes = runs[j].C == 's';
        break;
    }
    if (minutes && r.N <= 2) return r.N == 2 ? Pad(p.Mi, 2) : std::to_string(p.Mi);
    if (r.N == 1) return std::to_string(p.Mo);
    if (r.N == 2) return Pad(p.Mo, 2);
    // Three letters give the abbreviated name, five the first letter, and four or six and more the
    // full name.
    if (r.N == 3) return std::string(kMonths[p.Mo - 1]).substr(0, 3);
    if (r.N == 5) return std::string(kMonths[p.Mo - 1]).substr(0, 1);
    return kMonths[p.Mo - 1];
}

// AM/PM or A/P; the runs it spans are passed over (k moves on).
std::string AmPm(const std::vector<TToken>& tokens, const std::vector<TRun>& runs, std::size_t& k, int h) {
    // Joins the texts of up to five consecutive code tokens from this run's token on. Only the
    // exact "AM/PM" or "am/pm" is recognised, or a pattern whose second and third characters are
    // "/" and p or P. Anything else shows the letter itself.
    const TRun& r = runs[k];
    std::string rest;
    for (std::size_t j = r.Token; j < tokens.size() && rest.size() < 5 && !tokens[j].Literal; ++j) rest += tokens[j].Text;
    bool pm = h >= 12;
    // Each letter is its own token, so the M of "AM/PM" would otherwise be rendered as a month
    // run; every run that starts within the matched tokens is skipped.
    if (rest.size() >= 5 && (rest.substr(0, 5) == "AM/PM" || rest.substr(0, 5) == "am/pm")) {
        while (k + 1 < runs.size() && runs[k + 1].Token < r.Token + 5) ++k;
        return pm ? "PM" : "AM";
    }
    if (rest.size() >= 3 && Lower(rest[1]) == '/' && Lower(rest[2]) == 'p') {
        while (k + 1 < runs.size() && runs[k + 1].Token < r.Token + 3) ++k;
        return pm ? "P" : "A";
    }
    return tokens[r.Token].Text;
}

// [h], [mm] or [ss]: the time elapsed in whole hours, minutes or seconds.
std::string Elapsed(double value, const std::string& code) {
    // Counts from serial 0 without the millisecond rounding. The 1e-9 nudge lets values a rounding
    // error below a whole hour, minute or second reach it. Example: 1.5 with [h] gives 36, and 0.5
    // with [mm] gives 720. [h] is never padded, while [mm] and [ss] pad to their number of
    // letters.
    double total = value * 24;
    if (code[1] == 'h') return std::to_string(static_cast<long long>(std::floor(total + 1e-9)));
    if (code[1] == 'm') return Pad(static_cast<long long>(std::floor(total * 60 + 1e-9)), static_cast<int>(code.size() - 2));
    return Pad(static_cast<long long>(std::floor(total * 3600 + 1e-9)), static_cast<int>(code.size() - 2));
}

// Fractions of a second after s: .0, .00, .000 (the zero runs it takes are passed over).
std::string SecondFractions(const std::vector<TRun>& runs, std::size_t& k, long long msOfDay) {
    // Takes the single-zero runs after the point; without any, the point is plain text, as in
    // "d.m.yy". The digits are the leading ones of the three-digit millisecond count, so more than
    // three zeros still show three digits. Example: 12:00:00.25 with "ss.00" shows "00.25".
    int zeros = 0;
    while (k + 1 < runs.size() && runs[k + 1].C == '0') { ++zeros; ++k; }
    if (zeros == 0) return ".";
    long long frac = (msOfDay % 1000);
    return "." + Pad(frac, 3).substr(0, static_cast<std::size_t>(std::min(zeros, 3)));
}

std::string DayText(int n, const TDateParts& p) {
    if (n == 1) return std::to_string(p.D);
    if (n == 2) return Pad(p.D, 2);
    // ddd gives the abbreviated weekday, and dddd or longer the full name.
    if (n == 3) return std::string(kDays[p.Weekday]).substr(0, 3);
    return kDays[p.Weekday];
}

std::string FormatDate(double value, const std::vector<TToken>& tokens, bool date1904) {
    // Negative serials, and serials past the largest one accepted here, have no date and are shown
    // in general form.
    if (value < 0 || value > 2958465.999999) return XLSNumberText(value);
    const TDateParts p = DatePartsOf(value, date1904);
    bool ampm = false;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].Literal && Lower(tokens[i].Text[0]) == 'a') ampm = true;
    const std::vector<TRun> runs = DateRuns(tokens);
    std::string out;
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const TRun& r = runs[k];
        const TToken& t = tokens[r.Token];
        switch (r.C) {
        case 0: out += t.Text; break;
        // Up to two y's show the last two digits of the year; three or more show the full year.
        case 'y': out += r.N <= 2 ? Pad(p.Y % 100, 2) : Pad(p.Y, 4); break;
        case 'd': out += DayText(r.N, p); break;
        case 'h': {
            // On the 12-hour clock both 0 and 12 show as 12, and 13:05 shows hour 1.
            int hh = ampm ? (p.H % 12 == 0 ? 12 : p.H % 12) : p.H;
            out += r.N >= 2 ? Pad(hh, 2) : std::to_string(hh);
            break;
        }
        case 's': out += r.N >= 2 ? Pad(p.S, 2) : std::to_string(p.S); break;
        case 'm': out += MonthOrMinutes(runs, k, p); break;
        case 'a': out += AmPm(tokens, runs, k, p.H); break;
        // Elapsed codes use the whole value, not only the time of day, so [h] can exceed 23.
        case '[': out += Elapsed(value, t.Text); break;
        case '.': out += SecondFractions(runs, k, p.MsOfDay); break;
        // Other code tokens, such as ':', '-', '/' or a space, are shown as they are, N times.
        default:
            for (int n = 0; n < r.N; ++n) out += t.Text;
            break;
        }
    }
    return out;
}

// Inserts a comma before every group of three digits counted from the right: "1234567" becomes
// "1,234,567", and "123" stays as it is.
std::string Group(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<std::size_t>(i)];
        if ((n - i - 1) % 3 == 0 && i != n - 1) out += ',';
    }
    return out;
}

// The number part of a section: placeholders before and after the point, grouping,
// percent, thousands scaling, exponent, and the tokens it spans (first to last).
struct TNumberLayout {
    // IntPlaces and DecPlaces count the placeholders before and after the point, and IntZeros and
    // DecZeros count only the '0's among them. Percents counts '%' signs, and Scale counts the
    // commas that divide by 1000. First stays at the token count while no placeholder or leading
    // point has been seen.
    int IntPlaces = 0, IntZeros = 0, DecPlaces = 0, DecZeros = 0, Percents = 0, Scale = 0;
    bool Point = false, Grouping = false, Exponent = false;
    int ExpDigits = 0;
    bool ExpPlus = false;
    std::size_t First = 0, Last = 0;
};

bool IsPlaceholder(char c) { return c == '0' || c == '#' || c == '?'; }

// A comma between placeholders groups thousands; after the last one it divides by 1000.
void ReadComma(const std::vector<TToken>& tokens, std::size_t i, TNumberLayout& n) {
    // Looks ahead past literals and further commas for a placeholder. Example: in "#,##0" the
    // comma groups, while in "0.0,," neither comma finds a placeholder after it, so each adds one
    // to Scale and the value is divided by a million. A comma after the point with digits after it
    // changes nothing, and neither does a comma before any placeholder with none after it.
    bool digitAfter = false;
    for (std::size_t j = i + 1; j < tokens.size(); ++j) {
        if (tokens[j].Literal) continue;
        char x = tokens[j].Text[0];
        if (IsPlaceholder(x)) { digitAfter = true; break; }
        if (x != ',') break;
    }
    if (digitAfter && !n.Point) n.Grouping = true;
    else if (!digitAfter && n.First != tokens.size()) ++n.Scale;
}

TNumberLayout NumberLayout(const std::vector<TToken>& tokens) {
    TNumberLayout n;
    n.First = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        if (t.Literal) continue;
        char c = t.Text[0];
        // After E+ or E-, '0' and '#' count as exponent digits; everything else is left to the
        // literal pass of FormatPlain.
        if (n.Exponent) {
            if (c == '0' || c == '#') { ++n.ExpDigits; n.Last = i; }
            continue;
        }
        if (IsPlaceholder(c)) {
            n.First = std::min(n.First, i);
            n.Last = i;
            if (n.Point) { ++n.DecPlaces; n.DecZeros += c == '0'; }
            else { ++n.IntPlaces; n.IntZeros += c == '0'; }
        } else if (c == '.' && !n.Point && n.First != tokens.size()) {
            n.Point = true;
            n.Last = i;
        } else if (c == '.' && n.First == tokens.size()) {
            n.Point = true;
            n.First = i;
            n.Last = i;
        } else if (c == ',') {
            ReadComma(tokens, i, n);
        } else if (c == '%') {
            ++n.Percents;
        } else if ((c == 'E' || c == 'e') && i + 1 < tokens.size() && !tokens[i + 1].Literal &&
                   (tokens[i + 1].Text[0] == '+' || tokens[i + 1].Text[0] == '-')) {
            // E counts as an exponent only when a + or - code token follows it directly, and that
            // token is consumed with it; "E+00" gives two exponent digits and an explicit plus
            // sign.
            n.Exponent = true;
            n.ExpPlus = tokens[i + 1].Text[0] == '+';
            ++i;
        }
    }
    return n;
}

std::string ExponentText(double v, const TNumberLayout& n) {
    // v is never negative here, because FormatPlain passes the absolute value; zero gets exponent
    // 0.
    int e = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(v)));
    if (n.IntPlaces > 1) e -= ((e % n.IntPlaces) + n.IntPlaces) % n.IntPlaces;  // engineering: exponent a multiple of the integer places
    // Example: "##0.0E+0" has three integer places, so 12345 gives e 4, lowered to 3, with
    // mantissa 12.345 and text "12.3E+3". For 0.0001234, e -4 drops to -6 because the double
    // modulo stays non-negative, and the mantissa is 123.4.
    double mant = v / std::pow(10.0, e);
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", n.DecPlaces, mant);
    std::string m = b;
    // Rounding can carry the mantissa up to the next power of ten. For example, 9.96 with one
    // decimal prints "10.0", so the exponent grows by one and the mantissa is printed again as
    // "1.0".
    if (std::fabs(std::stod(m)) >= std::pow(10.0, std::max(n.IntPlaces, 1))) {
        ++e;
        std::snprintf(b, sizeof b, "%.*f", n.DecPlaces, v / std::pow(10.0, e));
        m = b;
    }
    std::string ed = std::to_string(std::abs(e));
    while (static_cast<int>(ed.size()) < n.ExpDigits) ed = "0" + ed;
    return m + "E" + (e < 0 ? "-" : (n.ExpPlus ? "+" : "")) + ed;
}

std::string FixedText(double v, const TNumberLayout& n) {
    // Halves round away from zero, as spreadsheets show them (printf rounds them to even).
    double p = std::pow(10.0, n.DecPlaces);
    // Example: 2.5 with no decimals rounds to 3 here, where printf alone gives "2". The factor
    // slightly above 1 lifts products that land a rounding error below a half.
    double r = std::round(v * p * (1 + 4e-16)) / p;
    // Room for the 309 integer digits of the largest finite double.
    char b[400];
    std::snprintf(b, sizeof b, "%.*f", n.DecPlaces, r);
    std::string s = b;
    std::string ip = s.substr(0, s.find('.'));
    std::string dp = n.DecPlaces ? s.substr(s.find('.') + 1) : std::string();
    // Optional decimals (#) drop their trailing zeros.
    while (static_cast<int>(dp.size()) > n.DecZeros && !dp.empty() && dp.back() == '0') dp.pop_back();
    // A zero integer part disappears when the format has no integer '0', so "#.00" shows 0.5 as
    // ".50".
    if (ip == "0" && n.IntZeros == 0) ip.clear();
    while (static_cast<int>(ip.size()) < n.IntZeros) ip = "0" + ip;
    // Grouping runs on the digits after zero padding, so "0,000" shows 7 as "0007" and then
    // "0,007".
    if (n.Grouping) ip = Group(ip);
    std::string number = ip;
    // The point stays when decimals remain, when any are required, or when the format ends in a
    // point like "0.". When every decimal was optional and got trimmed, the next line keeps a bare
    // point, so "#.##" shows 3 as "3.".
    if (n.Point && (!dp.empty() || n.DecZeros > 0 || n.DecPlaces == 0)) number += "." + dp;
    if (n.Point && dp.empty() && n.DecPlaces > 0 && n.DecZeros == 0) number += ".";
    return number;
}

std::string FormatPlain(double value, const std::vector<TToken>& tokens, bool withSign) {
    const TNumberLayout n = NumberLayout(tokens);
    if (n.First == tokens.size()) {
        // No placeholder: the literal text alone (a section like "-" for zero).
        std::string out;
        // '%' code tokens are dropped here, while other code tokens such as '-' are shown as
        // typed.
        for (const auto& t : tokens) if (t.Literal || t.Text[0] != '%') out += t.Text;
        return out;
    }
    double v = std::fabs(value);
    // Each '%' multiplies by 100 and each scaling comma divides by 1000, both on the absolute
    // value; the sign is added at the end.
    for (int i = 0; i < n.Percents; ++i) v *= 100;
    for (int i = 0; i < n.Scale; ++i) v /= 1000;
    std::string number = n.Exponent ? ExponentText(v, n) : FixedText(v, n);
    // Literal text before and after the number part stays around it.
    std::string before, after;
    // Only text before the first or after the last token of the number part is kept; text between
    // them, such as the "-" in "000-0000", is not shown.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        bool lit = t.Literal || !(t.Text[0] == '0' || t.Text[0] == '#' || t.Text[0] == '?' || t.Text[0] == '.' ||
                                  t.Text[0] == ',' || (n.Exponent && (t.Text[0] == 'E' || t.Text[0] == 'e' || t.Text[0] == '+' || t.Text[0] == '-')));
        if (!lit) continue;
        std::string text = t.Text;
        if (i < n.First) before += text;
        else if (i > n.Last) after += text;
    }
    // A minus appears only when withSign is set and the shown number has a non-zero digit, so
    // -0.004 with "0.00" shows "0.00". The minus goes before the prefix text, so "$0.00" shows -5
    // as "-$5.00".
    bool negative = value < 0 && withSign && number.find_first_not_of("0.,E+-") != std::string::npos;
    return (negative ? "-" : "") + before + number + after;
}

}  // namespace

std::string XLSFormatNumber(double value, const std::string& format, bool date1904) {
    std::string low;
    for (char c : format) low += Lower(c);
    // The comparison is on the lowercased format, so "GENERAL" matches too.
    if (format.empty() || low == "general" || low == "@") return XLSNumberText(value);
    std::vector<std::string> sections = Sections(format);
    std::size_t which = 0;
    bool withSign = true;
    // A negative value uses a non-empty second section and gets no minus of its own. With one
    // section, or an empty second one, the first section shows the minus. Zero uses the third
    // section only when there are at least three.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) { which = 1; withSign = false; }
    else if (value == 0 && sections.size() >= 3) which = 2;
    bool elapsed = false;
    std::vector<TToken> tokens = Tokens(sections[which], elapsed);
    std::string secLow;
    // secLow joins the lowercased code characters, so an unquoted "General" anywhere in the
    // section shows the general form, even with text around it; the minus is dropped when the
    // negative section was chosen.
    for (const auto& t : tokens) if (!t.Literal) secLow += Lower(t.Text[0]);
    if (secLow == "general" || secLow.find("general") != std::string::npos) {
        std::string s = XLSNumberText(withSign ? value : std::fabs(value));
        return s;
    }
    // Date detection runs before any number layout, so a section holding both date letters and
    // digit placeholders is formatted as a date.
    if (IsDateSection(tokens)) return FormatDate(value, tokens, date1904);
    return FormatPlain(value, tokens, withSign);
}
