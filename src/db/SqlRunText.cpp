/*
 * Classifies SQL texts and open failures for the SQL window, and masks string literals so a text
 * can be logged; the classifying tests work on plain prefixes, substrings or equality.
 */
#include "db/SqlRunText.h"

#include <cctype>

#include "base/StrUtil.h"

namespace {
bool StartsWith(const std::string& s, const char* prefix) {
    // True when prefix sits at position 0; rfind starting from 0 looks only at that position.
    return s.rfind(prefix, 0) == 0;
}
}  // namespace

bool IsQueryText(const std::string& text) {
    std::string t = LowerCase(Trim(text));
    return StartsWith(t, "select") || StartsWith(t, "pragma");
}

bool CountingRefused(const std::string& text) {
    std::string t = LowerCase(text);
    return StartsWith(LowerCase(Trim(text)), "pragma") || t.find(" pivot") != std::string::npos;
}

bool IsCountFailure(const std::string& message) {
    // Both matches are case-sensitive prefixes of the message.
    return StartsWith(message, "23") || StartsWith(message, "Cannot access field 'count(*)' as type Integer");
}

bool IsInvalidExpression(const std::string& message) {
    return Trim(message) == "Invalid expression";
}

namespace {
// The dollar-quote tag starting at i ("$$", "$body$"), or "" when there is none.
std::string DollarTag(const std::string& sql, size_t i) {
    // Scans letters, digits and underscores after the $, and a closing $ completes the tag. A body
    // that starts with a digit gives no tag, so $1-style parameters are not tags, while "$$" with
    // an empty body counts.
    size_t j = i + 1;
    while (j < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_')) ++j;
    if (j < sql.size() && sql[j] == '$' && !(j > i + 1 && std::isdigit(static_cast<unsigned char>(sql[i + 1]))))
        return sql.substr(i, j - i + 1);
    return "";
}
}  // namespace

std::string MaskStringLiterals(const std::string& sql) {
    std::string out;
    out.reserve(sql.size());
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        char c = sql[i];
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {  // comment to the line's end
            size_t end = sql.find('\n', i);
            end = end == std::string::npos ? n : end;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            size_t end = sql.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '"') {  // a quoted name, "" inside it
            size_t end = i + 1;
            while (end < n && !(sql[end] == '"' && (end + 1 >= n || sql[end + 1] != '"'))) end += sql[end] == '"' ? 2 : 1;
            end = end < n ? end + 1 : n;
            out.append(sql, i, end - i);
            i = end;
        } else if (c == '\'') {  // '' and, in E'' texts, \' stay inside
            // Only an E or e just before the quote enables backslash escapes, and each backslash
            // skips the next character.
            bool escapes = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e');
            size_t end = i + 1;
            while (end < n) {
                if (escapes && sql[end] == '\\') {
                    end += 2;
                } else if (sql[end] == '\'') {
                    if (end + 1 < n && sql[end + 1] == '\'') end += 2;
                    else break;
                } else {
                    ++end;
                }
            }
            // The whole content becomes ***; an unterminated literal swallows the rest of the
            // text.
            out += "'***'";
            i = end < n ? end + 1 : n;
        } else if (c == '$' && !DollarTag(sql, i).empty() &&
                   (i == 0 || !(std::isalnum(static_cast<unsigned char>(sql[i - 1])) || sql[i - 1] == '_'))) {
            std::string tag = DollarTag(sql, i);
            size_t end = sql.find(tag, i + tag.size());
            out += tag + "***" + tag;
            // Without a closing tag, the rest of the text counts as the body.
            i = end == std::string::npos ? n : end + tag.size();
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
