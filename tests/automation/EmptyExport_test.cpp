// An export that writes nothing by choice says so, instead of reporting a file it did not write.
#include <gtest/gtest.h>

#include "automation/ExportSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

TEST(EmptyExport, NothingWrittenIsSaidWithItsReason) {
    TempDir dir;
    // The table has no rows, so there is nothing to export.
    MakeSqliteFile(dir.File("d.db"), "create table e (a int);");
    ForceDirectories(dir.File(".config/Sheetmere"));
    // RunSheetmere points XDG_CONFIG_HOME at this folder's .config, so the setting applies to this
    // run alone.
    WriteFile(dir.File(".config/Sheetmere/config.ini"), "[DBExport]\r\nNotCreateEmptyExportFile=1\r\n");
    TRun r = RunSheetmere(dir, {"dbtype=SQLite", "database=d.db", "table=e", "out=e.xlsx"});
    // Writing nothing by choice still exits 0.
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_FALSE(FileExists(dir.File("e.xlsx")));
    // The usual summary line would claim a file that was never made.
    EXPECT_EQ(r.out.find("wrote 0 rows"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("sheetmere: warning: e: the source has no rows and NotCreateEmptyExportFile=1: nothing was "
                         "written for it\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("sheetmere: wrote no file\n"), std::string::npos) << r.out;
}
