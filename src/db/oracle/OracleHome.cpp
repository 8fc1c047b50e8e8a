/*
 * Finds the Oracle client through the ORACLE_HOME and TNS_ADMIN environment variables, read afresh
 * on each call, and lists the aliases of its tnsnames.ora. LoadTnsAliases chains GetTnsNamesFile,
 * ReadWholeFile and ParseTnsAliases; OciConnectHint uses whether ORACLE_HOME is set to suggest a
 * TCP/IP logon instead.
 */
#include "db/oracle/OracleHome.h"


#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/Folders.h"
#include "base/StrUtil.h"

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// "-" and "." are not word characters; the parser handles them itself so dotted and hyphenated
// names are rebuilt.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

}  // namespace

std::string GetOracleHome() { return Env("ORACLE_HOME"); }

std::string GetTnsFolder() { return Env("TNS_ADMIN"); }

std::string GetTnsNamesFile() {
    std::string folder = GetTnsFolder();
    if (!folder.empty()) {
        std::string f = IncludeTrailingPathDelimiter(folder) + "tnsnames.ora";
        if (FileExists(f)) return f;
    }
    std::string home = GetOracleHome();
    if (!home.empty()) {
        for (const char* sub : {"network/admin/", "net80/admin/"}) {
            std::string f = IncludeTrailingPathDelimiter(home) + sub + "tnsnames.ora";
            if (FileExists(f)) return f;
        }
    }
    return "";
}

// Word tokens at parenthesis depth 0 build the current name and an "=" at depth 0 ends it, so
// everything inside an entry's value is skipped. "SALES.EXAMPLE.COM =" gives "SALES.EXAMPLE.COM",
// "MY-DB =" gives "MY-DB", and "ORCL.WORLD =" gives "ORCL", a WORLD part after a dot being dropped
// in any case.
std::vector<std::string> ParseTnsAliases(const std::string& text) {
    std::vector<std::string> aliases;
    // Drop the comment lines first, then read the rest as one stream of tokens.
    std::string body;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!TrimSpace(line).empty() && TrimSpace(line)[0] == '#') continue;
        body += line;
        body += '\n';
    }
    int depth = 0;
    std::string name;
    bool afterDot = false;
    size_t i = 0;
    while (i < body.size()) {
        char c = body[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#') {  // a comment after other text runs to the end of the line
            while (i < body.size() && body[i] != '\n') ++i;
            continue;
        }
        if (IsWordChar(c)) {
            size_t start = i;
            while (i < body.size() && IsWordChar(body[i])) ++i;
            std::string token = body.substr(start, i - start);
            if (depth == 0) {
                if (!afterDot) name += token;
                else if (!SameText(token, "WORLD")) name += "." + token;
            }
            afterDot = false;
            continue;
        }
        if (c == '"' || c == '\'') {  // quoted values are single tokens
            size_t end = body.find(c, i + 1);
            if (end == std::string::npos) break;
            i = end + 1;
            afterDot = false;
            continue;
        }
        ++i;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
            // More closing than opening parentheses: the rest cannot be read as entries.
            if (depth < 0) break;
        } else if (c == '=' && depth == 0) {
            if (!name.empty()) aliases.push_back(name);
            name.clear();
        } else if (c == '-' && depth == 0) {
            name += '-';
        }
        afterDot = c == '.';
    }
    return aliases;
}

void LoadTnsAliases(std::vector<std::string>& aliases) {
    std::string file = GetTnsNamesFile();
    if (file.empty()) return;
    std::string text;
    // The list is cleared only once a file is found, so a failed read leaves it empty, while no
    // file leaves it untouched.
    aliases.clear();
    if (!ReadWholeFile(file, text)) return;
    aliases = ParseTnsAliases(text);
}

std::string OciConnectHint(const std::string& protocol) {
    // Only the exact text "OCI Connect" with ORACLE_HOME unset or empty gets the hint.
    if (protocol != "OCI Connect" || !GetOracleHome().empty()) return "";
    return "\nCan not connect with protocol \"OCI Connect\", please try with protocol \"TCP/IP Connect\".";
}
