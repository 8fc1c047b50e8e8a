// End to end: the shapes of a session (tables into one sheet, tables each to a sheet,
// session lists) run by the sheetmere executable on small SQLite files; results read back
// by openpyxl.
#include <gtest/gtest.h>

#include "automation/ExportSupport.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
const char* kSalesSql =
    "create table a2023 (region text, units integer);"
    "insert into a2023 values ('North', 410), ('South', 300);"
    "create table a2024 (region text, units integer);"
    "insert into a2024 values ('North', 470), ('South', 339), ('East', 12);"
    "create table empty_t (region text, units integer);"
    "create table codes (region text, units text);"
    "insert into codes values ('West', 'A7');"
    "create view boom as select 'x' as a, abs(-9223372036854775807 - 1) as b;";

std::string SimilarTables(const std::string& items, const std::string& dest) {
    return "ConvertType=TableSetToExcel\r\nSourceType=TableSet\r\nDestType=Excel\r\nSelectedItems=" + items +
           "\r\nDestFile=" + dest + "\r\nSheetName=Sales\r\nSaveType=Replace\r\nRecordLimit=0\r\n";
}

const std::vector<std::string> kBothYears = {"s:region|s:units", "s:North|n:410.0", "s:South|n:300.0",
                                             "s:North|n:470.0", "s:South|n:339.0", "s:East|n:12.0"};

// A workbook of the user's own that the export adds its sheet to.
void WriteUserWorkbook(const std::string& path) {
    std::string out;
    int rc = RunPython(
        "import sys, openpyxl\nwb = openpyxl.Workbook()\nwb.active.title = 'keep'\nwb.active['A1'] = 'mine'\n"
        "wb.save(sys.argv[1])\n",
        {path}, &out);
    ASSERT_EQ(rc, 0) << out;
}
}  // namespace

// Tables into one sheet: the writer is begun by the first table that writes and saved after
// the last, whatever became of the first and the last; a failed table fails the run.
TEST(SessionShapes, SimilarTablesWhateverTheFirstAndLastTable) {
    TempDir dir;
    MakeSqliteFile(dir.File("sales.db"), kSalesSql);
    struct Case {
        const char* items;
        bool skipEmpty;   // config.ini NotCreateEmptyExportFile=1
        int code;
        const char* failed;  // the table named as failed, or ""
    };
    const Case cases[] = {
        {"nothere,a2023,a2024", false, 1, "nothere"},
        {"a2023,a2024,nothere", false, 1, "nothere"},
        {"empty_t,a2023,a2024", true, 0, ""},
        {"a2023,a2024,empty_t", true, 0, ""},
        {"a2023,nothere,a2024", false, 1, "nothere"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        std::string target = "s" + std::to_string(++n) + ".xlsx";
        WriteUserWorkbook(dir.File(target));
        ForceDirectories(dir.File(".config/Sheetmere"));
        WriteFile(dir.File(".config/Sheetmere/config.ini"),
                  std::string("[DBExport]\r\nNotCreateEmptyExportFile=") + (c.skipEmpty ? "1" : "0") + "\r\n");
        WriteFile(dir.File("s.uls"), Session(SimilarTables(c.items, target), SqliteSourceDb("sales.db")));
        TRun r = RunSheetmere(dir, {"session=s.uls"});
        EXPECT_EQ(r.code, c.code) << r.out << r.log;
        EXPECT_EQ(SheetOrder(dir.File(target)), (std::vector<std::string>{"keep", "Sales"})) << r.log;
        auto sheets = Dump(dir.File(target));
        EXPECT_EQ(sheets["Sales"], kBothYears) << r.log;
        EXPECT_EQ(sheets["keep"], (std::vector<std::string>{"s:mine"}));
        if (*c.failed) {
            ExpectLogLines(r.log, {"] Succeeded 2 tables\r\n", "] Failed (partly) 1 tables\r\n",
                                   std::string("] ") + c.failed + "\r\n"});
            // The real reason, not a missing writer.
            EXPECT_EQ(r.log.find("the item has no reader or writer"), std::string::npos) << r.log;
        } else {
            ExpectLogLines(r.log, {"] Succeeded 3 tables\r\n", "] Total Convert Records: 5\r\n"});
        }
    }
}

// Whether a column becomes numbers is judged for each table, not by the first one.
TEST(SessionShapes, SimilarTablesCellKindsPerTable) {
    TempDir dir;
    MakeSqliteFile(dir.File("sales.db"), kSalesSql);
    WriteFile(dir.File("s.uls"), Session(SimilarTables("codes,a2023", "k.xlsx"), SqliteSourceDb("sales.db")));
    TRun r = RunSheetmere(dir, {"session=s.uls"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(Dump(dir.File("k.xlsx"))["Sales"],
              (std::vector<std::string>{"s:region|s:units", "s:West|s:A7", "s:North|n:410.0", "s:South|n:300.0"}));
}

// A source that fails in its ten-row preview reports that error, not a select without columns.
TEST(SessionShapes, FailedPreviewReportsTheRealError) {
    TempDir dir;
    MakeSqliteFile(dir.File("sales.db"), kSalesSql);
    WriteFile(dir.File("b.uld"),
              Session("ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=boom\r\n"
                      "DestFile=b.xlsx\r\nSheetName=b\r\nSaveType=Replace\r\nRecordLimit=0\r\n",
                      SqliteSourceDb("sales.db")));
    TRun r = RunSheetmere(dir, {"session=b.uld"});
    EXPECT_EQ(r.code, 1) << r.out << r.log;
    EXPECT_NE(r.log.find("integer overflow"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("syntax error"), std::string::npos) << r.log;
}

// Tables each to a sheet of one file: names alike in their first 28 characters get sheets
// of their own; names that need quotes in the list reach the run whole.
TEST(SessionShapes, EachTableItsOwnSheet) {
    TempDir dir;
    MakeSqliteFile(dir.File("sales.db"), std::string(kSalesSql) +
                                             "create table sales_summary_by_region_2023_q1 (r text);"
                                             "insert into sales_summary_by_region_2023_q1 values ('one');"
                                             "create table sales_summary_by_region_2023_q2 (r text);"
                                             "insert into sales_summary_by_region_2023_q2 values ('two');"
                                             "create table \"my table\" (r text);"
                                             "insert into \"my table\" values ('mine');");
    WriteFile(dir.File("all.ula"),
              Session("ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                      "SelectedItems=\"my table\",sales_summary_by_region_2023_q1,sales_summary_by_region_2023_q2,"
                      "\"my table\"\r\nDestFile=all.xlsx\r\nFileType=Xlsx (Excel 2007)\r\n"
                      "StoreType=1 Table 1 Sheet\r\nRecordLimit=0\r\n",
                      SqliteSourceDb("sales.db")));
    TRun r = RunSheetmere(dir, {"session=all.ula"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(SheetOrder(dir.File("all.xlsx")),
              (std::vector<std::string>{"my table", "sales_summary_by_region_2023", "sales_summary_by_region_20_2",
                                        "my table_2"}));
    auto sheets = Dump(dir.File("all.xlsx"));
    EXPECT_EQ(sheets["sales_summary_by_region_2023"], (std::vector<std::string>{"s:r", "s:one"}));
    EXPECT_EQ(sheets["sales_summary_by_region_20_2"], (std::vector<std::string>{"s:r", "s:two"}));
    EXPECT_EQ(sheets["my table"], (std::vector<std::string>{"s:r", "s:mine"}));
}

// A session that names nothing to export, or that can not be recognised, fails and says
// why; a workspace skips its byte order mark and blank lines.
TEST(SessionShapes, NoSuccessWithoutAFile) {
    TempDir dir;
    MakeSqliteFile(dir.File("sales.db"), kSalesSql);
    const std::string set = "ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                            "DestFolder=out\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 File\r\n";
    struct Case {
        std::string file, text, logged;
    } cases[] = {
        {"empty.ula", Session(set + "SelectedItems=\r\n", SqliteSourceDb("sales.db")),
         "The session names no tables to export."},
        {"empty.uls", Session(SimilarTables("", "e.xlsx"), SqliteSourceDb("sales.db")),
         "The session names no tables to export."},
        {"two.ula", "\xEF\xBB\xBF\xEF\xBB\xBF" + Session(set + "SelectedItems=a2023\r\n", SqliteSourceDb("sales.db")),
         "has no session section"},
        {"garbled.ula",
         Session("ConvertType=TableSetToExcelZet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\nSelectedItems=a2023\r\n",
                 SqliteSourceDb("sales.db")),
         "has an unknown ConvertType \"TableSetToExcelZet\"."},
        {"set.ulq", Session("SourceType=TableSet\r\nDestType=Excel\r\nSelectedItems=a2023\r\nDestFile=q.xlsx\r\n",
                            SqliteSourceDb("sales.db")),
         "ConvertType QueryToExcel does not go with SourceType TableSet"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File(c.file), c.text);
        TRun r = RunSheetmere(dir, {"session=" + c.file, "dbtype=SQLite", "database=sales.db"});
        EXPECT_EQ(r.code, 1) << c.file << "\n" << r.out << r.log;
        EXPECT_NE(r.log.find(c.logged), std::string::npos) << c.file << "\n" << r.log;
    }
    // The older section names run.
    for (const char* section : {"Export", "Load", "Import", "Convert"}) {
        std::string text = Session(set + "SelectedItems=a2023\r\n", "");
        text.replace(1, 6, section);
        WriteFile(dir.File("old.ula"), text);
        TRun r = RunSheetmere(dir, {"session=old.ula", "dbtype=SQLite", "database=sales.db"});
        EXPECT_EQ(r.code, 0) << section << "\n" << r.out << r.log;
        EXPECT_EQ(Dump(dir.File("out/a2023.xlsx"))["a2023"].size(), 3u) << section;
        std::remove(dir.File("out/a2023.xlsx").c_str());
    }

    WriteFile(dir.File("one.ula"), Session(set + "SelectedItems=a2024\r\n", SqliteSourceDb("sales.db")));
    WriteFile(dir.File("ws.txt"), "\xEF\xBB\xBFone.ula\r\n\r\n  \r\none.ula\r\n");
    TRun r = RunSheetmere(dir, {"workspace=ws.txt", "dbtype=SQLite", "database=sales.db"});
    EXPECT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(r.log.find("not exists"), std::string::npos) << r.log;
    EXPECT_TRUE(FileExists(dir.File("out/a2024.xlsx")));
}

// A chosen column the table does not have fails and names the position and the table's
// column count; negative row counts read as none.
TEST(SessionShapes, ColumnPositionsAndRowCountsOutsideTheTable) {
    TempDir dir;
    MakeSqliteFile(dir.File("six.db"),
                   "create table six (a int, b int, c int, d int, e int, f int);"
                   "insert into six values (1,2,3,4,5,6), (2,2,3,4,5,6), (3,2,3,4,5,6), (4,2,3,4,5,6),"
                   " (5,2,3,4,5,6), (6,2,3,4,5,6);");
    auto keys = [](const std::string& extra) {
        return "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=six\r\n"
               "DestFile=six.xlsx\r\nSheetName=six\r\nSaveType=Replace\r\nRecordLimit=0\r\n" + extra;
    };
    struct Case {
        std::string extra;
        int code;
        std::string logged;
    } cases[] = {
        {"Columns=0\r\n", 1, "Column position 0 is outside six, which has 6 columns."},
        {"Columns=2|-1\r\n", 1, "Column position -1 is outside six, which has 6 columns."},
        {"Columns=1|7\r\n", 1, "Column position 7 is outside six, which has 6 columns."},
        {"Columns=6|1\r\n", 0, "] 6 records"},
        {"LoadRowsType=Part\r\nSkipRows=-1\r\nLoadRows=10\r\n", 0, "] 6 records"},
        {"LoadRowsType=Part\r\nSkipRows=2\r\nLoadRows=-5\r\n", 0, "] 0 records"},
    };
    for (const auto& c : cases) {
        WriteFile(dir.File("six.uld"), Session(keys(c.extra), SqliteSourceDb("six.db")));
        TRun r = RunSheetmere(dir, {"session=six.uld"});
        EXPECT_EQ(r.code, c.code) << c.extra << r.out << r.log;
        EXPECT_NE(r.log.find(c.logged), std::string::npos) << c.extra << r.log;
        EXPECT_EQ(r.log.find("syntax error"), std::string::npos) << c.extra << r.log;
    }
}

// The database type comes from the same reading of the arguments as everything else:
// values trimmed, the first of a name counts.
TEST(SessionShapes, DatabaseTypeReadLikeEveryOtherArgument) {
    TempDir dir;
    MakeSqliteFile(dir.File("sales.db"), kSalesSql);
    WriteFile(dir.File("t.uld"),
              Session("ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=a2023\r\n"
                      "DestFile=t.xlsx\r\nSheetName=t\r\nSaveType=Replace\r\nRecordLimit=0\r\n",
                      SqliteSourceDb("sales.db")));
    const std::vector<std::vector<std::string>> runs = {
        {"session= t.uld"},
        {"session=t.uld ", "session=other.uld"},
        {"dbtype= SQLite ", "database=sales.db", "session=t.uld", "dbtype=Oracle"},
    };
    for (const auto& args : runs) {
        std::remove(dir.File("t.xlsx").c_str());
        TRun r = RunSheetmere(dir, args);
        EXPECT_EQ(r.code, 0) << args[0] << "\n" << r.out << r.log;
        EXPECT_TRUE(FileExists(dir.File("t.xlsx"))) << args[0];
    }
}
