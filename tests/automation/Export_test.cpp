// End to end: session files run by the sheetmere executable against real databases, the
// written workbooks opened by openpyxl (and LibreOffice in one test).
#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>

#include "automation/LogonBatchFileCreator.h"
#include "db/postgres/PostgresDBLogonOption.h"
#include "automation/ExportSupport.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
// The fixtures for every test here. items mixes a 16-digit integer, a name with double quotes, a
// non-ASCII name and NULLs. a2023 and a2024 share the columns (region, units) and hold 2 + 3 = 5
// rows. wide has three columns, one more than the two that a2023 puts in a shared sheet's header.
const char* kShopSql =
    "create table items (id integer primary key, name text, price numeric(10,2), weight real,"
    " card integer, note text, added date);"
    "insert into items values (1, 'Teapot', 24.90, 1.25, 4111111111111111, 'glazed', '2024-03-05');"
    "insert into items values (2, 'Cup \"large\"', 6.5, null, 12, null, '2024-03-06');"
    "insert into items values (3, 'Søren', -3, 0.001, null, 'x', null);"
    "create table a2023 (region text, units integer);"
    "insert into a2023 values ('North', 410), ('South', 300);"
    "create table a2024 (region text, units integer);"
    "insert into a2024 values ('North', 470), ('South', 339), ('East', 12);"
    "create table wide (a text, b text, c text);"
    "insert into wide values ('1','2','3');";

// Builds the [Unload] keys of a one-table session, joined by CRLF, with the sheet named after the
// table and SaveType=Replace. extra goes after RecordLimit, so callers can add keys such as
// LoadRowsType or SkipRows. The tests pass "4" to split a table over sheets and leave "0" when the
// whole table lands in one sheet.
std::string TableKeys(const std::string& table, const std::string& dest, const std::string& extra = "",
                      const std::string& recordLimit = "0") {
    return "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=" + table +
           "\r\nDestFile=" + dest + "\r\nSheetName=" + table + "\r\nSaveType=Replace\r\nRecordLimit=" +
           recordLimit + "\r\n" + extra;
}
}  // namespace

// Checks cell types through Dump's rows: each cell prefixed "s:" for text or "n:" for number, "-"
// for an empty cell, cells joined by "|".
TEST(Export, TableToExcelFromSqlite) {
    TempDir dir;
    MakeSqliteFile(dir.File("shop.db"), kShopSql);
    WriteFile(dir.File("items.uld"), Session(TableKeys("items", "out/items.xlsx"), SqliteSourceDb("shop.db")));
    TRun r = RunSheetmere(dir, {"session=items.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    // Dump gives a map from sheet name to rows, so the size check counts sheets and rows[0] is the
    // header row.
    auto sheets = Dump(dir.File("out/items.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    const auto& rows = sheets["items"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "s:id|s:name|s:price|s:weight|s:card|s:note|s:added");
    // 16-digit card numbers stay text; NULLs leave empty cells; numbers are numbers.
    EXPECT_EQ(rows[1], "n:1.0|s:Teapot|n:24.9|n:1.25|s:4111111111111111|s:glazed|s:2024-03-05");
    // The card value 12 comes out as a number while the 16-digit one above is text, so the choice
    // is made per value, not per column.
    EXPECT_EQ(rows[2], "n:2.0|s:Cup \"large\"|n:6.5|-|n:12.0|-|s:2024-03-06");
    // -3 in the numeric(10,2) column reads back as -3.0, the UTF-8 name survives unchanged, and
    // the NULL date leaves an empty cell.
    EXPECT_EQ(rows[3], "n:3.0|s:Søren|n:-3.0|n:0.001|-|s:x|-");
    // Each expected line follows a "] " closing the line's prefix. The records line is matched
    // only up to "00:00:", so any elapsed seconds pass.
    for (const char* line : {"] [info]\titems.uld", "] Start Convert\r\n", "] From Table: items\r\n",
                             "] To File: out/items.xlsx\r\n", "] 3 records    Elapsed: 00:00:",
                             "] Total Convert Records: 3\r\n", "] End Convert\r\n"})
        EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;
    // Summary lines such as "Total 2 tables" belong to table-set runs, as
    // QueryAndTableSetsFromSqlite expects.
    EXPECT_EQ(r.log.find("Total 1"), std::string::npos);  // no summary for one item
}

// Files of the Windows program are in its code page, Windows-1252: a workspace naming an
// accented session file and the session's accented table and sheet run as meant.
TEST(Export, WindowsProgramFilesInItsCodePage) {
    TempDir dir;
    // The database holds the table name in UTF-8, while the session keys below spell it with the
    // single byte \xfc. The run only finds the table if it decodes that byte as Windows-1252.
    MakeSqliteFile(dir.File("books.db"), "create table \"B\u00fccher\" (titel text); insert into \"B\u00fccher\" values ('Faust');");
    std::string keys = "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=B\xfc" "cher\r\n"
                       "DestFile=out/b.xlsx\r\nSheetName=B\xfc" "ro\r\nSaveType=Replace\r\nRecordLimit=0\r\n";
    // The session file's own name on disk is UTF-8; only its contents are in the code page.
    WriteFile(dir.File("B\u00fccher.uld"), Session(keys, SqliteSourceDb("books.db")));
    // The workspace names the session file in Windows-1252 bytes, which must be decoded to reach
    // the UTF-8 file name above.
    WriteFile(dir.File("list.txt"), "B\xfc" "cher.uld\r\n");
    TRun r = RunSheetmere(dir, {"workspace=list.txt", "session=B\u00fccher.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto sheets = Dump(dir.File("out/b.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    // The sheet name from SheetName=B\xfcro arrives decoded as "Büro".
    EXPECT_EQ(sheets["B\u00fcro"], (std::vector<std::string>{"s:titel", "s:Faust"}));
    // Said once for each file, though the session is read many times.
    for (const char* file : {"list.txt", "B\u00fccher.uld"}) {
        std::string notice = "/" + std::string(file) + "\" is not UTF-8 text: read as Windows-1252, the code page of "
                             "the Windows program\r\n";
        size_t at = r.log.find(notice);
        EXPECT_NE(at, std::string::npos) << notice << r.log;
        // A second search starting one past the first hit must fail, so the notice appears exactly
        // once per file.
        EXPECT_EQ(r.log.find(notice, at + 1), std::string::npos) << notice << r.log;
    }
}

TEST(Export, FollowOnSheetsRowRangesAndReplace) {
    TempDir dir;
    std::string sql = "create table t (n integer, s text);";
    // Seven rows, n = 1..7 with s = "r1".."r7".
    for (int i = 1; i <= 7; ++i) sql += "insert into t values (" + std::to_string(i) + ", 'r" + std::to_string(i) + "');";
    sql += "create table other (x text); insert into other values ('keep');";
    MakeSqliteFile(dir.File("d.db"), sql);
    // 4 rows per sheet, header included: 3 data rows a sheet, follow-on sheets in order.
    WriteFile(dir.File("t.uld"),
              Session(TableKeys("t", "t.xlsx", "", "4"), SqliteSourceDb("d.db")));
    // With RecordLimit=4, each sheet holds the header and 3 data rows: 7 rows split 3 + 3 + 1 over
    // t, t_2 and t_3, so t_3 holds only the header and r7.
    TRun r = RunSheetmere(dir, {"session=t.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(SheetOrder(dir.File("t.xlsx")), (std::vector<std::string>{"t", "t_2", "t_3"}));
    auto sheets = Dump(dir.File("t.xlsx"));
    EXPECT_EQ(sheets["t"], (std::vector<std::string>{"s:n|s:s", "n:1.0|s:r1", "n:2.0|s:r2", "n:3.0|s:r3"}));
    EXPECT_EQ(sheets["t_3"], (std::vector<std::string>{"s:n|s:s", "n:7.0|s:r7"}));

    // A row range: skip 2, load 3.
    WriteFile(dir.File("range.uld"), Session(TableKeys("t", "range.xlsx") +
                                                 "LoadRowsType=Part\r\nSkipRows=2\r\nLoadRows=3\r\n",
                                             SqliteSourceDb("d.db")));
    // SkipRows=2 and LoadRows=3 select the third to fifth rows, which are 3, 4 and 5, and the log
    // counts just those 3.
    r = RunSheetmere(dir, {"session=range.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(Dump(dir.File("range.xlsx"))["t"],
              (std::vector<std::string>{"s:n|s:s", "n:3.0|s:r3", "n:4.0|s:r4", "n:5.0|s:r5"}));
    EXPECT_NE(r.log.find("] 3 records"), std::string::npos) << r.log;

    // Replace keeps the workbook's other sheets; continue appends after the last row.
    WriteFile(dir.File("other.uld"), Session(TableKeys("other", "range.xlsx"), SqliteSourceDb("d.db")));
    // Adds a sheet "other" to range.xlsx. Re-running range.uld then replaces sheet t, and the
    // order check shows t stays first rather than moving behind other.
    r = RunSheetmere(dir, {"session=other.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    r = RunSheetmere(dir, {"session=range.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(SheetOrder(dir.File("range.xlsx")), (std::vector<std::string>{"t", "other"}));  // where it stood
    std::string cont = TableKeys("t", "range.xlsx") + "LoadRowsType=Part\r\nSkipRows=6\r\nLoadRows=5\r\n";
    // Replaces the 16 characters of "SaveType=Replace" with an empty value, the continue mode.
    // SkipRows=6 of 7 rows leaves only r7, so one row is appended although LoadRows asks for 5.
    cont.replace(cont.find("SaveType=Replace"), 16, "SaveType=");
    WriteFile(dir.File("cont.uld"), Session(cont, SqliteSourceDb("d.db")));
    r = RunSheetmere(dir, {"session=cont.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto sheets2 = Dump(dir.File("range.xlsx"));
    EXPECT_EQ(sheets2["t"], (std::vector<std::string>{"s:n|s:s", "n:3.0|s:r3", "n:4.0|s:r4", "n:5.0|s:r5", "n:7.0|s:r7"}));
    EXPECT_EQ(sheets2["other"], (std::vector<std::string>{"s:x", "s:keep"}));
    // A .bak copy sits beside the workbook after these rewrites of an existing file.
    EXPECT_TRUE(FileExists(dir.File("range.xlsx.bak")));
}

TEST(Export, QueryAndTableSetsFromSqlite) {
    TempDir dir;
    MakeSqliteFile(dir.File("shop.db"), kShopSql);
    // The query's line break is written as {<br>} so the value stays on one INI line. The expected
    // rows show the query still runs.
    WriteFile(dir.File("q.ulq"),
              Session("ConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\n"
                      "Sql=select name, price * 2 as twice{<br>}from items where id < 3 order by id;\r\n"
                      "DestFile=q.xlsx\r\nSheetName=Query/1\r\nSaveType=Replace\r\nRecordLimit=0\r\n",
                      SqliteSourceDb("shop.db")));
    TRun r = RunSheetmere(dir, {"session=q.ulq"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto q = Dump(dir.File("q.xlsx"));
    // "Query/1" is not a valid Excel sheet name, and the slash arrives as "_".
    ASSERT_EQ(q.count("Query_1"), 1u);
    // price * 2 gives 24.90 → 49.8 and 6.5 → 13.0. "where id < 3" keeps ids 1 and 2.
    EXPECT_EQ(q["Query_1"], (std::vector<std::string>{"s:name|s:twice", "s:Teapot|n:49.8", "s:Cup \"large\"|n:13.0"}));
    EXPECT_NE(r.log.find("From Query: select name"), std::string::npos) << r.log;

    // Similar tables into one sheet.
    WriteFile(dir.File("s.uls"),
              Session("ConvertType=TableSetToExcel\r\nSourceType=TableSet\r\nDestType=Excel\r\n"
                      "SelectedItems=a2023,a2024\r\nDestFile=s.xlsx\r\nSheetName=Sales\r\nSaveType=Replace\r\n"
                      "RecordLimit=0\r\n",
                      SqliteSourceDb("shop.db")));
    // Both tables go into sheet Sales under one header: a2023's 2 rows, then a2024's 3, for the 5
    // records in the log.
    r = RunSheetmere(dir, {"session=s.uls"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(Dump(dir.File("s.xlsx"))["Sales"],
              (std::vector<std::string>{"s:region|s:units", "s:North|n:410.0", "s:South|n:300.0", "s:North|n:470.0",
                                        "s:South|n:339.0", "s:East|n:12.0"}));
    for (const char* line : {"] Total Convert Records: 5\r\n", "] Total 2 tables\r\n", "] Converted 2 tables\r\n",
                             "] Succeeded 2 tables\r\n", "] Failed (partly) 0 tables\r\n"})
        EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;

    // Each table into a sheet of one workbook, then each into a file of its own.
    std::string set = "ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                      "SelectedItems=a2023,items,a2024\r\nDestFolder=files\r\nDestFile=all.xlsx\r\n"
                      "FileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 Sheet\r\nRecordLimit=0\r\n";
    // "1 Table 1 Sheet" gives each listed table its own sheet in all.xlsx, in SelectedItems order.
    // a2024's sheet has the header plus 3 rows.
    WriteFile(dir.File("all.ula"), Session(set, SqliteSourceDb("shop.db")));
    r = RunSheetmere(dir, {"session=all.ula"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(SheetOrder(dir.File("all.xlsx")), (std::vector<std::string>{"a2023", "items", "a2024"}));
    EXPECT_EQ(Dump(dir.File("all.xlsx"))["a2024"].size(), 4u);
    // Swaps the 15 characters of "1 Table 1 Sheet" for "1 Table 1 File". Each table then becomes
    // DestFolder/<table>.xlsx.
    set.replace(set.find("1 Table 1 Sheet"), 15, "1 Table 1 File");
    WriteFile(dir.File("files.ula"), Session(set, SqliteSourceDb("shop.db")));
    r = RunSheetmere(dir, {"session=files.ula"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    for (const char* f : {"files/a2023.xlsx", "files/items.xlsx", "files/a2024.xlsx"})
        EXPECT_TRUE(FileExists(dir.File(f))) << f;
    EXPECT_EQ(Dump(dir.File("files/items.xlsx"))["items"].size(), 4u);
}

TEST(Export, FailuresExitCodesAndMessages) {
    TempDir dir;
    MakeSqliteFile(dir.File("shop.db"), kShopSql);
    // A table set whose second table does not exist: that item fails, the run goes on
    // and reports it, and the process ends with exit code 1.
    WriteFile(dir.File("bad.ula"),
              Session("ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                      "SelectedItems=a2023,nothere,a2024\r\nDestFolder=bad\r\nFileType=Xlsx (Excel 2007)\r\n"
                      "StoreType=1 Table 1 File\r\nRecordLimit=0\r\n",
                      SqliteSourceDb("shop.db")));
    TRun r = RunSheetmere(dir, {"session=bad.ula"});
    // Exit code 1 marks a run in which some item failed, even though the others were written.
    EXPECT_EQ(r.code, 1) << r.out << r.log;
    for (const char* line : {"] Convert Failed\r\n", "] ConvertSessionExecutor.Convert GridDataConverter.Execute Exception\r\n",
                             "] Succeeded 2 tables\r\n", "] Failed (partly) 1 tables\r\n",
                             "] Failed (partly) tables:\r\n", "] nothere\r\n"})
        EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;
    EXPECT_TRUE(FileExists(dir.File("bad/a2023.xlsx")));
    EXPECT_TRUE(FileExists(dir.File("bad/a2024.xlsx")));

    // Tables into one sheet: a later table with more columns than the sheet's header is
    // refused whole rather than cut to the first table's columns; narrower ones pass.
    WriteFile(dir.File("wider.uls"),
              Session("ConvertType=TableSetToExcel\r\nSourceType=TableSet\r\nDestType=Excel\r\n"
                      "SelectedItems=a2023,wide,a2024\r\nDestFile=wider.xlsx\r\nSheetName=S\r\nSaveType=Replace\r\n"
                      "RecordLimit=0\r\n",
                      SqliteSourceDb("shop.db")));
    // wide's 3 columns exceed the 2 of the header set by a2023, so wide fails whole. The sheet
    // keeps 1 header + 2 + 3 rows.
    r = RunSheetmere(dir, {"session=wider.uls"});
    EXPECT_EQ(r.code, 1) << r.out << r.log;
    for (const char* line : {"ReadColumnCount: 3 > WriteColumnCount: 2, SourceOptions.SelectedColumnCount: 3, "
                             "SourceOptions.OriginColumnCount: 3. ",
                             "] Succeeded 2 tables\r\n", "] Failed (partly) 1 tables\r\n", "] wide\r\n"})
        EXPECT_NE(r.log.find(line), std::string::npos) << line << "\n" << r.log;
    EXPECT_EQ(Dump(dir.File("wider.xlsx"))["S"].size(), 1u + 2u + 3u);

    // One command line: its arguments, the expected exit code, and text the log must contain. An
    // empty logged skips the log check.
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string logged;
    };
    // The session has no source database section, and the first case using it passes no logon
    // arguments either.
    WriteFile(dir.File("nodb.uld"), Session(TableKeys("items", "x.xlsx"), ""));
    // An empty file, refused as a session.
    WriteFile(dir.File("x.txt"), "");
    // The leading empty line exercises the skipping described in the loop.
    WriteFile(dir.File("ws.txt"), "\nitems.uld\n");
    WriteFile(dir.File("items.uld"), Session(TableKeys("items", "ws.xlsx"), SqliteSourceDb("shop.db")));
    // The first statement succeeds and the second names a missing table, so the file fails
    // partway.
    WriteFile(dir.File("fail.sql"), "create table z (a int);\ninsert into nothere values (1);\n");
    // The case with only logon arguments and nothing to run expects exit code 2 and checks no log
    // text.
    const Case cases[] = {
        {{"session=missing.uld", "dbtype=SQLite", "database=shop.db"}, 1, "[error]\tsession file: missing.uld not exists."},
        {{"session=nodb.uld"}, 1, "[error]\tCan not logon Source DB, no cmd params, no ini values."},
        {{"workspace=ws.txt"}, 1, "[error]\tCan not logon Source DB, no cmd params, no ini values."},
        {{"session=x.txt", "dbtype=SQLite", "database=shop.db"}, 1, "[error]\tinvalid session file: x.txt"},
        {{"workspace=ws.txt", "dbtype=SQLite", "database=shop.db"}, 0, "[info]\titems.uld"},
        {{"dbtype=SQLite", "database=nothere.db", "session=items.uld"}, 1, "[error]\tCan not via cmd login database "},
        {{"dbtype=SQLite", "database=shop.db"}, 2, ""},
        {{"dbtype=SQLite", "database=shop.db", "dest_sql=fail.sql"}, 1,
         "[error]\tcan not execute sql file, check your parameter sql/source_sql/dest_sql."},
        {{"dbtype=SQLite", "database=shop.db", "sql=fail.sql"}, 1, "[error]\texception: "},
    };
    for (const auto& c : cases) {
        r = RunSheetmere(dir, c.args);
        // The label, built from the first and last argument, tells the cases apart in failure
        // messages.
        std::string label = c.args[0] + " " + (c.args.size() > 1 ? c.args.back() : "");
        // The workspace's empty line names no session and is skipped; its second line runs.
        EXPECT_EQ(r.code, c.code) << label << "\n" << r.out << r.log;
        if (!c.logged.empty()) EXPECT_NE(r.log.find(c.logged), std::string::npos) << label << "\n" << r.log;
    }
    // Written by the workspace case that ran items.uld with logon arguments.
    EXPECT_TRUE(FileExists(dir.File("ws.xlsx")));
    // Without a log file the run happens and nothing is written.
    WriteFile(dir.File("nolog.uld"), Session(TableKeys("items", "nolog.xlsx"), SqliteSourceDb("shop.db")));
    // The third argument turns off the log file, so only r.out can explain a failure.
    r = RunSheetmere(dir, {"session=nolog.uld"}, false);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_TRUE(FileExists(dir.File("nolog.xlsx")));
}

TEST(Export, PostgresSessionThroughBatchScriptAndLibreOffice) {
    const TPgServer pg = PostgresServer();
    // The test needs a live PostgreSQL server and is skipped without one.
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    const std::string &conn = pg.Conn, &host = pg.Host, &port = pg.Port, &db = pg.Db, &user = pg.User,
                      &pass = pg.Password;
    TempDir dir;
    // ON_ERROR_STOP makes psql exit non-zero on the first failing statement, so the assert below
    // catches a broken setup.
    std::string psql = "psql -q -v ON_ERROR_STOP=1 " + ShellQuote(conn) + " -c ";
    ASSERT_EQ(testsupport::Run(psql + ShellQuote("drop table if exists exp_orders; create table exp_orders (id bigint primary key,"
                                     " amount numeric(12,2), ratio double precision, note text, at timestamp,"
                                     " big numeric(30,0));"
                                     "insert into exp_orders values (1, 49.80, 0.5, 'first', '2024-03-05 09:15:00', 123456789012345678901234),"
                                     "(2, -3.00, null, null, null, 7), (3, 0.01, 1e-10, 'x\"y', '2024-12-31 23:59:59', null);") +
                  " 2>&1"),
              0);
    // DestFile is an absolute path here. The batch script later runs the session again and writes
    // to the same place.
    std::string keys = "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceSchema=public\r\n"
                       "SourceTable=exp_orders\r\nDestFile=" + dir.File("pg.xlsx") +
                       "\r\nSheetName=Orders\r\nSaveType=Replace\r\nRecordLimit=0\r\n";
    // The session has no logon of its own; the connection comes only from the command-line
    // arguments below.
    WriteFile(dir.File("pg.uld"), Session(keys, ""));
    TRun r = RunSheetmere(dir, {"session=pg.uld", "dbtype=PostgreSQL", std::string("server=") + host,
                                std::string("port=") + port, std::string("database=") + db,
                                std::string("username=") + user, std::string("password=") + pass});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto rows = Dump(dir.File("pg.xlsx"))["Orders"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "s:id|s:amount|s:ratio|s:note|s:at|s:big");
    // The 24-digit numeric(30,0) value keeps every digit as text, and the timestamp is text in its
    // fixed form.
    EXPECT_EQ(rows[1], "n:1.0|n:49.8|n:0.5|s:first|s:2024-03-05 09:15:00|s:123456789012345678901234");
    // The same big column gives the number 7.0 here, so the type is again chosen per value.
    EXPECT_EQ(rows[2], "n:2.0|n:-3.0|-|-|-|n:7.0");

    // A batch script for the session: the connection goes into its [SourceDB] section
    // (password enciphered, file owner-only) and the script runs without logon values.
    TPostgresDBLogonOption option;
    option.Server = host;
    option.Port = port;
    option.Database = db;
    option.Username = user;
    option.Password = pass;
    TLogonBatchFileCreator creator(&option, nullptr);
    // The session's logon text must not contain the password in plain form. When the password is
    // empty, another byte is searched for, because find("") always returns 0 and the check could
    // not pass.
    EXPECT_EQ(creator.SourceParamsText().find(option.Password.empty() ? "\x01" : option.Password), std::string::npos);
    auto batch = creator.NewOptions(dir.File("pg.uld"));
    // The script path comes from the session path with its extension replaced: pg.uld → pg.sh.
    EXPECT_EQ(batch->BatchFile, dir.File("pg.sh"));
    // Points the script at the executable under test.
    batch->ProgramPath = ExePath();
    std::string message;
    ASSERT_TRUE(creator.Create(*batch, message)) << message;
    EXPECT_EQ(message, "File " + dir.File("pg.sh") + " Created.");
    std::string sessionText = ReadFile(dir.File("pg.uld"));
    EXPECT_NE(sessionText.find("[SourceDB]"), std::string::npos);
    // The plain-text and owner-only checks apply only when there is a password to hide.
    if (!option.Password.empty()) EXPECT_EQ(sessionText.find(option.Password), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(dir.File("pg.uld").c_str(), &st), 0);
    if (!option.Password.empty()) EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Deleting the workbook first means its presence afterwards proves the script wrote it.
    std::remove(dir.File("pg.xlsx").c_str());
    std::string scriptOut;
    // HOME and XDG_CONFIG_HOME point into the temp folder so the script reads no user
    // configuration; the run's log goes to pg.log beside the session.
    int scriptCode = testsupport::Run("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
                                          " XDG_CONFIG_HOME=" + ShellQuote(dir.File(".config")) + " " +
                                          ShellQuote(dir.File("pg.sh")) + " 2>&1",
                                      &scriptOut);
    EXPECT_EQ(scriptCode, 0) << scriptOut << ReadFile(dir.File("pg.log"));
    EXPECT_NE(ReadFile(dir.File("pg.log")).find("] Total Convert Records: 3\r\n"), std::string::npos);
    EXPECT_TRUE(FileExists(dir.File("pg.xlsx")));

    // LibreOffice reads the same workbook.
    std::string out;
    // LibreOffice converts the workbook to lo/pg.csv, with HOME in the temp folder for its
    // profile.
    int rc = testsupport::Run("cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) +
                     " soffice --headless --convert-to csv --outdir lo pg.xlsx 2>&1",
                 &out);
    ASSERT_EQ(rc, 0) << out;
    std::string csv = ReadFile(dir.File("lo/pg.csv"));
    EXPECT_NE(csv.find("1,49.8,0.5,first,"), std::string::npos) << csv;
    // The 24-digit text must reach the CSV without being turned into a rounded number.
    EXPECT_NE(csv.find("123456789012345678901234"), std::string::npos) << csv;
}
