/*
 * Detects which of a fixed list of date format names a sample text is written in, and offers that
 * list as choices. Each name is turned into an anchored PCRE2 expression, and all of them are
 * compiled once into a table that every detector points to. Detect trims, upper-cases and dequotes
 * the value, tries the expressions in list order and returns the first name that matches, then
 * tries the three Excel serial shapes on the value as given. TDateFormatParser builds its pick
 * list from the same table and judges sample columns, and TFileDateFormatMatcher passes its
 * proposals on to a parser.
 */
#include "engine/DateFormatParser.h"

// Must be defined before pcre2.h is included, and selects the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cctype>
#include <charconv>

#include "base/Exception.h"
#include "base/StrUtil.h"

REGISTER_CLASS(TDateFormatParser);
REGISTER_CLASS(TOracleDateFormatParser);
REGISTER_CLASS(TPostgresDateFormatParser);
REGISTER_CLASS(TSqliteDateFormatParser);

namespace {
// The order is the detection priority: Detect returns the first name whose expression matches. A
// text that fits both "mm/dd/yyyy" and "dd/mm/yyyy" is reported as the first of the two.
const char* const kFormatNames[] = {
    "dd/mon/yyyy:hh24:mi:ss TZR", "mon dd yyyy hh:miAM", "mm/dd/yyyy", "yyyy.mm.dd", "dd/mm/yyyy", "dd.mm.yyyy",
    "dd-mm-yyyy", "dd mon yyyy", "mon dd, yyyy", "hh24:mi:ss", "mon dd yyyy hh:mi:ss:fffAM", "mm-dd-yyyy",
    "yyyy/mm/dd", "yyyymmdd", "yyyymmddhh24miss", "dd mon yyyy hh24:mi:ss:fff", "hh24:mi:ss:fff", "hh24:mi:ss AM",
    "yyyy-mm-dd hh24:mi:ss", "yyyy-mm-dd hh24:mi", "yyyymmdd hh24:mi:ss", "yyyy-mm-dd hh24:mi:ss.f",
    "yyyy-mm-dd hh24:mi:ss.ff", "yyyy-mm-dd hh24:mi:ss.fff", "yyyy-mm-ddThh24:mi:ss.fff", "yyyy.mm.dd hh24:mi:ss.fff",
    "yyyy mm dd hh24:mi:ss", "mm/dd/yy", "yy.mm.dd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy", "dd mon yy", "mon dd, yy",
    "mm-dd-yy", "yy/mm/dd", "yymmdd", "yyyymm", "yyyy-mm", "mm/dd/yy hh:mi:ss AM", "yyyy-mm-dd",
    "dd/mm/yyyy hh24:mi:ss", "mm.dd.yyyy hh24.mi.ss", "yyyy/mm/dd hh24:mi", "dd/mm/yyyy hh24:mi", "dd-mon-yy",
    "yyyy/mm/dd AM hh:mi:ss", "yyyy-mm-dd AM hh:mi:ss", "yyyy-mm-dd-hh24.mi.ss.ffffff", "yyyy-mm-dd hh24:mi:ss.ffffff",
    "yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy-mm-dd hh24:mi:ss.fffffffff", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
    "yyyy-mm-dd hh24:mi:ss.ffffffTZR", "dy, dd mon yyyy", "dy, dd mon yyyy hh24:mi:ss TZR",
    "dy mon dd yyyy hh24:mi:ss GMTTZR", "dy mon dd hh24:mi:ss TZR yyyy", "ISODate", "yyyy-mm-dd hh24:mi:ssTZR",
    "yyyy-mm-dd hh24:mi:ssZ", "yyyy-mm-ddThh24:mi:ssZ", "yyyy-mm-ddThh24:mi:ss.fffZ", "yyyy-mm-ddThh24:mi:ss.ffffffZ",
    "yyyy-mm-ddThh24:mi:ss.ffffff", "yyyy-mm-ddThh24:mi:ss", "yyyy-mm-ddThh24:mi:ssTZR", "yyyy-mm-ddThh24:mi:ss.fffTZR",
    "dd.mm.yyyy.", "dd.mm.yyyy. hh24:mi:ss", "dd.mm.yyyy hh24:mi:ss", "yyyy/mm/dd hh24:mi:ss", "mm/dd/yy hh24:mi:ss",
    "dd-mm-yy hh24:mi", "mm/dd/yyyy hh:mi:ss AM", "dd/mm/yyyy hh:mi:ss AM", "mm/dd/yy hh:mi AM", "dd/mm/yyyy hh24.mi",
    "yyyy_mm_dd_hh24:mi:ss", "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss",
    "yyyy:mm:dd hh24:mi:ssTZR", "yyyy-mm-dd hh24:mi:ss UTC", "Excel Time", "Excel Date", "Excel DateTime"};

// One or two digits with an optional leading zero. kMonth2 demands exactly two digits, for formats
// without separators.
const char* const kMonth = "(1[0-2]|0?[0-9])";
const char* const kMonth2 = "(1[0-2]|0[0-9])";
const char* const kDay = "([1|2][0-9]|3[0-1]|0?[0-9])";
const char* const kDay2 = "([1|2][0-9]|3[0-1]|0[0-9])";
// Accepts hours up to 24.
const char* const kHour = "(2[0-4]|1[0-9]|0?[0-9])";
const char* const kMinute = "([0-5]?[0-9])";
const char* const kSecond = "(0?[0-9]|[1-5][0-9])";
// Any run without digits, whitespace, '-' or backslash, with no check against real month names.
// kAmPm likewise takes any run without digits or whitespace.
const char* const kMonthWord = "([^\\d\\s\\-\\\\]*)";
const char* const kAmPm = "([^\\d\\s]*)";

// An exact, case-sensitive match of token at p, which suits the lower-case parts of the format
// names.
bool StartsAt(const std::string& s, size_t p, const char* token) {
    return s.compare(p, std::char_traits<char>::length(token), token) == 0;
}

// The expression of a format name by the element rule.
std::string BuildExpression(const std::string& name) {
    // Formats without separators need fixed two-digit fields so that their digits can be split in
    // only one way.
    static const char* const kTwoDigitMonth[] = {"yyyymmdd", "yyyymmddhh24miss", "yyyymmdd hh24:mi:ss",
                                                 "yymmdd",   "yyyymm",           "yyyy-mm"};
    bool month2 = false, day2 = false;
    for (auto* n : kTwoDigitMonth)
        if (name == n) month2 = true;
    // "yyyymm" and "yyyy-mm" have no day part.
    day2 = month2 && name != "yyyymm" && name != "yyyy-mm";
    // The one format whose date separators are "any character".
    bool anySeparator = name == "yyyy.mm.dd hh24:mi:ss.fff";
    int dotsSeen = 0;

    std::string r = "^";
    size_t p = 0;
    while (p < name.size()) {
        // The order of the tests matters: yyyy before yy, hh24 before hh, mon before mm and mi,
        // TZR before the bare T.
        if (StartsAt(name, p, "yyyy")) { r += "(\\d{4})"; p += 4; }
        else if (StartsAt(name, p, "yy")) { r += "(\\d{2})"; p += 2; }
        else if (StartsAt(name, p, "hh24")) { r += kHour; p += 4; }
        else if (StartsAt(name, p, "hh")) { r += kHour; p += 2; }
        else if (StartsAt(name, p, "mon")) { r += kMonthWord; p += 3; }
        else if (StartsAt(name, p, "mm")) { r += month2 ? kMonth2 : kMonth; p += 2; }
        else if (StartsAt(name, p, "mi")) { r += kMinute; p += 2; }
        else if (StartsAt(name, p, "dd")) { r += day2 ? kDay2 : kDay; p += 2; }
        else if (StartsAt(name, p, "dy")) { r += "\\w{3}"; p += 2; }
        else if (StartsAt(name, p, "ss")) { r += kSecond; p += 2; }
        else if (StartsAt(name, p, "AM")) { r += kAmPm; p += 2; }
        else if (StartsAt(name, p, "TZR")) {
            // An optional sign, an hour, an optional colon and optional minutes, so "+05:30",
            // "0530" and "05" all fit.
            r += std::string("[+|-]?") + kHour + ":?" + kMinute + "?";
            p += 3;
        }
        else if (StartsAt(name, p, "GMT")) { r += "GMT"; p += 3; }
        else if (StartsAt(name, p, "UTC")) { r += "UTC"; p += 3; }
        else if (name[p] == 'T' || name[p] == 'Z') { r += name[p]; ++p; }
        else if (name[p] == 'f') {
            size_t n = 0;
            while (p < name.size() && name[p] == 'f') { ++n; ++p; }
            // A run of f letters asks for exactly that many digits: "fff" becomes (\d{3}).
            r += "(\\d{" + std::to_string(n) + "})";
        }
        else if (name[p] == ' ') { r += "\\s+"; ++p; }
        else if (name[p] == '.') {
            ++dotsSeen;
            // Only the first two dots become the any-character wildcard. Later dots stay literal.
            r += (anySeparator && dotsSeen <= 2) ? "." : "\\.";
            ++p;
        }
        else {
            char c = name[p++];
            // Letters, digits and the listed punctuation are copied as they are. Anything else is
            // escaped with a backslash so that regex metacharacters match themselves.
            if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '/' || c == ':' || c == '-' ||
                c == '_')
                r += c;
            else
                r += std::string("\\") + c;
        }
    }
    return r + "$";
}

// Names whose expression departs from the element rule get fixed expressions. "yyyymmdd" here also
// limits the century to 19 or 20.
std::string ExpressionOf(const std::string& name) {
    if (name == "yyyymmdd") return "^(19|20)(\\d{2})(1[0-2]|0[0-9])([1|2][0-9]|3[0-1]|0[0-9])$";
    // Only the prefix is checked, and the upper-cased value carries it as "ISODATE".
    if (name == "ISODate") return "^ISODATE";
    if (name == "dd-mm-yy hh24:mi")
        return std::string("^(\\d{2})-") + kMonth + "-" + kDay + "\\s+" + kHour + ":" + kMinute + "$";
    if (name == "Excel Time") return "^0\\.(\\d*)$";
    if (name == "Excel Date") return "^(\\d{1,5})$";
    if (name == "Excel DateTime") return "^(\\d{1,5})\\.(\\d*)$";
    return BuildExpression(name);
}

struct TRegex {
    pcre2_code* code = nullptr;
    explicit TRegex(const std::string& pattern) {
        int err;
        PCRE2_SIZE offset;
        // Compiled without options. A failure throws an Exception naming the pattern and giving
        // PCRE2's message, so a bad table entry surfaces on the first call to Formats.
        code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.c_str()), pattern.size(), 0, &err, &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR buf[256];
            pcre2_get_error_message(err, buf, sizeof buf);
            throw Exception("Bad date expression " + pattern + ": " + reinterpret_cast<char*>(buf));
        }
        // The JIT result is not checked: when JIT compilation does not happen, pcre2_match uses
        // the interpreter.
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    }
    ~TRegex() { pcre2_code_free(code); }
    // Not copyable, because the object owns the compiled code that the destructor frees.
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;
    bool Matches(const std::string& text) const {
        pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
        // rc is positive on a match and negative on no match or on an error, and both negative
        // cases read as false.
        int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, md, nullptr);
        pcre2_match_data_free(md);
        return rc >= 0;
    }
};

std::string Dequote(const std::string& s, char q) {
    // Only a string with the quote q at both ends is changed. A doubled quote inside collapses to
    // one: 'a''b' gives a'b.
    if (s.size() < 2 || s.front() != q || s.back() != q) return s;
    std::string r;
    for (size_t i = 1; i + 1 < s.size(); ++i) {
        r += s[i];
        if (s[i] == q && i + 2 < s.size() && s[i + 1] == q) ++i;
    }
    return r;
}

}  // namespace

struct TDateFormatDetector::TCompiled {
    // formats[i] holds the pair (expression, name) whose expression is compiled into regexes[i].
    std::vector<std::pair<std::string, std::string>> formats;
    std::vector<std::unique_ptr<TRegex>> regexes;
    std::unique_ptr<TRegex> excelDateTime, excelDate, excelTime;
};

TDateFormatDetector::TDateFormatDetector() { Formats(); }
TDateFormatDetector::~TDateFormatDetector() = default;

const std::vector<std::pair<std::string, std::string>>& TDateFormatDetector::Formats() const {
    // A function-local static, built on the first call and reused by every later call and every
    // instance.
    static const std::unique_ptr<TCompiled> table = [] {
        auto t = std::make_unique<TCompiled>();
        for (auto* name : kFormatNames) {
            std::string expr = ExpressionOf(name);
            t->formats.emplace_back(expr, name);
            t->regexes.push_back(std::make_unique<TRegex>(expr));
        }
        t->excelDateTime = std::make_unique<TRegex>("^(\\d{1,5})\\.(\\d*)$");
        t->excelDate = std::make_unique<TRegex>("^(\\d{1,5})$");
        t->excelTime = std::make_unique<TRegex>("^0\\.(\\d*)$");
        return t;
    }();
    // Stores the table pointer in the object. Detect dereferences FShared, so Formats must run
    // first, which the constructor does.
    const_cast<TDateFormatDetector*>(this)->FShared = table.get();
    return table->formats;
}

std::string TDateFormatDetector::CleanValue(const std::string& value) {
    // Trimmed and upper-cased, then the outer double quotes and then the outer single quotes are
    // removed.
    std::string v = UpperCase(Trim(value));
    v = Dequote(v, '"');
    v = Dequote(v, '\'');
    return v;
}

std::string TDateFormatDetector::Detect(const std::string& value) const {
    const TCompiled& t = *FShared;
    std::string cleaned = CleanValue(value);
    for (size_t i = 0; i < t.regexes.size(); ++i)
        if (t.regexes[i]->Matches(cleaned)) return t.formats[i].second;
    // Reached only when no listed name matched. These are tried on the value as given, without
    // trimming.
    if (t.excelDateTime->Matches(value)) return "Excel DateTime";
    if (t.excelDate->Matches(value)) return "Excel Date";
    if (t.excelTime->Matches(value)) return "Excel Time";
    // Spelled this way, while ProposeColumnFormat's own default is upper case. ShownFormat
    // compares in upper case, so both spellings are caught.
    return "Cannot Detect";
}

TDateFormatParser::TDateFormatParser() {
    // "Auto Detect" comes first, then each distinct name in table order.
    FFormatList.push_back("Auto Detect");
    for (const auto& f : FDetector.Formats()) {
        bool seen = false;
        for (const auto& g : FFormatList) seen = seen || g == f.second;
        if (!seen) FFormatList.push_back(f.second);
    }
}

TDateFormatParser::~TDateFormatParser() = default;

std::string TDateFormatParser::ProposeColumnFormat(const std::vector<std::vector<std::string>>& sampleRows,
                                                   int column) const {
    // An empty sample, or a first row that lacks the column, gives no detection without looking
    // any further.
    if (sampleRows.empty() || static_cast<int>(sampleRows[0].size()) < column + 1) return "CANNOT DETECT";
    std::string result = "CANNOT DETECT";
    for (const auto& row : sampleRows) {
        if (column >= static_cast<int>(row.size())) continue;
        const std::string& v = row[static_cast<size_t>(column)];
        if (v.empty()) continue;
        // Each non-empty cell overwrites the result, so the result is the detection of the last
        // non-empty cell, even when that is "Cannot Detect".
        result = Detect(v);
    }
    return result;
}

std::string TDateFormatParser::ShownFormat(const std::string& proposal) {
    std::string up = UpperCase(proposal);
    // No shown format for no detection, for the Excel serial shapes, or for "yyyymm".
    if (up == "CANNOT DETECT" || up.find("EXCEL") != std::string::npos || proposal == "yyyymm") return "";
    return DisplayFormat(proposal);
}

bool TDateFormatParser::IsFloatText(const std::string& text) {
    std::string t = text;
    // from_chars rejects a leading '+', so one is dropped first and "+1.5" passes.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return false;
    // A quick rejection by character set. "1-2" passes this test but fails the full parse below,
    // which must succeed and consume every character.
    for (char c : t)
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
            return false;
    double d;
    auto res = std::from_chars(t.data(), t.data() + t.size(), d);
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

bool TDateFormatParser::IsNumericColumn(const std::vector<std::vector<std::string>>& sampleRows, int column) {
    if (sampleRows.empty() || static_cast<int>(sampleRows[0].size()) < column + 1) return false;
    bool tested = false;
    for (const auto& row : sampleRows) {
        if (column >= static_cast<int>(row.size())) continue;
        const std::string& v = row[static_cast<size_t>(column)];
        // Empty cells and "N/A" are skipped. The result is true only when at least one cell was a
        // number and none was anything else.
        if (v.empty() || UpperCase(v) == "N/A") continue;
        if (!IsFloatText(v)) return false;
        tested = true;
    }
    return tested;
}

TFileDateFormatMatcher::TFileDateFormatMatcher(TTableStruct* exportStruct) : FTableStruct(exportStruct) {}

std::string TFileDateFormatMatcher::ProposeFormat(const std::vector<std::vector<std::string>>& sampleRows,
                                                  int column) const {
    // Delegates to the parser; the stored table structure takes no part in it.
    return FParser.ProposeColumnFormat(sampleRows, column);
}
