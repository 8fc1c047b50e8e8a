// Names from a shared database or a session file are names, never SQL: a table whose name
// holds double quotes and statements exports (or fails) without running those statements.
#include <gtest/gtest.h>

#include "automation/ExportSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
const std::string kHostile = "q\"; drop table victim; select * from \"q";
// The same text as it would be stored "already quoted": once read it looks like three
// statements around two identifiers "q", which is why a table q exists in the fixtures.
const std::string kQuotedHostile = "\"" + kHostile + "\"";

std::string Quoted(const std::string& name) {
    std::string r = "\"";
    for (char c : name) r += c == '"' ? std::string("\"\"") : std::string(1, c);
    return r + "\"";
}

// The sessions that reach the name: a table session with the name as it is and "already
// quoted" (the INI value loses one pair of outer quotes), and table sets listing both.
std::vector<std::pair<std::string, std::string>> Sessions(const std::string& schemaKey, const std::string& sourceDb) {
    std::string table = "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n" + schemaKey +
                        "DestFile=a.xlsx\r\nSheetName=a\r\nSaveType=Replace\r\nRecordLimit=0\r\nSourceTable=";
    std::string set = "ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n" + schemaKey +
                      "DestFolder=f\r\nDestFile=c.xlsx\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 File\r\n"
                      "RecordLimit=0\r\nSelectedItems=";
    return {{"plain.uld", Session(table + kHostile + "\r\n", sourceDb)},
            {"quoted.uld", Session(table + "\"" + kQuotedHostile + "\"\r\n", sourceDb)},
            {"set.ula", Session(set + Quoted(kHostile) + "\r\n", sourceDb)},
            {"quotedset.ula", Session(set + Quoted(kQuotedHostile) + "\r\n", sourceDb)}};
}
}  // namespace

TEST(HostileNames, SqliteTableNamesStayNames) {
    TempDir dir;
    MakeSqliteFile(dir.File("d.db"), "create table victim (x); create table q (a); create table " + Quoted(kHostile) +
                                         " (a integer); insert into " + Quoted(kHostile) + " values (7);");
    for (const auto& [file, text] : Sessions("", SqliteSourceDb("d.db"))) {
        WriteFile(dir.File(file), text);
        RunSheetmere(dir, {"session=" + file});
        std::string out;
        RunPython("import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute(\"select count(*) from sqlite_master"
                  " where name = 'victim'\").fetchone()[0])",
                  {dir.File("d.db")}, &out);
        EXPECT_EQ(out, "1\n") << file;
    }
    // The plainly named table exports as the table it is.
    EXPECT_EQ(Dump(dir.File("a.xlsx")).begin()->second,
              (std::vector<std::string>{"s:a", "n:7.0"}));
}

TEST(HostileNames, PostgresTableNamesStayNames) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    const std::string &conn = pg.Conn, &host = pg.Host, &port = pg.Port, &db = pg.Db, &user = pg.User,
                      &pass = pg.Password;
    std::string psql = "psql -qAt -v ON_ERROR_STOP=1 " + ShellQuote(conn) + " -c ";
    ASSERT_EQ(testsupport::Run(psql + ShellQuote("drop table if exists victim; drop table if exists " + Quoted(kHostile) +
                                                 "; drop table if exists q; create table victim (x int); create table q (a int); create table " + Quoted(kHostile) +
                                                 " (a int); insert into " + Quoted(kHostile) + " values (7);") +
                               " 2>&1"),
              0);
    TempDir dir;
    std::vector<std::string> logon = {"dbtype=PostgreSQL", std::string("server=") + host, std::string("port=") + port,
                                      std::string("database=") + db, std::string("username=") + user,
                                      std::string("password=") + pass};
    for (const auto& [file, text] : Sessions("SourceSchema=public\r\n", "")) {
        WriteFile(dir.File(file), text);
        std::vector<std::string> args = logon;
        args.insert(args.begin(), "session=" + file);
        RunSheetmere(dir, args);
        std::string out;
        testsupport::Run(psql + ShellQuote("select count(*) from pg_tables where tablename = 'victim'"), &out);
        EXPECT_EQ(out, "1\n") << file;
    }
    EXPECT_EQ(Dump(dir.File("a.xlsx")).begin()->second, (std::vector<std::string>{"s:a", "n:7.0"}));
    testsupport::Run(psql + ShellQuote("drop table if exists victim; drop table if exists q; drop table if exists " +
                                       Quoted(kHostile)));
}
