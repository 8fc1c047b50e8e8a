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
        const char* failed;  // how the failed table is named, or ""
    };
    const Case cases[] = {
        {"nothere,a2023,a2024", false, 1, "Item on index: 0"},
        {"a2023,a2024,nothere", false, 1, "Item on index: 2"},
        {"empty_t,a2023,a2024", true, 0, ""},
        {"a2023,a2024,empty_t", true, 0, ""},
        {"a2023,nothere,a2024", false, 1, "Item on index: 1"},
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
