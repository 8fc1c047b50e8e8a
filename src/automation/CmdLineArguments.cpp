/*
 * Describes every command-line argument in one table (name, value placeholder, help text, group)
 * and turns the raw argument list into name=value pairs plus warnings. ParseArguments uses the
 * table to tell switches from names that take a value, and flags unknown names with the nearest
 * known name by edit distance. ArgumentValue and HasArgumentValue then read the pairs without
 * regard to case. ArgumentsHelpText prints the table by group, and CanonicalDBType maps loose
 * database type names onto the three spellings of KnownDBTypes.
 */
#include "automation/CmdLineArguments.h"

#include <algorithm>

#include "base/StrUtil.h"

namespace {
// ArgumentsHelpText starts a heading whenever an entry's group differs from the one before, so
// each group's entries must stay next to each other in the table.
const char* kRun = "What to run";
const char* kExport = "Export without a session file";
const char* kScript = "Scripts";
const char* kLogon = "Logon values";
const char* kOther = "Other";
}  // namespace

const std::vector<TArgumentInfo>& KnownArguments() {
    // The table's order is the help text's order. An empty Value marks a switch: it prints as
    // --name, and "--name" alone becomes name=1. All names are lower case, which NearestArgument
    // relies on.
    static const std::vector<TArgumentInfo> list = {
        {"session", "FILE", "run a saved session (.uld, .ulq, .uls, .ula); its [SourceDB] section supplies the logon", kRun},
        {"workspace", "FILE", "run every session file listed in FILE, one path per line", kRun},
        {"sql", "FILE", "run a SQL script on the connection", kRun},
        {"source_sql", "FILE", "run a SQL script on the source connection", kRun},
        {"dest_sql", "FILE", "run a SQL script on a destination connection (this program has none: always fails)", kRun},
        {"logfile", "FILE", "append every message of the run to FILE (errors also go to standard error)", kRun},
        {"quiet", "1", "no line on standard error when the run succeeds (also -q)", kRun},
        {"table", "NAME", "export this table (with out=)", kExport},
        {"schema", "NAME", "the table's schema (PostgreSQL, Oracle)", kExport},
        {"query", "SQL", "export the rows of this query (with out=)", kExport},
        {"query_file", "FILE", "export the rows of the query in FILE (with out=)", kExport},
        {"out", "FILE", "the workbook to write (.xlsx, .xlsm or .xls)", kExport},
        {"sheet", "NAME", "the sheet to write (default: the table's name, or Query)", kExport},
        {"replace", "1|0", "1 replaces the sheet (default), 0 adds the rows after its last row", kExport},
        {"datecells", "1|0", "1: date, time and timestamp values become date cells (session key DateCells)", kExport},
        {"numberformats", "1|0", "1: decimals with a declared scale show that many places (NumberFormats)", kExport},
        {"headerstyle", "1|0", "1: the header row is bold (HeaderStyle)", kExport},
        {"freezeheader", "1|0", "1: the header row stays in view when scrolling (FreezeHeader)", kExport},
        {"autofilter", "1|0", "1: a filter over the header and the rows written (AutoFilter)", kExport},
        {"fitcolumns", "1|0", "1: columns as wide as their texts, at most 60 characters (FitColumns)", kExport},
        {"save_session", "FILE", "write the session these arguments make to FILE (with run=0: only write it)", kExport},
        {"run", "1|0", "with save_session=: 0 writes the session file without running it", kExport},
        {"make_script", "FILE", "write a shell script that runs session= unattended, and the logon into the session's [SourceDB]", kScript},
        {"dbtype", "TYPE", "Oracle, PostgreSQL or SQLite (default: DBType of the session's [SourceDB], else Oracle)", kLogon},
        {"database", "NAME", "the database: SQLite file, PostgreSQL database, Oracle service or alias", kLogon},
        {"server", "HOST", "the database server (PostgreSQL)", kLogon},
        {"port", "N", "the server's port (PostgreSQL, default 5432)", kLogon},
        {"username", "NAME", "the user to log on as", kLogon},
        {"password", "TEXT", "the password (visible to other users in ps: prefer PGPASSWORD, ~/.pgpass or a session file)", kLogon},
        {"mode", "MODE", "Oracle connect mode: normal, sysdba or sysoper", kLogon},
        {"unicode", "True|False", "Oracle: use Unicode", kLogon},
        {"sqlite_database", "FILE", "long form of database= for SQLite", kLogon},
        {"postgres_server", "HOST", "long form of server= for PostgreSQL", kLogon},
        {"postgres_port", "N", "long form of port= for PostgreSQL", kLogon},
        {"postgres_database", "NAME", "long form of database= for PostgreSQL", kLogon},
        {"postgres_username", "NAME", "long form of username= for PostgreSQL", kLogon},
        {"postgres_password", "TEXT", "long form of password= for PostgreSQL", kLogon},
        {"oracle_username", "NAME", "long form of username= for Oracle", kLogon},
        {"oracle_password", "TEXT", "long form of password= for Oracle", kLogon},
        {"oracle_database", "NAME", "long form of database= for Oracle (alias, or host:port:service)", kLogon},
        {"oracle_mode", "MODE", "long form of mode= for Oracle", kLogon},
        {"oracle_unicode", "True|False", "long form of unicode= for Oracle", kLogon},
        {"help", "", "show this text (also -h)", kOther},
        {"version", "", "show the version", kOther},
    };
    return list;
}

bool IsKnownArgument(const std::string& name) {
    for (const auto& a : KnownArguments())
        if (SameText(name, a.Name)) return true;
    return false;
}

namespace {
// Example: "sesison" against "session" costs 1, because the swapped "si"/"is" counts as one edit
// and not two substitutions.
size_t EditDistance(const std::string& a, const std::string& b) {
    // Optimal string alignment: a swap of two neighbours ("sesison") counts as one edit.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    // Turning a prefix into the empty string costs one deletion per character, which seeds the
    // first column and the first row.
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The transposition case applies only when the last two characters appear crossed in
            // the two strings.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}
}  // namespace

std::string NearestArgument(const std::string& name) {
    // Only the input is lowered; the table names are already lower case.
    std::string lower = LowerCase(Trim(name));
    std::string best;
    size_t bestDistance = std::string::npos;
    for (const auto& a : KnownArguments()) {
        size_t d = EditDistance(lower, a.Name);
        // With strict less-than, a tie keeps the earlier table entry.
        if (d < bestDistance) {
            bestDistance = d;
            best = a.Name;
        }
    }
    // Near means a few letters off, relative to the name's length.
    size_t allowed = std::max<size_t>(2, lower.size() / 3);
    return bestDistance <= allowed ? best : "";
}

namespace {
void WarnUnknown(TParsedArguments& r, const std::string& name) {
    std::string near = NearestArgument(name);
    std::string text = "unknown argument '" + name + "'";
    if (!near.empty()) text += " (did you mean '" + near + "'?)";
    r.Warnings.push_back(text);
}

// An unknown name is not a switch, so "--name" without "=" takes the next argument as its value.
bool IsSwitch(const std::string& name) {
    for (const auto& a : KnownArguments())
        if (SameText(name, a.Name)) return a.Value[0] == '\0';
    return false;
}
}  // namespace

TParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    TParsedArguments r;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        // These spellings are matched exactly, including case.
        if (arg == "-h" || arg == "--help" || arg == "-?") {
            r.Help = true;
            continue;
        }
        if (arg == "--version" || arg == "-V") {
            r.Version = true;
            continue;
        }
        if (arg == "-q" || arg == "--quiet") {
            r.Pairs.push_back("quiet=1");
            continue;
        }
        // A bare "--" is too short for this branch; it reaches the name=value check below and is
        // kept with a warning.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string body = arg.substr(2);
            auto eq = body.find('=');
            std::string name = eq == std::string::npos ? body : body.substr(0, eq);
            // "--out=a.xlsx" is stored as "out=a.xlsx", and "--table EMP" as "table=EMP", with
            // "EMP" consumed even if it begins with "-".
            if (eq != std::string::npos) {
                r.Pairs.push_back(body);
            } else if (IsSwitch(name)) {
                r.Pairs.push_back(name + "=1");
            } else if (i + 1 < arguments.size()) {
                r.Pairs.push_back(name + "=" + arguments[++i]);
            } else {
                // A trailing value-taking option is dropped with only this warning, without the
                // unknown-name check.
                r.Warnings.push_back("argument '--" + name + "' needs a value");
                continue;
            }
            // An unknown name still keeps its pair; the warning is only advice.
            if (!IsKnownArgument(name)) WarnUnknown(r, name);
            continue;
        }
        auto eq = arg.find('=');
        if (eq == std::string::npos) {
            // Kept (it still selects the command-line mode) but it says nothing.
            r.Pairs.push_back(arg);
            r.Warnings.push_back("argument '" + arg + "' is not name=value; ignored" +
                                 (IsKnownArgument(arg) ? " (write " + LowerCase(arg) + "=VALUE)" : ""));
            continue;
        }
        // The pair is stored untrimmed; ArgumentValue and HasArgumentValue trim both sides when
        // reading.
        std::string name = Trim(arg.substr(0, eq));
        r.Pairs.push_back(arg);
        if (!IsKnownArgument(name)) WarnUnknown(r, name);
    }
    return r;
}

// The first matching pair wins, so an earlier duplicate hides a later one. An empty value returns
// "" just like a missing name; HasArgumentValue tells the two apart.
std::string ArgumentValue(const std::vector<std::string>& pairs, const std::string& name) {
    for (const auto& a : pairs) {
        auto eq = a.find('=');
        if (eq == std::string::npos) continue;
        if (SameText(Trim(a.substr(0, eq)), name)) return Trim(a.substr(eq + 1));
    }
    return "";
}

bool HasArgumentValue(const std::vector<std::string>& pairs, const std::string& name) {
    for (const auto& a : pairs) {
        auto eq = a.find('=');
        if (eq != std::string::npos && SameText(Trim(a.substr(0, eq)), name)) return true;
    }
    return false;
}

std::string ArgumentsHelpText() {
    std::string text;
    std::string group;
    for (const auto& a : KnownArguments()) {
        if (group != a.Group) {
            group = a.Group;
            text += "\n" + group + ":\n";
        }
        std::string left = "  " + std::string(a.Name) + (a.Value[0] ? std::string("=") + a.Value : "");
        if (a.Value[0] == '\0') left = "  --" + std::string(a.Name);
        // Entries whose left part is 24 characters or more put their help on the next line,
        // indented 24: "  postgres_database=NAME" is exactly 24 long and wraps.
        if (left.size() < 24) left.resize(24, ' ');
        else left += "\n" + std::string(24, ' ');
        text += left + a.Help + "\n";
    }
    return text;
}

const std::vector<std::string>& KnownDBTypes() {
    static const std::vector<std::string> types = {"Oracle", "PostgreSQL", "SQLite"};
    return types;
}

std::string CanonicalDBType(const std::string& type) {
    // Examples: " ORACLE " gives "Oracle", "pg" and "Postgres" give "PostgreSQL", "sqlite3" gives
    // "SQLite", and "mysql" gives "", which callers must treat as unknown.
    std::string l = LowerCase(Trim(type));
    if (l == "oracle") return "Oracle";
    // Session files of other programs of the line name the types loosely ("Postgres").
    if (l == "pg" || l.find("postgres") != std::string::npos) return "PostgreSQL";
    if (l.find("sqlite") != std::string::npos) return "SQLite";
    return "";
}
