/*
 * Finds DEFINE name=value lines in a script's text, cuts them into words, and replaces each &&name
 * use whose name was defined with its value, writing the result back to the script. Parse does the
 * reading and the substituting, both from the original text. OpenPlaceholders reports what the
 * script still finds afterwards. WithoutDefineLines blanks the DEFINE lines before the text goes
 * to a server.
 */
#include "db/DefinedValuesParser.h"

#include <cctype>

#include "base/StrUtil.h"
#include "db/UniScript.h"

namespace {

// Codes 1 to 32 are blanks, so tab, CR, LF and space separate words; NUL is not a blank, and
// SplitWords treats it as the end of the line.
bool IsBlank(unsigned char c) { return c >= 1 && c <= 32; }

// These are the characters that can belong to a name after &&, the bar included.
bool IsUseChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '|';
}

void ReplaceString(std::string& s, const std::string& from, const std::string& to) {
    // Replaces "from" only where the name ends: "&&n" must not eat the start of "&&nn".
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        size_t end = pos + from.size();
        // Example: replacing "&&n" in "&&n+&&nn" changes the first use and skips the second, where
        // an n follows.
        if (end < s.size() && IsUseChar(s[end])) {
            pos = end;
            continue;
        }
        s.replace(pos, from.size(), to);
        // Scanning resumes after the inserted value, so a value that itself contains the name is
        // not replaced again.
        pos += to.size();
    }
}

}  // namespace

std::vector<std::string> TDefinedValuesParser::SplitWords(const std::string& line) {
    std::vector<std::string> words;
    const size_t n = line.size();
    size_t i = 0;
    while (true) {
        while (true) {
            while (i < n && IsBlank(static_cast<unsigned char>(line[i]))) ++i;
            if (i + 1 < n && line[i] == '"' && line[i + 1] == '"')
                i += 2;  // an empty quoted word is skipped
            else
                break;
        }
        if (i >= n || line[i] == '\0') break;
        std::string word;
        while (i < n && !IsBlank(static_cast<unsigned char>(line[i])) && line[i] != '\0') {
            // A quoted part adds its characters, blanks included, without the quotes, and an
            // unclosed quote runs to the end of the line. Example: DEFINE a="x y" b gives DEFINE,
            // a=x y and b.
            if (line[i] == '"') {
                ++i;
                while (i < n && line[i] != '"') word += line[i++];
                if (i < n) ++i;
            } else {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

void TDefinedValuesParser::Parse() {
    FValues.clear();
    std::string text = FScript.SQL;
    size_t start = 0;
    // The <= lets a text that ends in a newline still yield its last, empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A CR before the LF is dropped so Windows line ends do not reach the values.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // DEFINE is matched anywhere in the line and case-sensitively; everything before it is
        // ignored.
        size_t at = line.find("DEFINE");
        if (at != std::string::npos) {
            std::string match = line.substr(at);
            // Blanks next to the equals sign are removed until none remain, so "a  =  1" becomes
            // "a=1" and the name and value stay in one word.
            for (const char* pair : {" =", "= "}) {
                size_t p;
                while ((p = match.find(pair)) != std::string::npos) match.replace(p, 2, "=");
            }
            auto words = SplitWords(match);
            // Word 0 is DEFINE itself. A word without = defines the name with an empty value.
            for (size_t w = 1; w < words.size(); ++w) {
                size_t eq = words[w].find('=');
                if (eq == std::string::npos)
                    FValues.Add(words[w], "");
                else
                    FValues.Add(words[w].substr(0, eq), words[w].substr(eq + 1));
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Without definitions the script text is left untouched.
    if (FValues.empty()) return;
    // Names used in the text, each looked up once.
    std::vector<std::string> names;
    // Names are taken from the original text, so inserted values cannot bring in new uses; an &&
    // with no name after it is skipped.
    for (size_t p = text.find("&&"); p != std::string::npos; p = text.find("&&", p + 2)) {
        size_t e = p + 2;
        while (e < text.size() && IsUseChar(text[e])) ++e;
        if (e == p + 2) continue;
        names.push_back(text.substr(p + 2, e - p - 2));
    }
    std::string result = text;
    for (const auto& name : names) {
        int index = -1;
        for (size_t k = 0; k < FValues.size(); ++k)
            if (SameText(FValues[k].first, name)) {
                index = static_cast<int>(k);
                break;
            }
        if (index < 0) continue;
        ReplaceString(result, "&&" + name, FValues[index].second);
    }
    FScript.SQL = result;
}

std::vector<std::string> TDefinedValuesParser::OpenPlaceholders() const {
    return FScript.FindMacros();
}

std::string TDefinedValuesParser::WithoutDefineLines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t k = 0;
        while (k < line.size() && IsBlank(static_cast<unsigned char>(line[k]))) ++k;
        // DEFINE must be the first word, in capitals, and followed by a blank or the line end, so
        // DEFINED does not match. The newline below is still added after an emptied line.
        bool define = line.compare(k, 6, "DEFINE") == 0 &&
                      (k + 6 >= line.size() || IsBlank(static_cast<unsigned char>(line[k + 6])));
        if (!define) out += line;
        if (end == std::string::npos) break;
        out += '\n';
        start = end + 1;
    }
    return out;
}
