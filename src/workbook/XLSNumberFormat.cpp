#include "workbook/XLSNumberFormat.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "workbook/XLSTypes.h"

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// The sections of a format, split at ";" outside quotes, brackets and escapes.
std::vector<std::string> Sections(const std::string& f) {
    std::vector<std::string> out(1);
    bool quote = false, bracket = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        char c = f[i];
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

std::vector<TToken> Tokens(const std::string& s, bool& elapsed) {
    std::vector<TToken> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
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

bool IsDateSection(const std::vector<TToken>& tokens) {
    for (const auto& t : tokens) {
        if (t.Literal) continue;
        char c = Lower(t.Text[0]);
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 's' || t.Text[0] == '[') return true;
    }
    return false;
}

const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                         "October", "November", "December"};
const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Civil date of a day count from 1970-01-01.
void CivilFromDays(long long z, int& y, int& m, int& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long yy = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}

std::string Pad(long long v, int width) {
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", width, v);
    return b;
}

std::string FormatDate(double value, const std::vector<TToken>& tokens, bool date1904) {
    if (value < 0 || value > 2958465.999999) return XLSNumberText(value);
    // Round to the millisecond, as the program that wrote the file shows it.
    long long ms = std::llround(value * 86400000.0);
    long long days = ms / 86400000;
    long long msOfDay = ms % 86400000;
    int y = 1900, mo = 1, d = 0;
    int weekday;
    if (date1904) {
        CivilFromDays(days - 24107, y, mo, d);  // 1904-01-01 is day -24107
        weekday = static_cast<int>((days + 5) % 7);
    } else if (days == 60) {
        y = 1900; mo = 2; d = 29;  // the day that the 1900 date system counts but never was
        weekday = 3;
    } else if (days == 0) {
        y = 1900; mo = 1; d = 0;
        weekday = 6;
    } else {
        CivilFromDays(days - (days < 60 ? 25568 : 25569), y, mo, d);
        weekday = static_cast<int>((days + 6) % 7);
    }
    bool ampm = false;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (!tokens[i].Literal && Lower(tokens[i].Text[0]) == 'a') ampm = true;
    long long totalSeconds = msOfDay / 1000;
    int h = static_cast<int>(totalSeconds / 3600), mi = static_cast<int>(totalSeconds / 60 % 60), s = static_cast<int>(totalSeconds % 60);
    std::string out;
    // Group runs of the same letter; "m" after an hour or before a second means minutes.
    struct TRun { char C; int N; std::size_t Token; };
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
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const TRun& r = runs[k];
        const TToken& t = tokens[r.Token];
        if (r.C == 0) { out += t.Text; continue; }
        switch (r.C) {
        case 'y': out += r.N <= 2 ? Pad(y % 100, 2) : Pad(y, 4); break;
        case 'd':
            if (r.N == 1) out += std::to_string(d);
            else if (r.N == 2) out += Pad(d, 2);
            else if (r.N == 3) out += std::string(kDays[weekday]).substr(0, 3);
            else out += kDays[weekday];
            break;
        case 'h': {
            int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
            out += r.N >= 2 ? Pad(hh, 2) : std::to_string(hh);
            break;
        }
        case 's': out += r.N >= 2 ? Pad(s, 2) : std::to_string(s); break;
        case 'm': {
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
            if (minutes && r.N <= 2) out += r.N == 2 ? Pad(mi, 2) : std::to_string(mi);
            else if (r.N == 1) out += std::to_string(mo);
            else if (r.N == 2) out += Pad(mo, 2);
            else if (r.N == 3) out += std::string(kMonths[mo - 1]).substr(0, 3);
            else if (r.N == 5) out += std::string(kMonths[mo - 1]).substr(0, 1);
            else out += kMonths[mo - 1];
            break;
        }
        case 'a': {
            // AM/PM or A/P.
            std::string rest;
            for (std::size_t j = r.Token; j < tokens.size() && rest.size() < 5 && !tokens[j].Literal; ++j) rest += tokens[j].Text;
            bool pm = h >= 12;
            if (rest.size() >= 5 && (rest.substr(0, 5) == "AM/PM" || rest.substr(0, 5) == "am/pm")) {
                out += pm ? "PM" : "AM";
                while (k + 1 < runs.size() && runs[k + 1].Token < r.Token + 5) ++k;
            } else if (rest.size() >= 3 && Lower(rest[1]) == '/' && Lower(rest[2]) == 'p') {
                out += pm ? "P" : "A";
                while (k + 1 < runs.size() && runs[k + 1].Token < r.Token + 3) ++k;
            } else {
                out += t.Text;
            }
            break;
        }
        case '[': {
            double total = value * 24;
            if (t.Text[1] == 'h') out += std::to_string(static_cast<long long>(std::floor(total + 1e-9)));
            else if (t.Text[1] == 'm') out += Pad(static_cast<long long>(std::floor(total * 60 + 1e-9)), static_cast<int>(t.Text.size() - 2));
            else out += Pad(static_cast<long long>(std::floor(total * 3600 + 1e-9)), static_cast<int>(t.Text.size() - 2));
            break;
        }
        case '.': {
            // Fractions of a second after s: .0, .00, .000
            int zeros = 0;
            while (k + 1 < runs.size() && runs[k + 1].C == '0') { ++zeros; ++k; }
            if (zeros == 0) { out += '.'; break; }
            long long frac = (msOfDay % 1000);
            out += "." + Pad(frac, 3).substr(0, static_cast<std::size_t>(std::min(zeros, 3)));
            break;
        }
        default:
            out += t.Text;
            for (int n = 1; n < r.N; ++n) out += t.Text;
            break;
        }
    }
    return out;
}

std::string Group(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<std::size_t>(i)];
        if ((n - i - 1) % 3 == 0 && i != n - 1) out += ',';
    }
    return out;
}

std::string FormatPlain(double value, const std::vector<TToken>& tokens, bool withSign) {
    // Read the number part: placeholders before and after the point, grouping, percent, exponent.
    int intPlaces = 0, intZeros = 0, decPlaces = 0, decZeros = 0, percents = 0, scale = 0;
    bool point = false, grouping = false, exponent = false;
    int expDigits = 0;
    bool expPlus = false;
    std::size_t first = tokens.size(), last = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        if (t.Literal) continue;
        char c = t.Text[0];
        if (exponent) {
            if (c == '0' || c == '#') { ++expDigits; last = i; }
            continue;
        }
        if (c == '0' || c == '#' || c == '?') {
            first = std::min(first, i);
            last = i;
            if (point) { ++decPlaces; decZeros += c == '0'; }
            else { ++intPlaces; intZeros += c == '0'; }
        } else if (c == '.' && !point && first != tokens.size()) {
            point = true;
            last = i;
        } else if (c == '.' && first == tokens.size()) {
            point = true;
            first = i;
            last = i;
        } else if (c == ',') {
            // Between placeholders: grouping; after the last one: divide by 1000.
            bool digitAfter = false;
            for (std::size_t j = i + 1; j < tokens.size(); ++j) {
                if (tokens[j].Literal) continue;
                char x = tokens[j].Text[0];
                if (x == '0' || x == '#' || x == '?') { digitAfter = true; break; }
                if (x != ',') break;
            }
            if (digitAfter && !point) grouping = true;
            else if (!digitAfter && first != tokens.size()) ++scale;
        } else if (c == '%') {
            ++percents;
        } else if ((c == 'E' || c == 'e') && i + 1 < tokens.size() && !tokens[i + 1].Literal &&
                   (tokens[i + 1].Text[0] == '+' || tokens[i + 1].Text[0] == '-')) {
            exponent = true;
            expPlus = tokens[i + 1].Text[0] == '+';
            ++i;
        }
    }
    if (first == tokens.size()) {
        // No placeholder: the literal text alone (a section like "-" for zero).
        std::string out;
        for (const auto& t : tokens) if (t.Literal || t.Text[0] != '%') out += t.Text;
        return out;
    }
    double v = std::fabs(value);
    for (int i = 0; i < percents; ++i) v *= 100;
    for (int i = 0; i < scale; ++i) v /= 1000;
    std::string number;
    if (exponent) {
        int e = v == 0 ? 0 : static_cast<int>(std::floor(std::log10(v)));
        if (intPlaces > 1) e -= ((e % intPlaces) + intPlaces) % intPlaces;  // engineering: exponent a multiple of the integer places
        else if (intPlaces == 1) {}
        double mant = v / std::pow(10.0, e);
        char b[64];
        std::snprintf(b, sizeof b, "%.*f", decPlaces, mant);
        std::string m = b;
        if (std::fabs(std::stod(m)) >= std::pow(10.0, std::max(intPlaces, 1))) {
            ++e;
            std::snprintf(b, sizeof b, "%.*f", decPlaces, v / std::pow(10.0, e));
            m = b;
        }
        std::string ed = std::to_string(std::abs(e));
        while (static_cast<int>(ed.size()) < expDigits) ed = "0" + ed;
        number = m + "E" + (e < 0 ? "-" : (expPlus ? "+" : "")) + ed;
    } else {
        // Halves round away from zero, as spreadsheets show them (printf rounds them to even).
        double p = std::pow(10.0, decPlaces);
        double r = std::round(v * p * (1 + 4e-16)) / p;
        char b[400];
        std::snprintf(b, sizeof b, "%.*f", decPlaces, r);
        std::string s = b;
        std::string ip = s.substr(0, s.find('.'));
        std::string dp = decPlaces ? s.substr(s.find('.') + 1) : std::string();
        // Optional decimals (#) drop their trailing zeros.
        while (static_cast<int>(dp.size()) > decZeros && !dp.empty() && dp.back() == '0') dp.pop_back();
        if (ip == "0" && intZeros == 0) ip.clear();
        while (static_cast<int>(ip.size()) < intZeros) ip = "0" + ip;
        if (grouping) ip = Group(ip);
        number = ip;
        if (point && (!dp.empty() || decZeros > 0 || decPlaces == 0)) number += "." + dp;
        if (point && dp.empty() && decPlaces > 0 && decZeros == 0) number += ".";
        if (number.empty()) number = "";
    }
    // Literal text before and after the number part stays around it.
    std::string before, after;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& t = tokens[i];
        bool lit = t.Literal || !(t.Text[0] == '0' || t.Text[0] == '#' || t.Text[0] == '?' || t.Text[0] == '.' ||
                                  t.Text[0] == ',' || (exponent && (t.Text[0] == 'E' || t.Text[0] == 'e' || t.Text[0] == '+' || t.Text[0] == '-')));
        if (!lit) continue;
        std::string text = t.Text;
        if (i < first) before += text;
        else if (i > last) after += text;
    }
    bool negative = value < 0 && withSign && number.find_first_not_of("0.,E+-") != std::string::npos;
    return (negative ? "-" : "") + before + number + after;
}

}  // namespace

std::string XLSFormatNumber(double value, const std::string& format, bool date1904) {
    std::string low;
    for (char c : format) low += Lower(c);
    if (format.empty() || low == "general" || low == "@") return XLSNumberText(value);
    std::vector<std::string> sections = Sections(format);
    std::size_t which = 0;
    bool withSign = true;
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) { which = 1; withSign = false; }
    else if (value == 0 && sections.size() >= 3) which = 2;
    bool elapsed = false;
    std::vector<TToken> tokens = Tokens(sections[which], elapsed);
    std::string secLow;
    for (const auto& t : tokens) if (!t.Literal) secLow += Lower(t.Text[0]);
    if (secLow == "general" || secLow.find("general") != std::string::npos) {
        std::string s = XLSNumberText(withSign ? value : std::fabs(value));
        return s;
    }
    if (IsDateSection(tokens)) return FormatDate(value, tokens, date1904);
    return FormatPlain(value, tokens, withSign);
}
