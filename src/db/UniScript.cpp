// The access layer (Uni*). Scripts: a text of several statements, split where the database's
// own command-line tools would split it, with &name placeholders filled in before running.
#include "db/UniScript.h"

#include <cctype>
#include <cstring>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"

namespace {

// Letters, digits, "_", "$" and "#" count as word characters. They set the bounds of keywords and
// decide where a q-quote or dollar quote may start.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// One flag per character: true where the character is SQL code, false inside quoted
// text, quoted names and comments (line breaks that end "--" comments count as code).
std::vector<char> CodeMask(const std::string& t, bool oracle) {
    const size_t n = t.size();
    std::vector<char> code(n, 1);
    size_t i = 0;
    // Marks [from, to) as not code and moves the scan on to `to`. An unclosed comment or quote
    // reaches the end of the text, so all the rest is marked as not code.
    auto skipTo = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; ++k) code[k] = 0;
        i = to;
    };
    while (i < n) {
        char c = t[i];
        char next = i + 1 < n ? t[i + 1] : '\0';
        if (c == '-' && next == '-') {
            size_t e = t.find('\n', i);
            skipTo(i, e == std::string::npos ? n : e);
        } else if (c == '/' && next == '*') {
            size_t e = t.find("*/", i + 2);
            skipTo(i, e == std::string::npos ? n : e + 2);
        } else if (oracle && (c == 'q' || c == 'Q') && next == '\'' && i + 2 < n &&
                   (i == 0 || !IsWordChar(t[i - 1]) || ((t[i - 1] == 'n' || t[i - 1] == 'N') &&
                                                        (i == 1 || !IsWordChar(t[i - 2]))))) {
            // Oracle's q'[...]' quoting: the text ends at the closing delimiter and a quote.
            char open = t[i + 2];
            // A q-quote is taken only after a non-word character, or as nq' after one, so the q
            // ending "seq'" starts an ordinary quote instead. Opening brackets pair with their
            // closing bracket and any other character closes itself: q'{it's}' ends at "}'" and
            // q'!a!' ends at "!'".
            char close = open == '[' ? ']' : open == '(' ? ')' : open == '{' ? '}' : open == '<' ? '>' : open;
            size_t k = i + 3;
            while (k + 1 < n && !(t[k] == close && t[k + 1] == '\'')) ++k;
            skipTo(i, k + 1 < n ? k + 2 : n);
        } else if (c == '\'' || c == '"' || c == '`') {
            // A quote ends at the same quote character, and a doubled quote stays inside, so
            // 'it''s' is one literal. Backslashes escape nothing.
            size_t k = i + 1;
            while (k < n) {
                if (t[k] == c) {
                    if (k + 1 < n && t[k + 1] == c) {
                        k += 2;  // doubled quote inside
                        continue;
                    }
                    break;
                }
                ++k;
            }
            skipTo(i, k < n ? k + 1 : n);
        } else if (!oracle && c == '$' && (i == 0 || !IsWordChar(t[i - 1]))) {
            // PostgreSQL dollar quoting: $tag$ ... $tag$.
            size_t k = i + 1;
            // The tag may be empty ($$) but must start with a letter or "_", so "$1" stays code.
            // When no "$" closes the tag, only the "$" is passed over and the scan goes on from
            // the next character.
            if (k < n && (std::isalpha(static_cast<unsigned char>(t[k])) || t[k] == '_'))
                while (k < n && (std::isalnum(static_cast<unsigned char>(t[k])) || t[k] == '_')) ++k;
            if (k < n && t[k] == '$') {
                // The closing tag must match exactly, case included: $body$ ... $body$.
                std::string tag = t.substr(i, k - i + 1);
                size_t e = t.find(tag, k + 1);
                skipTo(i, e == std::string::npos ? n : e + tag.size());
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    return code;
}

bool Is(const std::string& word, const char* what) {
    return SameText(word, what);
}

// Statements whose body holds ";" and that only a "/" line ends (PL/SQL).
bool IsOracleBlock(const std::vector<std::string>& head) {
    if (head.empty()) return false;
    if (Is(head[0], "DECLARE") || Is(head[0], "BEGIN")) return true;
    if (!Is(head[0], "CREATE")) return false;
    size_t k = 1;
    if (k + 1 < head.size() && Is(head[k], "OR") && Is(head[k + 1], "REPLACE")) k += 2;
    if (k < head.size() && (Is(head[k], "EDITIONABLE") || Is(head[k], "NONEDITIONABLE"))) ++k;
    if (k >= head.size()) return false;
    for (const char* w : {"FUNCTION", "PROCEDURE", "PACKAGE", "TRIGGER", "TYPE", "LIBRARY", "JAVA"})
        if (Is(head[k], w)) return true;
    return false;
}

// SQLite triggers: "BEGIN ...; ...; END" belongs to the statement.
bool IsTriggerWithBody(const std::vector<std::string>& head) {
    // Only the word's position matters: "CREATE TEMP TRIGGER" and "CREATE TRIGGER IF NOT EXISTS"
    // both match.
    if (head.empty() || !Is(head[0], "CREATE")) return false;
    size_t k = 1;
    if (k < head.size() && (Is(head[k], "TEMP") || Is(head[k], "TEMPORARY"))) ++k;
    return k < head.size() && Is(head[k], "TRIGGER");
}

// A macro name starts with a letter or "_" and goes on with letters, digits and "_". Unlike
// IsWordChar, "$" and "#" end a name.
bool IsMacroStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}

bool IsMacroChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Calls found(position of the first "&", position after the name, name) for every
// &name or &&name in the code of the text.
template <class F>
void ScanMacros(const std::string& t, bool oracle, F found) {
    // An "&" inside quotes or comments is ignored, so '&x' is left alone. In "a&&b c" the call is
    // found(1, 4, "b"). An "&" or "&&" not followed by a name start is passed over.
    auto code = CodeMask(t, oracle);
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '&' || !code[i]) continue;
        size_t k = i + 1;
        if (k < t.size() && t[k] == '&') ++k;
        if (k >= t.size() || !IsMacroStart(t[k])) {
            i = k - 1;
            continue;
        }
        size_t e = k;
        while (e < t.size() && IsMacroChar(t[e])) ++e;
        found(i, e, t.substr(k, e - k));
        i = e - 1;
    }
}

}  // namespace

TUniScript::TUniScript(TUniConnection* connection) : Connection(connection) {}

// Each ";" in code ends a statement, unless the head marks an Oracle block (then only a "/" line
// ends it) or a SQLite trigger whose BEGIN is still open. The ";" is not part of the statement.
// Pieces are trimmed, and a piece holding only blanks, comments or ";" is dropped, so ";;" yields
// nothing.
std::vector<std::string> TUniScript::SplitStatements(const std::string& text, bool oracleBlocks) {
    std::vector<std::string> out;
    const auto code = CodeMask(text, oracleBlocks);
    const size_t n = text.size();
    size_t start = 0;
    std::vector<std::string> head;  // first words of the statement
    // BEGIN and CASE count up and END counts down, so CASE ... END inside a body does not close it
    // early. In "CREATE TRIGGER t ... BEGIN update y set n=1; END;" the first ";" comes at depth 1
    // and does not split; END brings the depth to 0 and the last ";" splits.
    int depth = 0;                  // BEGIN/CASE ... END nesting of a trigger body
    bool hasCode = false;
    std::string word;

    auto emit = [&](size_t end) {
        if (hasCode) {
            std::string s = TrimSpace(text.substr(start, end - start));
            if (!s.empty()) out.push_back(std::move(s));
        }
        head.clear();
        depth = 0;
        hasCode = false;
    };
    auto endWord = [&]() {
        if (word.empty()) return;
        // Six words are enough for IsOracleBlock's longest prefix, CREATE OR REPLACE EDITIONABLE
        // plus the kind.
        if (head.size() < 6) head.push_back(word);
        if (Is(word, "BEGIN") || Is(word, "CASE")) ++depth;
        else if (Is(word, "END")) --depth;
        word.clear();
    };
    // A line that holds nothing but "/" (outside quotes and comments).
    auto slashLineEnd = [&](size_t lineStart) -> size_t {
        size_t k = lineStart;
        while (k < n && (text[k] == ' ' || text[k] == '\t')) ++k;
        if (k >= n || text[k] != '/' || !code[k] || (k + 1 < n && text[k + 1] == '*')) return 0;
        ++k;
        while (k < n && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r')) ++k;
        if (k < n && text[k] != '\n') return 0;
        return k < n ? k + 1 : n;
    };

    size_t i = 0;
    while (i < n) {
        // Checked only at line starts. Everything before the "/" line, ";" included, becomes one
        // statement, and the "/" line itself is dropped.
        if (oracleBlocks && (i == 0 || text[i - 1] == '\n') && code[i]) {
            if (size_t after = slashLineEnd(i)) {
                endWord();
                emit(i);
                start = i = after;
                continue;
            }
        }
        char c = text[i];
        if (!code[i]) {
            endWord();
            ++i;
            continue;
        }
        if (IsWordChar(c)) {
            word += c;
            hasCode = true;
        } else {
            endWord();
            if (c == ';') {
                bool split;
                // In Oracle mode the trigger depth is not used: a block's inner ";" never splits
                // it, and a block with no "/" line runs to the end of the text.
                if (oracleBlocks)
                    split = !IsOracleBlock(head);
                else
                    split = !IsTriggerWithBody(head) || depth <= 0;
                if (split) {
                    emit(i);
                    start = i + 1;
                }
            } else if (!std::isspace(static_cast<unsigned char>(c))) {
                hasCode = true;
            }
        }
        ++i;
    }
    // The last statement needs no ";".
    endWord();
    emit(n);
    return out;
}

std::vector<std::string> TUniScript::FindMacros() const {
    std::vector<std::string> names;
    // Duplicates are compared without case, so "&a ... &A" yields the single name "a" in its first
    // spelling.
    ScanMacros(SQL, OracleBlocks, [&](size_t, size_t, const std::string& name) {
        for (auto& n : names)
            if (Is(n, name.c_str())) return;
        names.push_back(name);
    });
    return names;
}

// A name without a value stays as written. A value is inserted once and not scanned again, so "&"
// in a value stays literal. For "&&name" both ampersands are replaced.
std::string TUniScript::ExpandMacros(const std::string& text) const {
    if (Macros.empty()) return text;
    std::string out;
    size_t copied = 0;
    ScanMacros(text, OracleBlocks, [&](size_t from, size_t to, const std::string& name) {
        auto it = Macros.find(name);
        if (it == Macros.end()) return;
        out.append(text, copied, from - copied);
        out += it->second;
        copied = to;
    });
    out.append(text, copied, std::string::npos);
    return out;
}

// Each statement runs in its own TUniQuery and takes DataSet's settings when there is one. A
// row-returning statement is handed over to DataSet, so a later one replaces an earlier one. The
// local query's destructor finds no cursor left and closes nothing. Only Exception is caught, and
// without OnError the action stays eaFail, so the error is rethrown with CurrentStatement still
// naming the failed statement. eaContinue skips AfterExecute for that statement, and eaAbort still
// clears the current statement.
void TUniScript::Execute() {
    TUniConnection* connection = Connection ? Connection : (DataSet ? DataSet->Connection : nullptr);
    if (!connection) throw Exception("Connection is not defined");
    // Oracle scripts end PL/SQL blocks with "/" lines, whoever made the script.
    bool oracle = OracleBlocks || SameText(connection->ProviderName, "Oracle");
    const auto statements = SplitStatements(ExpandMacros(SQL), oracle);
    for (const auto& statement : statements) {
        FCurrent = statement;
        std::int64_t rows = 0;
        try {
            TUniQuery query(connection);
            if (DataSet) {
                query.FetchRows = DataSet->FetchRows;
                query.TrimFixedChar = DataSet->TrimFixedChar;
                query.QueryRecCount = DataSet->QueryRecCount;
                query.UniDirectional = DataSet->UniDirectional;
                query.SpecificOptions = DataSet->SpecificOptions;
            }
            query.SQL = statement;
            query.Execute();
            rows = query.RowsAffected();
            if (DataSet && query.IsQuery()) {
                // DataSet is pointed at the connection the rows were opened on before it takes
                // them over.
                DataSet->Connection = connection;
                DataSet->TakeOver(query);
            }
        } catch (const Exception& e) {
            TErrorAction action = eaFail;
            if (OnError) OnError(e.Message(), action);
            if (action == eaFail) throw;
            if (action == eaAbort) break;
            continue;
        }
        if (AfterExecute) AfterExecute(statement, rows);
    }
    FCurrent.clear();
}
