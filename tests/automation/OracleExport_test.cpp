// An Oracle source exported end to end by the sheetmere executable, with the OCI test
// double standing in for Oracle's client library: the logon from the session file, the
// library found through config.ini or LD_LIBRARY_PATH, every kind of value into the
// workbook, read back by openpyxl.
#include <gtest/gtest.h>

#include <fstream>

#include "automation/ExportSupport.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {

std::string DoubleLibFolder() { return std::string(SHEETMERE_BINARY_DIR) + "/oci-double/lib"; }

const char* kSetupSql = R"SQL(
CREATE TABLE SM_EXPORT (ID NUMBER(9) PRIMARY KEY, BIG NUMBER(18), HUGE NUMBER(38), AMOUNT NUMBER(10,2),
  PRECISE NUMBER, RATIO BINARY_DOUBLE, NAME VARCHAR2(40), D DATE, TS TIMESTAMP, R RAW(4), NOTE CLOB);
INSERT INTO SM_EXPORT VALUES (1, 123456789012345678, '12345678901234567890123456789012345678', 24.90,
  '0.1234567890123456789', 0.1, 'Zürich ∑ 東京', TO_DATE('2024-03-05 09:15:00','YYYY-MM-DD HH24:MI:SS'),
  TO_TIMESTAMP('2024-03-05 09:15:00.25','YYYY-MM-DD HH24:MI:SS.FF'), HEXTORAW('00AB10FF'), 'long text ✓');
INSERT INTO SM_EXPORT VALUES (2, -42, 7, -0.5, '1234.5', 2.5, 'plain',
  TO_DATE('2024-12-31 23:59:59','YYYY-MM-DD HH24:MI:SS'), TO_TIMESTAMP('2024-12-31 23:59:59','YYYY-MM-DD HH24:MI:SS'),
  NULL, NULL);
INSERT INTO SM_EXPORT (ID) VALUES (3);
)SQL";

// The [SourceDB] section as the program writes it: SCOTT on the double's listener.
void WriteOracleSession(const std::string& file, const std::string& unloadKeys) {
    WriteFile(file, Session(unloadKeys, ""));
    TOracleDBLogonOption o;
    o.Username = "SCOTT";
    o.Password = "tiger";
    o.Protocol = "TCP/IP Connect";
    o.Server = "localhost";
    o.Port = "1521";
    o.Database = "FREEPDB1";
    o.Mode = "Normal";
    o.UseUnicode = "True";
    o.SaveToIni(file, "SourceDB");
}

class OracleExport : public ::testing::Test {
protected:
    void SetUp() override {
        ForceDirectories(Dir.File(".config/Sheetmere"));
        // The double's data lives in a file so that every run sees it; ORACLE_HOME is
        // cleared so that only the way under test finds the library.
        Env = "ORACLE_HOME= SHEETMERE_OCI_DOUBLE_DB=" + ShellQuote(Dir.File("ora.db")) +
              " SHEETMERE_OCI_DOUBLE_TRACE=" + ShellQuote(Dir.File("fetch.trace"));
    }
    void WriteConfig(const std::string& text) { WriteFile(Dir.File(".config/Sheetmere/config.ini"), text); }
    TRun Sheetmere(const std::vector<std::string>& args, const std::string& env = "") {
        return RunSheetmere(Dir, args, true, Env + " " + env);
    }
    TempDir Dir;
    std::string Env;
};

}  // namespace

TEST_F(OracleExport, TableAndQueryWithEveryKindOfValue) {
    // Two rows per round trip: three rows come as a full batch and a last one of one row
    // that the client delivers together with "no data".
    WriteConfig("[Oracle]\r\nClientLibraryFolder=" + DoubleLibFolder() + "\r\n[DBRead]\r\nReadBuffer=2\r\n");
    WriteFile(Dir.File("setup.sql"), kSetupSql);
    TRun r = Sheetmere({"dbtype=Oracle", "username=scott", "password=tiger", "database=localhost:1521:FREEPDB1",
                        "sql=setup.sql"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;

    WriteOracleSession(Dir.File("t.uld"), "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                          "SourceSchema=SCOTT\r\nSourceTable=SM_EXPORT\r\nDestFile=out/t.xlsx\r\n"
                                          "SheetName=Export\r\nSaveType=Replace\r\nRecordLimit=0\r\n");
    ASSERT_EQ(ReadFile(Dir.File("t.uld")).find("tiger"), std::string::npos);  // enciphered
    std::remove(Dir.File("fetch.trace").c_str());
    r = Sheetmere({"session=t.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    auto rows = Dump(Dir.File("out/t.xlsx"))["Export"];
    ASSERT_EQ(rows.size(), 4u) << r.log;
    EXPECT_EQ(rows[0], "s:ID|s:BIG|s:HUGE|s:AMOUNT|s:PRECISE|s:RATIO|s:NAME|s:D|s:TS|s:R|s:NOTE");
    // Integers up to 15 digits and fractions of any length are numbers; longer integers
    // keep every digit as text; dates and timestamps are text in the program's fixed
    // forms; RAW is hex.
    EXPECT_EQ(rows[1], "n:1.0|s:123456789012345678|s:12345678901234567890123456789012345678|n:24.9|"
                       "n:0.12345678901234568|n:0.1|s:Zürich ∑ 東京|s:2024-03-05 09:15:00|"
                       "s:2024-03-05 09:15:00.25|s:00AB10FF|s:long text ✓");
    EXPECT_EQ(rows[2], "n:2.0|n:-42.0|n:7.0|n:-0.5|n:1234.5|n:2.5|s:plain|s:2024-12-31 23:59:59|"
                       "s:2024-12-31 23:59:59|-|-");
    EXPECT_EQ(rows[3], "n:3.0|-|-|-|-|-|-|-|-|-|-");  // NULLs leave empty cells
    ExpectLogLines(r.log, {"] [info]\tt.uld", "] Start Convert\r\n", "] From Table: SCOTT.SM_EXPORT\r\n",
                           "] To File: out/t.xlsx\r\n", "] 3 records    Elapsed: 00:00:",
                           "] Total Convert Records: 3\r\n", "] End Convert\r\n"});
    // The rows came two at a time with as many prefetched, the last one with "no data".
    std::string trace = ReadFile(Dir.File("fetch.trace"));
    const std::string last = "fetch 2 1 NO_DATA prefetch 2\n";
    ASSERT_GE(trace.size(), last.size());
    EXPECT_EQ(trace.substr(trace.size() - last.size()), last) << trace;
    EXPECT_NE(trace.find("fetch 2 2 SUCCESS prefetch 2\n"), std::string::npos) << trace;

    // A query, with the library found through LD_LIBRARY_PATH.
    WriteConfig("");
    WriteOracleSession(Dir.File("q.ulq"),
                       "ConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\n"
                       "Sql=SELECT ID, NAME, AMOUNT * 2 AS TWICE, HUGE, D{<br>}FROM SM_EXPORT WHERE ID < 3 ORDER BY ID\r\n"
                       "DestFile=q.xlsx\r\nSheetName=Query\r\nSaveType=Replace\r\nRecordLimit=0\r\n");
    r = Sheetmere({"session=q.ulq"}, "LD_LIBRARY_PATH=" + ShellQuote(DoubleLibFolder()));
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    EXPECT_EQ(Dump(Dir.File("q.xlsx"))["Query"],
              (std::vector<std::string>{"s:ID|s:NAME|s:TWICE|s:HUGE|s:D",
                                        "n:1.0|s:Zürich ∑ 東京|n:49.8|s:12345678901234567890123456789012345678|s:2024-03-05 09:15:00",
                                        "n:2.0|s:plain|n:-1.0|n:7.0|s:2024-12-31 23:59:59"}));
    ExpectLogLines(r.log, {"] From Query: SELECT ID, NAME", "] Total Convert Records: 2\r\n"});

    // Without a client library the logon fails with one message that says what to install.
    r = Sheetmere({"session=q.ulq"}, "LD_LIBRARY_PATH=");
    EXPECT_EQ(r.code, 1) << r.out << r.log;
    ExpectLogLines(r.log, {"[error]\tCan not via ini login database . ", "libclntsh.so", "Instant Client"});
}

// A read that fails in the middle of an export never writes a row twice: a row the
// server could not deliver is counted once, and when the cursor or the connection is
// over the item ends at once as failed, without replacing the target by partial data.
TEST_F(OracleExport, FetchErrorsEndTheItemWithoutRepeatingARow) {
    WriteConfig("[Oracle]\r\nClientLibraryFolder=" + DoubleLibFolder() + "\r\n");
    std::string setup = "CREATE TABLE SM_FAIL (N NUMBER(9), T VARCHAR2(10));\n";
    // Past the first batch of 50, which the item also reads for its samples before it starts.
    for (int i = 1; i <= 100; ++i)
        setup += "INSERT INTO SM_FAIL VALUES (" + std::to_string(i) + ", '" + (i == 80 ? "x" : std::to_string(i)) + "');\n";
    WriteFile(Dir.File("setup.sql"), setup);
    TRun r = Sheetmere({"dbtype=Oracle", "username=scott", "password=tiger", "database=localhost:1521:FREEPDB1",
                        "sql=setup.sql"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    struct Case { const char* sql; std::vector<std::string> says; };
    for (const Case& k : {Case{"SELECT N, TO_NUMBER(T) AS V FROM SM_FAIL", {"ORA-01722: ", "ORA-01002: "}},
                          Case{"SELECT N, ORA_DOUBLE_LOSE_CONNECTION(N = 80) AS X FROM SM_FAIL", {"ORA-03113: "}}}) {
        WriteOracleSession(Dir.File("f.ulq"), std::string("ConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\n"
                                                          "Sql=") + k.sql + "\r\nDestFile=f.xlsx\r\nSheetName=Rows\r\n"
                                                          "SaveType=Replace\r\nRecordLimit=0\r\nErrorsToAllow=0\r\n");
        std::remove(Dir.File("f.xlsx").c_str());
        r = Sheetmere({"session=f.ulq"});
        EXPECT_FALSE(std::ifstream(Dir.File("f.xlsx")).good()) << k.sql << "\n" << r.log;
        ExpectLogLines(r.log, {"Convert Failed"});
        if (r.log.find("Convert Failed") == std::string::npos) ADD_FAILURE() << r.code << " out: " << r.out << " log: " << r.log;
        for (const std::string& text : k.says) EXPECT_NE(r.log.find(text), std::string::npos) << k.sql << "\n" << r.log;
        // Each failure is told once, not once per remaining row.
        EXPECT_LT(r.log.size(), 6000u) << r.log;
    }
}
