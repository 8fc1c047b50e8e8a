// The spreadsheet holds what the database holds: exports by the sheetmere executable from
// SQLite files and the PostgreSQL test server, read back by openpyxl (.xlsx) and xlrd
// (.xls) and compared with the database's own answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/ExportSupport.h"
#include "automation/ReadBack.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;
using namespace readback;

namespace {

// Logon arguments for the test server; With appends the query, output and option arguments after
// them.
std::vector<std::string> PgLogon(const TPgServer& pg) {
    return {"dbtype=PostgreSQL", "server=" + pg.Host, "port=" + pg.Port, "database=" + pg.Db,
            "username=" + pg.User, "password=" + pg.Password};
}

// ON_ERROR_STOP=1 makes psql exit nonzero on the first failing statement, so the assertion shows
// psql's own message.
void Psql(const TPgServer& pg, const std::string& sql) {
    std::string out;
    ASSERT_EQ(Run("psql -q -v ON_ERROR_STOP=1 " + ShellQuote(pg.Conn) + " -c " + ShellQuote(sql) + " 2>&1", &out), 0)
        << out;
}

// a is taken by value, so appending leaves the caller's vector untouched.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Doubles keep every digit in both formats: each reader gives the very double Python's
// sqlite3 reads from the file (-0 may read as 0).
TEST(ExactValues, DoublesKeepEveryDigitInBothFormats) {
    TempDir dir;
    // The values sit at the edges of double: the largest finite, a subnormal, a negative zero, and
    // 9007199254740993, which is 2^53+1 and has no exact double.
    MakeSqliteFile(dir.File("d.db"),
                   "create table n (id integer, v real);"
                   "insert into n values (1, 1.2345678901234567e19), (2, 0.1 + 0.2), (3, 3.141592653589793),"
                   " (4, 1.23456789e-7), (5, -1.23456789e-7), (6, 1.7976931348623157e308), (7, 4.9e-324),"
                   " (8, 2.2250738585072009e-308), (9, 0.9876543210987654), (10, 123456789012345.67),"
                   " (11, -0.0), (12, 1234.5), (13, 9007199254740993), (14, -2.5e-300);");
    // Prints the three row counts and the triples where either reader differs from sqlite3;
    // float(x) covers openpyxl giving an int, and -0.0 == 0.0 in Python, so a zero read for -0
    // passes.
    const char* compare = R"PY(
import sys, sqlite3, openpyxl, xlrd
db = [r[0] for r in sqlite3.connect(sys.argv[1]).execute("select v from n order by id")]
a = [r[1] for r in openpyxl.load_workbook(sys.argv[2]).active.iter_rows(min_row=2, values_only=True)]
s = xlrd.open_workbook(sys.argv[3]).sheet_by_index(0)
b = [s.cell_value(i, 1) for i in range(1, s.nrows)]
print(len(db), len(a), len(b), [(repr(d), repr(x), repr(y)) for d, x, y in zip(db, a, b) if not (float(x) == d and y == d)])
)PY";
    // Both formats are written from the same table so one Python run can compare them side by
    // side.
    for (const char* out : {"n.xlsx", "n.xls"}) {
        TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=n", std::string("out=") + out});
        ASSERT_EQ(r.code, 0) << r.out << r.log;
    }
    std::string out;
    ASSERT_EQ(RunPython(compare, {dir.File("d.db"), dir.File("n.xlsx"), dir.File("n.xls")}, &out), 0) << out;
    EXPECT_EQ(out, "14 14 14 []\n");
}

// Exact decimals with a fractional part are numbers (the nearest double) whatever their
// digit count; integers beyond 15 digits stay text with every digit.
TEST(ExactValues, FractionsAreNumbersLongIntegersStayText) {
    const TPgServer pg = PostgresServer();
    // Without a reachable server the test is skipped, not failed.
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    // avg of 1, 2 and 2 is 5/3, a numeric with a long fraction, expected as the double
    // 1.6666666666666667.
    Psql(pg, "drop table if exists xv_avg; create table xv_avg (x numeric); insert into xv_avg values (1), (2), (2);");
    TempDir dir;
    const std::string sql =
        "select (select avg(x) from xv_avg) as av, 1.0/3 as third, 12345678901234567890 as id,"
        " 123456789012345678.5 as big, 1234567890123456.78::numeric(18,2) as money, 42::numeric as whole,"
        " 12345678901234567890.000 as idz";
    // Traced: 12345678901234567890 has 20 digits and no fraction, so it stays text;
    // 123456789012345678.5 has a fraction, so it becomes the nearest double 1.2345678901234568e+17
    // though digits are lost; 42 is short enough for a number; idz has only zeros after the point
    // and stays text with them.
    const std::string expected =
        "n:1.6666666666666667|n:0.3333333333333333|s:12345678901234567890|n:1.2345678901234568e+17|"
        "n:1234567890123456.8|n:42.0|s:12345678901234567890.000";
    for (const char* out : {"f.xlsx", "f.xls"}) {
        TRun r = RunSheetmere(dir, With(PgLogon(pg), {"query=" + sql, std::string("out=") + out}));
        ASSERT_EQ(r.code, 0) << r.out << r.log;
        auto rows = FirstSheet(dir.File(out));
        // A header row and the single data row.
        ASSERT_EQ(rows.size(), 2u) << out;
        EXPECT_EQ(rows[1], expected) << out;
    }
}

// With date cells on, a time just before midnight stays on its day in every reader: the
// cell holds whole milliseconds (what spreadsheet dates resolve), cut, never rounded up.
TEST(ExactValues, TimeOfDayNeverMovesToTheNextDay) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    TempDir dir;
    const std::string sql =
        "select timestamp '2024-01-01 23:59:59.999999' as ts, time '23:59:59.9999' as t,"
        " timestamp '2024-03-05 09:15:00.25' as q";
    // The raw check reads the xlsx cell's number format, and in both files compares the first cell
    // with serial 45293, expecting it below.
    const char* raw = R"PY(
import sys, openpyxl, xlrd
a = openpyxl.load_workbook(sys.argv[1]).active
ws = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
print(a.cell(2, 1).number_format, ws.cell_value(1, 0) < 45293, a.cell(2, 1).value < openpyxl.utils.datetime.from_excel(45293))
)PY";
    for (const char* out : {"t.xlsx", "t.xls"}) {
        TRun r = RunSheetmere(dir, With(PgLogon(pg), {"query=" + sql, std::string("out=") + out, "datecells=1"}));
        ASSERT_EQ(r.code, 0) << r.out << r.log;
        auto rows = FirstSheet(dir.File(out));
        ASSERT_EQ(rows.size(), 2u) << out;
        // .999999 and .9999 are both cut to .999000, not rounded to the next second, while .25
        // keeps its value as .250000.
        EXPECT_EQ(rows[1], "d:2024-01-01T23:59:59.999000|d:23:59:59.999000|d:2024-03-05T09:15:00.250000") << out;
    }
    std::string out;
    ASSERT_EQ(RunPython(raw, {dir.File("t.xlsx"), dir.File("t.xls")}, &out), 0) << out;
    // The ".000" ending makes the milliseconds visible in the cell.
    EXPECT_EQ(out, "yyyy-mm-dd hh:mm:ss.000 True True\n");
}

// A text longer than a cell holds is cut at 32,767 UTF-16 units without splitting a
// surrogate pair, and the cut cells are counted per column in the log and on stderr.
TEST(ExactValues, LongTextsAreCutAtUtf16UnitsAndSaid) {
    TempDir dir;
    // Traced: row 1 note is 40000 units, cut to 32767; row 2 is 20000 characters of char(128512),
    // each a surrogate pair, 40000 units, cut to 16383 pairs or 32766 units; row 3 note is 32766
    // plus a pair, 32768 units, cut to 32766; memo 32767 fits exactly and 32768 is cut. So note
    // has 3 cut cells and memo 1.
    MakeSqliteFile(dir.File("d.db"),
                   "create table t (id integer, note text, memo text);"
                   "insert into t values (1, printf('%.*c', 40000, 'a'), 'short'),"
                   " (2, replace(printf('%.*c', 20000, 'x'), 'x', char(128512)), 'short'),"
                   " (3, printf('%.*c', 32766, 'b') || char(128512), printf('%.*c', 32767, 'c')),"
                   " (4, 'fits', printf('%.*c', 32768, 'd'));");
    // units counts UTF-16 units; the script checks that both readers agree, prints the lengths,
    // and checks that the second data row's note in the .xls holds only whole pairs.
    const char* lengths = R"PY(
import sys, openpyxl, xlrd
def units(s): return len(s.encode("utf-16-le")) // 2
a = [[units(c or "") for c in r[1:]] for r in openpyxl.load_workbook(sys.argv[1]).active.iter_rows(min_row=2, values_only=True)]
s = xlrd.open_workbook(sys.argv[2]).sheet_by_index(0)
b = [[units(s.cell_value(i, j)) for j in (1, 2)] for i in range(1, s.nrows)]
whole = s.cell_value(2, 1)
print(a == b, a, whole == chr(128512) * 16383)
)PY";
    for (const char* out : {"t.xlsx", "t.xls"}) {
        TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=t", std::string("out=") + out});
        ASSERT_EQ(r.code, 0) << r.out << r.log;
        // The log gives a count per column, with "cell" singular for one.
        ExpectLogLines(r.log, {"Texts cut to 32767 characters (UTF-16 units): note 3 cells, memo 1 cell"});
        EXPECT_NE(r.out.find("sheetmere: wrote 4 rows to "), std::string::npos) << r.out;
        // The stderr summary adds the total, 4, to the per-column counts.
        EXPECT_NE(r.out.find("; 4 texts cut to 32767 characters (note 3, memo 1)"), std::string::npos) << r.out;
    }
    std::string out;
    ASSERT_EQ(RunPython(lengths, {dir.File("t.xlsx"), dir.File("t.xls")}, &out), 0) << out;
    EXPECT_EQ(out, "True [[32767, 5], [32766, 5], [32766, 32767], [4, 32767]] True\n");
}

// "SaveType"="Replace" puts the new sheet where the old one stood; the others keep their
// places, in both formats.
TEST(ExactValues, ReplaceKeepsTheSheetWhereItStood) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"), "create table t (n integer); insert into t values (1), (2);");
    for (const std::string out : {"r.xlsx", "r.xls"}) {
        // The fourth run writes Data again, so the replaced sheet must stay first instead of
        // moving after Last.
        for (const char* sheet : {"Data", "Keep", "Last", "Data"}) {
            TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=t", "out=" + out,
                                        std::string("sheet=") + sheet, "replace=1"});
            ASSERT_EQ(r.code, 0) << r.out << r.log;
        }
        EXPECT_EQ(SheetNames(dir.File(out)), (std::vector<std::string>{"Data", "Keep", "Last"})) << out;
        // Data holds the header and the two rows once, so replacing did not append to the old
        // sheet.
        EXPECT_EQ(FirstSheet(dir.File(out)), (std::vector<std::string>{"s:n", "n:1.0", "n:2.0"})) << out;
        // Replacing the middle sheet must also keep all three places.
        TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=t", "out=" + out, "sheet=Keep", "replace=1"});
        ASSERT_EQ(r.code, 0) << r.out << r.log;
        EXPECT_EQ(SheetNames(dir.File(out)), (std::vector<std::string>{"Data", "Keep", "Last"})) << out;
    }
}

// Booleans are boolean cells with the typed-cell options, the texts "True" and "False"
// without them.
TEST(ExactValues, BooleansAreBooleanCellsWhenTyped) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    Psql(pg, "drop table if exists xv_bool; create table xv_bool (id int, b boolean);"
             "insert into xv_bool values (1, true), (2, false), (3, null);");
    TempDir dir;
    // Each case pairs extra options with the rows expected in both formats; the null row shows "-"
    // in every case.
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> rows;
    } cases[] = {
        {{}, {"s:id|s:b", "n:1.0|s:True", "n:2.0|s:False", "n:3.0|-"}},
        {{"datecells=1"}, {"s:id|s:b", "n:1.0|b:True", "n:2.0|b:False", "n:3.0|-"}},
        {{"numberformats=1"}, {"s:id|s:b", "n:1.0|b:True", "n:2.0|b:False", "n:3.0|-"}},
    };
    for (const auto& c : cases)
        for (const std::string out : {"b.xlsx", "b.xls"}) {
            TRun r = RunSheetmere(dir, With(With(PgLogon(pg), {"query=select * from xv_bool order by id", "out=" + out}), c.options));
            ASSERT_EQ(r.code, 0) << r.out << r.log;
            // A failure names the file and the first option, or "plain".
            EXPECT_EQ(FirstSheet(dir.File(out)), c.rows) << out << " " << (c.options.empty() ? "plain" : c.options[0]);
        }
}

// An export from arguments alone reaches every presentation key of a session file, and
// save_session= keeps them.
TEST(ExactValues, CommandLineReachesTheTypedOptions) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"),
                   "create table t (d date, amount numeric(10,2)); insert into t values ('2024-03-05', 12.5);");
    // Each presentation option is given as an argument, and save_session= writes the session file
    // t.uld.
    TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=t", "out=t.xlsx", "datecells=1",
                                "numberformats=1", "headerstyle=1", "freezeheader=1", "autofilter=1", "fitcolumns=1",
                                "save_session=t.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    // The date becomes a date cell at midnight and the numeric a number.
    EXPECT_EQ(FirstSheet(dir.File("t.xlsx")), (std::vector<std::string>{"s:d|s:amount", "d:2024-03-05T00:00:00|n:12.5"}));
    const char* look = R"PY(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws["A2"].number_format, ws["B2"].number_format, ws["A1"].font.b, ws.freeze_panes, ws.auto_filter.ref, ws.column_dimensions["A"].width > 8)
)PY";
    std::string out;
    ASSERT_EQ(RunPython(look, {dir.File("t.xlsx")}, &out), 0) << out;
    // Expected: a date format, two decimals from numeric(10,2), a bold header, panes frozen below
    // the header at A2, a filter over the used range A1:B2, and column A widened past 8.
    EXPECT_EQ(out, "yyyy-mm-dd 0.00 True A2 A1:B2 True\n");
    std::string session = ReadFile(dir.File("t.uld"));
    // The session file must hold each key as a session file spells it, set to 1.
    for (const char* key : {"DateCells=1", "NumberFormats=1", "HeaderStyle=1", "FreezeHeader=1", "AutoFilter=1", "FitColumns=1"})
        EXPECT_NE(session.find(key), std::string::npos) << key << "\n" << session;
    // Off is the default, and a wrong value is refused with a message.
    r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=t", "out=u.xlsx", "datecells=maybe"});
    // A value other than 1 or 0 makes the run fail with a message naming the argument.
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("datecells=maybe: write datecells=1 or datecells=0"), std::string::npos) << r.out;
    // --help is run without the log file argument; each option must be listed with a two-space
    // indent.
    r = RunSheetmere(dir, {"--help"}, false);
    for (const char* name : {"datecells=", "numberformats=", "headerstyle=", "freezeheader=", "autofilter=", "fitcolumns="})
        EXPECT_NE(r.out.find(std::string("  ") + name), std::string::npos) << name;
}
