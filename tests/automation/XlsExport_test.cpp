// End to end for .xls targets: session files run by the sheetmere executable
// against SQLite, the written workbooks opened by xlrd.
#include <gtest/gtest.h>

#include <map>

#include "automation/ExportSupport.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {

// Prints "#name" for each sheet, then one line per row. Empty cells become "-", numbers "n:" with
// Python's repr (so 1 prints as 1.0), and any other type "s:" with its str.
const char* kXlsDump = R"PY(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1])
for ws in wb.sheets():
    print("#" + ws.name)
    for r in range(ws.nrows):
        cells = []
        for v in ws.row(r):
            if v.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK): cells.append("-")
            elif v.ctype == xlrd.XL_CELL_NUMBER: cells.append("n:" + repr(v.value))
            else: cells.append("s:" + str(v.value))
        print("|".join(cells))
)PY";

// Sheets in file order, each with its rows.
std::vector<std::pair<std::string, std::vector<std::string>>> XlsDump(const std::string& file) {
    std::string out;
    // EXPECT rather than ASSERT: a failed script still parses whatever it printed, and the
    // caller's own size checks then fail.
    EXPECT_EQ(RunPython(kXlsDump, {file}, &out), 0) << out;
    std::vector<std::pair<std::string, std::vector<std::string>>> sheets;
    std::size_t pos = 0;
    while (pos < out.size()) {
        std::size_t nl = out.find('\n', pos);
        std::string line = out.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        // A last line without a trailing newline is still read.
        pos = nl == std::string::npos ? out.size() : nl + 1;
        // Lines before the first "#" line have no sheet to belong to and are dropped.
        if (!line.empty() && line[0] == '#') sheets.push_back({line.substr(1), {}});
        else if (!sheets.empty()) sheets.back().second.push_back(line);
    }
    return sheets;
}

// Each session names its sheet after its table and replaces it in the target; recordLimit defaults
// to "0".
std::string TableKeys(const std::string& table, const std::string& dest, const std::string& recordLimit = "0") {
    return "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=" + table +
           "\r\nDestFile=" + dest + "\r\nSheetName=" + table + "\r\nSaveType=Replace\r\nRecordLimit=" + recordLimit + "\r\n";
}

// t has seven rows, with one NULL text and one NULL real; other has a single row.
const char* kSql =
    "create table t (n integer, s text, x real);"
    "insert into t values (1, 'Åsa', 0.5), (2, 'Привет', 1.23), (3, null, -7), (4, 'r4', 0.987654321),"
    " (5, 'r5', 100000), (6, 'r6', 1e20), (7, 'r7', null);"
    "create table other (x text); insert into other values ('keep');";

}  // namespace

TEST(XlsExport, TableFollowOnSheetsReplaceAndBackup) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"), kSql);
    // With RecordLimit 4, each sheet holds the header plus three rows, so the seven rows of t
    // spill over into t, t_2 and t_3 as 3+3+1.
    WriteFile(dir.File("t.uld"), Session(TableKeys("t", "t.xls", "4"), SqliteSourceDb("d.db")));
    TRun r = RunSheetmere(dir, {"session=t.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto sheets = XlsDump(dir.File("t.xls"));
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].first, "t");
    EXPECT_EQ(sheets[1].first, "t_2");
    EXPECT_EQ(sheets[2].first, "t_3");
    EXPECT_EQ(sheets[0].second, (std::vector<std::string>{"s:n|s:s|s:x", "n:1.0|s:Åsa|n:0.5", "n:2.0|s:Привет|n:1.23",
                                                          "n:3.0|-|n:-7.0"}));
    EXPECT_EQ(sheets[1].second, (std::vector<std::string>{"s:n|s:s|s:x", "n:4.0|s:r4|n:0.987654321", "n:5.0|s:r5|n:100000.0",
                                                          "n:6.0|s:r6|n:1e+20"}));
    EXPECT_EQ(sheets[2].second, (std::vector<std::string>{"s:n|s:s|s:x", "n:7.0|s:r7|-"}));

    // Another table into the same file keeps the sheets there; running t again
    // replaces its sheets and keeps "other"; the old file is kept as .bak.
    WriteFile(dir.File("other.uld"), Session(TableKeys("other", "t.xls"), SqliteSourceDb("d.db")));
    r = RunSheetmere(dir, {"session=other.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    WriteFile(dir.File("t1.uld"), Session(TableKeys("t", "t.xls"), SqliteSourceDb("d.db")));
    r = RunSheetmere(dir, {"session=t1.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    sheets = XlsDump(dir.File("t.xls"));
    std::map<std::string, std::size_t> rows;
    for (const auto& [name, content] : sheets) rows[name] = content.size();
    // t now sits on one sheet: a header plus all seven rows, since this session's limit is "0";
    // other has a header plus "keep".
    EXPECT_EQ(rows["t"], 8u);
    EXPECT_EQ(rows["other"], 2u);
    EXPECT_TRUE(FileExists(dir.File("t.xls.bak")));
}

TEST(XlsExport, TableSetsIntoFilesAndSheets) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"), kSql);
    // "1 Table 1 Sheet" writes every selected table as a sheet of DestFile in SelectedItems order;
    // the file is read here from the run folder, not from DestFolder.
    std::string set = "ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                      "SelectedItems=t,other\r\nDestFolder=files\r\nDestFile=all.xls\r\n"
                      "FileType=Xls (Excel)\r\nStoreType=1 Table 1 Sheet\r\nRecordLimit=0\r\n";
    WriteFile(dir.File("all.ula"), Session(set, SqliteSourceDb("d.db")));
    TRun r = RunSheetmere(dir, {"session=all.ula"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto sheets = XlsDump(dir.File("all.xls"));
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0].first, "t");
    EXPECT_EQ(sheets[1].first, "other");
    EXPECT_EQ(sheets[1].second, (std::vector<std::string>{"s:x", "s:keep"}));
    // 15 is the length of "1 Table 1 Sheet"; with "1 Table 1 File" each table goes into its own
    // file named after it inside DestFolder.
    set.replace(set.find("1 Table 1 Sheet"), 15, "1 Table 1 File");
    WriteFile(dir.File("files.ula"), Session(set, SqliteSourceDb("d.db")));
    r = RunSheetmere(dir, {"session=files.ula"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(XlsDump(dir.File("files/t.xls")).at(0).second.size(), 8u);
    EXPECT_EQ(XlsDump(dir.File("files/other.xls")).at(0).second, (std::vector<std::string>{"s:x", "s:keep"}));
}

// A target that is no readable .xls fails the run with exit code 1 and stays as it was.
TEST(XlsExport, BadTargetsFailAndStayUnchanged) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"), kSql);
    WriteFile(dir.File("good.uld"), Session(TableKeys("t", "good.xls"), SqliteSourceDb("d.db")));
    // The valid good.xls is kept so its first half can serve as the truncated case.
    ASSERT_EQ(RunSheetmere(dir, {"session=good.uld"}).code, 0);
    std::string good = ReadFile(dir.File("good.xls"));
    WriteFile(dir.File("x.uld"), Session(TableKeys("other", "real.xlsx"), SqliteSourceDb("d.db")));
    // Produces a genuine .xlsx whose bytes are then written under an .xls name.
    ASSERT_EQ(RunSheetmere(dir, {"session=x.uld"}).code, 0);
    const std::pair<const char*, std::string> cases[] = {
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"xlsx renamed", ReadFile(dir.File("real.xlsx"))},
        {"text", "id,name\n1,a\n"},
    };
    for (const auto& [what, content] : cases) {
        WriteFile(dir.File("bad.xls"), content);
        WriteFile(dir.File("bad.uld"), Session(TableKeys("t", "bad.xls"), SqliteSourceDb("d.db")));
        TRun r = RunSheetmere(dir, {"session=bad.uld"});
        EXPECT_EQ(r.code, 1) << what << "\n" << r.out << r.log;
        // Either reader message is accepted, depending on where in the file the damage is
        // detected.
        EXPECT_TRUE(r.log.find("not a compound file") != std::string::npos ||
                    r.log.find("Bad record in file") != std::string::npos)
            << what << "\n" << r.log;
        // The failed run must leave the bad target byte for byte as it was written.
        EXPECT_EQ(ReadFile(dir.File("bad.xls")), content) << what;
    }
}
