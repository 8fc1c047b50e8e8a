// One table of every type the dictionaries list, exported to .xlsx and .xls, plain and with
// the typed-cell options, and read back by openpyxl and xlrd: each cell is compared with the
// database's own answer (psql -At, Python's sqlite3) by the rule its type follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ExportSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {

// A column: its type, a value (SQL literal) and how its cell compares with the database's
// text of it: "num" a number equal to the text's double, "text" the text itself, "hex" the
// bytes in upper-case hexadecimal, "bool" True/False (a boolean cell when typed), "date" /
// "time" / "stamp" the text (a date cell when typed, to the millisecond, zone dropped),
// "money" a number of the amount.
struct TColumn {
    const char* Type;
    const char* Value;
    // The compare script branches on this string; a rule it does not know falls through to exact
    // text equality.
    const char* Rule;
};

// Entry k becomes column ck of xv_all in this order, so answer k and cell k refer to the same
// column. For example, 9223372036854775807 is 2^63-1, which a double cannot hold exactly, and its
// rule is "text".
const TColumn kPostgres[] = {
    {"smallint", "-32768", "num"},
    {"integer", "2147483647", "num"},
    {"bigint", "123456789012345", "num"},
    {"bigint", "9223372036854775807", "text"},
    {"oid", "4294967295", "num"},
    {"real", "1.25", "num"},
    {"double precision", "0.30000000000000004", "num"},
    {"double precision", "1.7976931348623157e308", "num"},
    {"numeric", "0.33333333333333333333", "num"},
    {"numeric", "12345678901234567890", "text"},
    {"numeric(18,2)", "1234567890123456.78", "num"},
    {"money", "-1234.56", "money"},
    {"boolean", "true", "bool"},
    {"boolean", "false", "bool"},
    {"char(5)", "'ab'", "text"},
    {"varchar(255)", "'Zürich ∑ 東京'", "text"},
    {"text", "'a\"b''c'", "text"},
    {"bytea", "'\\x0aff'", "hex"},
    {"date", "'2024-02-29'", "date"},
    {"time", "'23:59:59.999999'", "time"},
    {"timetz", "'10:00:00+02'", "time"},
    {"timestamp", "'2024-01-01 23:59:59.999999'", "stamp"},
    {"timestamp with time zone", "'2024-03-05 09:15:00.25+00'", "stamp"},
    {"uuid", "'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'", "text"},
    {"json", "'{\"a\": [1, 2.5]}'", "text"},
    {"jsonb", "'{\"a\": [1, 2.5]}'", "text"},
    {"xml", "'<a>1</a>'", "text"},
    {"interval", "'1 day 02:03:04'", "text"},
    {"int[]", "'{1,2,3}'", "text"},
};

// Values are SQL expressions; "0.1e0 + 0.2e0" is evaluated by SQLite, so both the stored value and
// the answer are the sum, not the literal.
const TColumn kSqlite[] = {
    {"INTEGER", "9007199254740991", "text"},
    {"INTEGER", "-42", "num"},
    {"REAL", "0.1e0 + 0.2e0", "num"},
    {"REAL", "-1.23456789e-7", "num"},
    {"NUMERIC", "'0.33333333333333333333'", "num"},
    {"DATE", "'2024-02-29'", "date"},
    {"DATETIME", "'2024-01-01 23:59:59.999999'", "stamp"},
    {"TEXT", "'Zürich ∑ 東京'", "text"},
    {"VARCHAR(255)", "'x|y'", "text"},
    {"BLOB", "x'0aff'", "hex"},
};

// Compares the cells of row 2 (and the empty row 3) with the database's answers.
const char* kCompare = R"PY(
import sys, datetime, json
path, typed, answers = sys.argv[1], sys.argv[2] == "1", json.load(open(sys.argv[3]))
if path.endswith(".xls"):
    import xlrd
    wb = xlrd.open_workbook(path)
    ws = wb.sheet_by_index(0)
    def cell(r, c):
        x = ws.cell(r, c)
        if x.ctype == xlrd.XL_CELL_DATE:
            v = xlrd.xldate_as_datetime(x.value, wb.datemode)
            return v.time() if x.value < 1 else v
        if x.ctype == xlrd.XL_CELL_BOOLEAN: return bool(x.value)
        if x.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): return None
        return x.value
    rows = ws.nrows
else:
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    cell = lambda r, c: ws.cell(r + 1, c + 1).value
    rows = ws.max_row
def want(rule, db):  # the text's date, and its time to the millisecond, zone dropped
    d = db.replace("T", " ")
    if rule == "date": return d[:10]
    t = d if rule == "time" else d[11:]
    frac = ""
    if len(t) > 8 and t[8] == ".":
        j = 9
        while j < len(t) and t[j].isdigit(): j += 1
        frac = t[9:j]
    s = t[:8] + "." + (frac + "000")[:3]
    return s if rule == "time" else d[:10] + " " + s
def got(rule, v):
    if isinstance(v, datetime.datetime):
        if rule == "date": return v.date().isoformat()
        return v.strftime("%Y-%m-%d %H:%M:%S") + ".%03d" % (v.microsecond // 1000)
    if isinstance(v, datetime.time): return v.strftime("%H:%M:%S") + ".%03d" % (v.microsecond // 1000)
    return repr(v)
bad = []
for c, (rule, db) in enumerate(answers):
    v = cell(1, c)
    if rule == "num": ok = isinstance(v, (int, float)) and not isinstance(v, bool) and float(v) == float(db)
    elif rule == "money": ok = isinstance(v, (int, float)) and float(v) == float(db.replace("$", "").replace(",", ""))
    elif rule == "hex": ok = v == db.replace("\\x", "").upper()
    elif rule == "bool": ok = v == (db in ("t", "1")) if typed else v == ("True" if db in ("t", "1") else "False")
    elif rule in ("date", "time", "stamp") and typed: ok = got(rule, v) == want(rule, db)
    else: ok = v == db
    if not ok: bad.append((c, rule, db, repr(v)))
empty = rows < 3 or all(cell(2, c) is None for c in range(len(answers)))  # the row of NULLs
print("ok" if not bad and empty else "bad %r empty=%r" % (bad, empty))
)PY";

// Escapes only quotes and backslashes, so a"b becomes "a\"b"; other characters, including control
// characters, pass through unchanged.
std::string JsonText(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

// The rules and the database's texts as the compare script reads them.
std::string Answers(const std::vector<const TColumn*>& columns, const std::vector<std::string>& texts) {
    // Builds a list of [rule, text] pairs, for example [["num","-32768"],...]. texts must be
    // parallel to columns; both callers assert the sizes match first.
    std::string json = "[";
    for (std::size_t i = 0; i < columns.size(); ++i)
        json += std::string(i ? "," : "") + "[" + JsonText(columns[i]->Rule) + "," + JsonText(texts[i]) + "]";
    return json + "]";
}

// Empty fields are kept: "a\x1f\x1fb" gives ["a","","b"], and an empty line gives one empty
// string. This matters because NULL and empty values print as empty fields.
std::vector<std::string> SplitLine(const std::string& line, char sep) {
    std::vector<std::string> parts;
    std::size_t b = 0;
    while (true) {
        std::size_t e = line.find(sep, b);
        parts.push_back(line.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return parts;
}

// Runs four exports, datecells 0 and 1 times .xlsx and .xls, into files like xv_all_1.xls. Each
// one is checked by the script against the same answers.json.
void ExportAndCompare(const TempDir& dir, const std::vector<std::string>& logon, const std::string& table,
                      const std::string& answers) {
    WriteFile(dir.File("answers.json"), answers);
    for (const char* typed : {"0", "1"})
        for (const std::string ext : {".xlsx", ".xls"}) {
            std::string out = table + "_" + typed + ext;
            std::vector<std::string> args = logon;
            // Ordering by column 1 with nulls last puts the values row in sheet row 2, under the
            // header, and the NULL row in row 3. The script checks exactly those two rows. The
            // same typed flag goes to both the export and the script.
            args.insert(args.end(), {"query=select * from " + table + " order by 1 nulls last", "out=" + out,
                                     std::string("datecells=") + typed});
            TRun r = RunSheetmere(dir, args);
            ASSERT_EQ(r.code, 0) << r.out << r.log;
            std::string result;
            ASSERT_EQ(RunPython(kCompare, {dir.File(out), typed, dir.File("answers.json")}, &result), 0) << result;
            EXPECT_EQ(result, "ok\n") << out;
        }
}

}  // namespace

TEST(ValueFidelity, EveryPostgresTypeInBothFormatsPlainAndTyped) {
    const TPgServer pg = PostgresServer();
    // Unlike TunnelExport, a missing server is skipped even under CI.
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    std::vector<const TColumn*> columns;
    std::string create = "drop table if exists xv_all; create table xv_all (", values, select;
    int i = 0;
    for (const TColumn& c : kPostgres) {
        std::string name = "c" + std::to_string(++i);
        columns.push_back(&c);
        create += std::string(i > 1 ? ", " : "") + name + " " + c.Type;
        values += std::string(i > 1 ? ", " : "") + c.Value;
        select += std::string(i > 1 ? ", " : "") + name;
    }
    // The first column orders the rows: the row of values first, the row of NULLs last.
    create += "); insert into xv_all values (" + values + "); insert into xv_all default values;";
    std::string out;
    ASSERT_EQ(testsupport::Run("psql -q -v ON_ERROR_STOP=1 " + ShellQuote(pg.Conn) + " -c " + ShellQuote(create) + " 2>&1", &out), 0) << out;
    // -At prints unaligned rows without headers. The \x1f field separator keeps values that
    // contain commas, pipes or spaces (json, interval) in one field. limit 1 with nulls last
    // selects the values row.
    ASSERT_EQ(testsupport::Run("psql -At -F '\x1f' " + ShellQuote(pg.Conn) + " -c " +
                      ShellQuote("select " + select + " from xv_all order by 1 nulls last limit 1"),
                  &out),
              0)
        << out;
    // Drops psql's trailing newline so the last field compares without it.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    std::vector<std::string> texts = SplitLine(out, '\x1f');
    // A count mismatch means some value's text contained the separator or a newline.
    ASSERT_EQ(texts.size(), columns.size()) << out;
    TempDir dir;
    ExportAndCompare(dir,
                     {"dbtype=PostgreSQL", "server=" + pg.Host, "port=" + pg.Port, "database=" + pg.Db,
                      "username=" + pg.User, "password=" + pg.Password},
                     "xv_all", Answers(columns, texts));
}

TEST(ValueFidelity, EverySqliteTypeInBothFormatsPlainAndTyped) {
    TempDir dir;
    std::vector<const TColumn*> columns;
    std::string create = "create table t (", values;
    int i = 0;
    for (const TColumn& c : kSqlite) {
        columns.push_back(&c);
        create += std::string(i ? ", " : "") + "c" + std::to_string(i + 1) + " " + c.Type;
        values += std::string(i ? ", " : "") + c.Value;
        ++i;
    }
    // Column names are c1...cN here too; the extra default-values row is all NULLs.
    MakeSqliteFile(dir.File("d.db"), create + "); insert into t values (" + values + "); insert into t default values;");
    // The database's answer: Python's sqlite3, a blob as its bytes in hexadecimal.
    const char* answer = R"PY(
import sys, sqlite3
row = sqlite3.connect(sys.argv[1]).execute("select * from t order by 1 nulls last limit 1").fetchone()
print("\x1f".join(v.hex() if isinstance(v, bytes) else repr(v) if isinstance(v, float) else str(v) for v in row))
)PY";
    std::string out;
    // repr gives floats at full precision, and bytes come out as lowercase hex. The "hex" rule
    // uppercases both this "0aff" and psql's "\x0aff" to "0AFF" before comparing.
    ASSERT_EQ(RunPython(answer, {dir.File("d.db")}, &out), 0) << out;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    std::vector<std::string> texts = SplitLine(out, '\x1f');
    ASSERT_EQ(texts.size(), columns.size()) << out;
    // The logon names the database by the relative path d.db; the query and table name match those
    // used for the answer.
    ExportAndCompare(dir, {"dbtype=SQLite", "database=d.db"}, "t", Answers(columns, texts));
}
