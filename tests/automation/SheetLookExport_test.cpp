// The sheet-look options end to end: the same values from SQLite, PostgreSQL and the OCI
// test double become date cells and formatted numbers, read back by openpyxl and pandas.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ExportSupport.h"
#include "db/oracle/OracleDBLogonOption.h"

using namespace exportsupport;
using testsupport::ReadFile;
using testsupport::ShellQuote;
using testsupport::WriteFile;
using testsupport::PostgresConnInfo;
using testsupport::InCI;

namespace {

// Per cell of the data rows: the value openpyxl reads, its number format and " D" for a
// date cell; then what pandas makes of the first row's date columns, the header's bold,
// the frozen pane and the filter.
const char* kCellsScript = R"PY(
import sys, openpyxl, pandas
ws = openpyxl.load_workbook(sys.argv[1])["L"]
for row in ws.iter_rows(min_row=2):
    print(" | ".join("-" if c.value is None else "%s %s%s" % (c.value, c.number_format, " D" if c.is_date else "")
                     for c in row))
df = pandas.read_excel(sys.argv[1], sheet_name="L", nrows=1)
print(df.dtypes["D"], df.dtypes["TS"], ws["A1"].font.b, ws.freeze_panes, ws.auto_filter.ref)
)PY";

// The table L of every provider holds these rows: a date, timestamps with and without
// fractions, a date before 1900, 31 December 9999, NULLs, decimals of scale 2, and a text
// column whose column-map date format is "dd.mm.yyyy" with NullIf "N/A".
const char* kValues[] = {
    "1, DATE '2024-03-05', TIMESTAMP '2024-03-05 09:15:00', 49.80, '05.03.2024'",
    "2, DATE '9999-12-31', TIMESTAMP '2024-03-05 09:15:00.25', -3, 'garbage'",
    "3, DATE '1899-12-31', NULL, 0.01, 'N/A'",
    "4, NULL, TIMESTAMP '1900-01-01 00:00:00', NULL, NULL",
};

// Sets every sheet-look option to 1 and gives the Fields list five entries, one per column of L;
// only the last carries a date format and a NullIf text, the "dd.mm.yyyy" and "N/A" that kValues
// describes for TXT.
std::string LookSession(const std::string& dest) {
    return "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=L\r\nDestFile=" + dest +
           "\r\nSheetName=L\r\nSaveType=Replace\r\nRecordLimit=0\r\n"
           "DateCells=1\r\nNumberFormats=1\r\nHeaderStyle=1\r\nFreezeHeader=1\r\nAutoFilter=1\r\nFitColumns=1\r\n"
           "Fields=ID###|D###|TS###|AMOUNT###|TXT##dd.mm.yyyy#N/A\r\n";
}

// Runs kCellsScript on the workbook and returns what it printed; a nonzero exit of the script
// fails the test but the text is still returned, so the comparison that follows shows it.
std::string Cells(const std::string& xlsx) {
    std::string out;
    EXPECT_EQ(testsupport::RunPython(kCellsScript, {xlsx}, &out), 0) << out;
    return out;
}

// What every provider gives but the date column D, whose rows are given.
std::string Expected(const std::string& d1, const std::string& d2, const std::string& d3) {
    // Row 1's TXT '05.03.2024' is read through its dd.mm.yyyy format and becomes the date cell
    // 2024-03-05, 'garbage' stays text, and 'N/A' and NULL both come back empty as "-"; the last
    // line expects A1 bold, the pane frozen at A2 and a filter over A1:E5, the header plus four
    // rows by five columns.
    return "1 General | " + d1 +
           " | 2024-03-05 09:15:00 yyyy-mm-dd hh:mm:ss D | 49.8 0.00 | 2024-03-05 00:00:00 yyyy-mm-dd D\n"
           "2 General | " + d2 +
           " | 2024-03-05 09:15:00.250000 yyyy-mm-dd hh:mm:ss.000 D | -3 0.00 | garbage General\n"
           "3 General | " + d3 + " | - | 0.01 0.00 | -\n"
           "4 General | - | 1900-01-01 00:00:00 General | - | -\n"
           "datetime64[ns] datetime64[ns] True A2 A1:E5\n";
}

// Wraps each of the four kValues rows in its own INSERT, with prefix before and suffix after each,
// so ("", ";") gives four statements ending in semicolons.
std::string Inserts(const char* prefix, const char* suffix) {
    std::string sql;
    for (const char* v : kValues) sql += std::string(prefix) + "INSERT INTO L VALUES (" + v + ")" + suffix;
    return sql;
}

}  // namespace

TEST(SheetLookExport, SqliteByDeclaredType) {
    TempDir dir;
    std::string db = dir.File("l.db");
    // SQLite keeps the literals' texts; its kinds come from the declared types.
    std::string sql = "CREATE TABLE L (ID INTEGER, D DATE, TS TIMESTAMP, AMOUNT NUMERIC(12,2), TXT TEXT);" +
                      Inserts("", ";") + "INSERT INTO L VALUES (5, 'soon', '2024-02-30 10:00:00', 1.5, '31.12.1899');";
    // Erasing size() - 1 characters drops the keyword and its space but keeps the opening quote,
    // so "DATE '2024-03-05'" becomes "'2024-03-05'"; each search starts again from the beginning
    // until no keyword is left.
    for (const char* kw : {"DATE '", "TIMESTAMP '"})
        for (size_t p; (p = sql.find(kw)) != std::string::npos;) sql.erase(p, std::string(kw).size() - 1);
    // Output of sqlite3 goes to the same stream as its errors; only the exit status is checked.
    ASSERT_EQ(testsupport::Run("sqlite3 " + ShellQuote(db) + " " + ShellQuote(sql) + " 2>&1"), 0);
    WriteFile(dir.File("l.uld"), Session(LookSession(dir.File("l.xlsx")), SqliteSourceDb(db)));
    TRun r = RunSheetmere(dir, {"session=l.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    // Row 3's 1899-12-31 stays a General cell while 9999-12-31 becomes a date.
    std::string expected = Expected("2024-03-05 00:00:00 yyyy-mm-dd D", "9999-12-31 00:00:00 yyyy-mm-dd D",
                                    "1899-12-31 General");
    // Texts that are no date, and a 30 February, stay as they are.
    expected.insert(expected.find("datetime64"),
                    "5 General | soon General | 2024-02-30 10:00:00 General | 1.5 0.00 | 31.12.1899 General\n");
    // The fifth row makes the filter reach one row further, so the five characters "A1:E5" are
    // swapped for "A1:E6".
    std::string replaced = expected;
    replaced.replace(replaced.find("A1:E5"), 5, "A1:E6");
    EXPECT_EQ(Cells(dir.File("l.xlsx")), replaced);

    // LibreOffice shows the cells in their formats (csv "as shown"); gnumeric reads the
    // file without a word.
    std::string out;
    // HOME is pointed at the test folder so soffice keeps its user profile there; --outdir lo puts
    // the csv in the lo subfolder read below.
    ASSERT_EQ(testsupport::Run("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
                                   " soffice --headless --convert-to "
                                   "'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true' --outdir lo l.xlsx 2>&1",
                               &out),
              0)
        << out;
    std::string csv = ReadFile(dir.File("lo/l.csv"));
    // Shown as formatted: the amount keeps two decimals and TXT's date is printed in the cell's
    // yyyy-mm-dd format.
    EXPECT_NE(csv.find("1,2024-03-05,2024-03-05 09:15:00,49.80,2024-03-05\n"), std::string::npos) << csv;
    // An integer amount is shown as -3.00 and the timestamp's fraction as .250, from the
    // hh:mm:ss.000 format.
    EXPECT_NE(csv.find("2,9999-12-31,2024-03-05 09:15:00.250,-3.00,garbage\n"), std::string::npos) << csv;
    out.clear();
    // Both streams of ssconvert are captured so that any message it prints fails the empty-output
    // check after it.
    EXPECT_EQ(testsupport::Run("ssconvert " + ShellQuote(dir.File("l.xlsx")) + " " + ShellQuote(dir.File("l.csv")) + " 2>&1",
                               &out),
              0);
    EXPECT_EQ(out, "");
}

// The table's name in capitals, as the session names it.
std::string PgSetup() {
    // Dropping the table first lets the test run again on the same server.
    std::string sql = "DROP TABLE IF EXISTS \"L\"; CREATE TABLE \"L\" (ID int, D date, TS timestamp, "
                      "AMOUNT numeric(12,2), TXT text);" + Inserts("", ";");
    // Replacing the seven characters "INTO L " quotes the name in every INSERT; PostgreSQL would
    // fold an unquoted L to lower case and miss the table created as "L".
    for (size_t p; (p = sql.find("INTO L ")) != std::string::npos;) sql.replace(p, 7, "INTO \"L\" ");
    return sql;
}

TEST(SheetLookExport, PostgresDatesTimestampsAndNumerics) {
    std::string conn = PostgresConnInfo();
    // An empty connection string means no server is configured: a failure in CI, a skip anywhere
    // else.
    if (conn.empty()) {
        if (InCI()) FAIL() << "PostgreSQL test server missing";
        GTEST_SKIP() << "no PostgreSQL test server";
    }
    TempDir dir;
    // With ON_ERROR_STOP=1 psql exits nonzero at the first failing statement, so a broken setup
    // stops the test at the ASSERT.
    std::string psql = "psql -q -v ON_ERROR_STOP=1 " + ShellQuote(conn) + " -c ";
    ASSERT_EQ(testsupport::Run(psql +
                               ShellQuote(PgSetup()) +
                               " 2>&1"),
              0);
    // The source database text is left empty; the connection comes from the arguments of the run.
    WriteFile(dir.File("l.uld"), Session(LookSession(dir.File("l.xlsx")) + "SourceSchema=public\r\n", ""));
    // An unset password is passed as an empty value.
    TRun r = RunSheetmere(dir, {"session=l.uld", "dbtype=PostgreSQL", std::string("server=") + getenv("SHEETMERE_TEST_PG_HOST"),
                                std::string("port=") + getenv("SHEETMERE_TEST_PG_PORT"),
                                std::string("database=") + getenv("SHEETMERE_TEST_PG_DB"),
                                std::string("username=") + getenv("SHEETMERE_TEST_PG_USER"),
                                std::string("password=") + (getenv("SHEETMERE_TEST_PG_PASSWORD") ? getenv("SHEETMERE_TEST_PG_PASSWORD") : "")});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(Cells(dir.File("l.xlsx")), Expected("2024-03-05 00:00:00 yyyy-mm-dd D", "9999-12-31 00:00:00 yyyy-mm-dd D",
                                                  "1899-12-31 General"));
}

// The double is found through ClientLibraryFolder in config.ini, under the build folder; the
// environment given to both runs clears ORACLE_HOME and sets SHEETMERE_OCI_DOUBLE_DB to a file in
// the test folder.
TEST(SheetLookExport, OracleDoubleDatesCarryTheirTime) {
    TempDir dir;
    ForceDirectories(dir.File(".config/Sheetmere"));
    std::string env = "ORACLE_HOME= SHEETMERE_OCI_DOUBLE_DB=" + ShellQuote(dir.File("ora.db"));
    WriteFile(dir.File(".config/Sheetmere/config.ini"),
              "[Oracle]\r\nClientLibraryFolder=" + std::string(SHEETMERE_BINARY_DIR) + "/oci-double/lib\r\n");
    // The double knows the conversion functions rather than the typed literals.
    std::string inserts = Inserts("", ";\n");
    // p + 5 is the opening quote and end the closing one, so "DATE '2024-03-05'" becomes
    // "TO_DATE('2024-03-05','YYYY-MM-DD')"; the new text holds no "DATE '", so the loop ends.
    for (size_t p; (p = inserts.find("DATE '")) != std::string::npos;) {
        size_t end = inserts.find('\'', p + 6);
        inserts.replace(p, end + 1 - p, "TO_DATE(" + inserts.substr(p + 5, end + 1 - (p + 5)) + ",'YYYY-MM-DD')");
    }
    // Here p + 10 is the opening quote; a text with a '.' gets the FF format, so "TIMESTAMP
    // '2024-03-05 09:15:00.25'" becomes "TO_TIMESTAMP('2024-03-05 09:15:00.25','YYYY-MM-DD
    // HH24:MI:SS.FF')".
    for (size_t p; (p = inserts.find("TIMESTAMP '")) != std::string::npos;) {
        size_t end = inserts.find('\'', p + 11);
        std::string text = inserts.substr(p + 10, end + 1 - (p + 10));
        inserts.replace(p, end + 1 - p, "TO_TIMESTAMP(" + text +
                                            (text.find('.') != std::string::npos ? ",'YYYY-MM-DD HH24:MI:SS.FF')"
                                                                                  : ",'YYYY-MM-DD HH24:MI:SS')"));
    }
    WriteFile(dir.File("setup.sql"), "CREATE TABLE L (ID NUMBER(9), D DATE, TS TIMESTAMP, AMOUNT NUMBER(12,2), "
                                     "TXT VARCHAR2(20));\n" + inserts);
    // The first run only executes setup.sql to create and fill L.
    TRun r = RunSheetmere(dir, {"dbtype=Oracle", "username=scott", "password=tiger",
                                "database=localhost:1521:FREEPDB1", "sql=setup.sql"}, true, env);
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    WriteFile(dir.File("l.uld"), Session(LookSession(dir.File("l.xlsx")) + "SourceSchema=SCOTT\r\n", ""));
    // The logon is written into the SourceDB section of the session file; the user name is in
    // capitals to match SourceSchema=SCOTT.
    TOracleDBLogonOption o;
    o.Username = "SCOTT";
    o.Password = "tiger";
    o.Protocol = "TCP/IP Connect";
    o.Server = "localhost";
    o.Port = "1521";
    o.Database = "FREEPDB1";
    o.Mode = "Normal";
    o.SaveToIni(dir.File("l.uld"), "SourceDB");
    r = RunSheetmere(dir, {"session=l.uld"}, true, env);
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    // An Oracle DATE holds a time of day: its cells show it.
    EXPECT_EQ(Cells(dir.File("l.xlsx")),
              Expected("2024-03-05 00:00:00 yyyy-mm-dd hh:mm:ss D", "9999-12-31 00:00:00 yyyy-mm-dd hh:mm:ss D",
                       "1899-12-31 00:00:00 General"));
}

// The same session into an .xls file: xlrd finds the date cells by their formats.
TEST(SheetLookExport, SqliteIntoXls) {
    TempDir dir;
    std::string db = dir.File("l.db");
    std::string sql = "CREATE TABLE L (ID INTEGER, D DATE, TS TIMESTAMP, AMOUNT NUMERIC(12,2), TXT TEXT);" + Inserts("", ";");
    // Same stripping as in SqliteByDeclaredType, leaving the literals as quoted texts.
    for (const char* kw : {"DATE '", "TIMESTAMP '"})
        for (size_t p; (p = sql.find(kw)) != std::string::npos;) sql.erase(p, std::string(kw).size() - 1);
    ASSERT_EQ(testsupport::Run("sqlite3 " + ShellQuote(db) + " " + ShellQuote(sql) + " 2>&1"), 0);
    WriteFile(dir.File("l.uld"), Session(LookSession(dir.File("l.xls")), SqliteSourceDb(db)));
    TRun r = RunSheetmere(dir, {"session=l.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    // Any warning line in the log fails the test, even though the run succeeded.
    EXPECT_EQ(r.log.find("[warn"), std::string::npos) << r.log;
    std::string out;
    // formatting_info=True is needed for xf_list and format_map; cells xlrd types as dates are
    // turned into datetimes, and empty cells, which read as "", print as "-".
    ASSERT_EQ(testsupport::RunPython(R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = bk.sheet_by_name("L")
for r in range(1, sh.nrows):
    cells = []
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        fmt = bk.format_map[bk.xf_list[cell.xf_index].format_key].format_str
        value = xlrd.xldate_as_datetime(cell.value, bk.datemode) if cell.ctype == xlrd.XL_CELL_DATE else cell.value
        cells.append("-" if value == "" else "%s %s" % (value, fmt))
    print(" | ".join(cells))
print(sh.panes_are_frozen, [n.name for n in bk.name_obj_list], bk.font_list[bk.xf_list[sh.cell(0, 0).xf_index].font_index].bold)
)PY", {dir.File("l.xls")}, &out), 0) << out;
    // xlrd reads every number as a float, so the IDs come back as 1.0 to 4.0; the filter shows as
    // the defined name _FilterDatabase, and the last 1 is the header's bold flag.
    EXPECT_EQ(out,
              "1.0 General | 2024-03-05 00:00:00 yyyy-mm-dd | 2024-03-05 09:15:00 yyyy-mm-dd hh:mm:ss | 49.8 0.00 | "
              "2024-03-05 00:00:00 yyyy-mm-dd\n"
              "2.0 General | 9999-12-31 00:00:00 yyyy-mm-dd | 2024-03-05 09:15:00.250000 yyyy-mm-dd hh:mm:ss.000 | "
              "-3.0 0.00 | garbage General\n"
              "3.0 General | 1899-12-31 General | - | 0.01 0.00 | -\n"
              "4.0 General | - | 1900-01-01 00:00:00 General | - | -\n"
              "1 ['_FilterDatabase'] 1\n");
}
