// The Oracle provider. Without further set-up it runs against the OCI test double (an
// SQLite-backed stand-in for libclntsh built with the tests); with SHEETMERE_TEST_ORACLE
// set to "user/password@server" it runs against that real server through the installed
// Oracle client instead (docs/oracle.md). Tests that need the double's fixed users,
// services and aliases are skipped against a real server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <regex>

#include "app/Logger.h"
#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/DBLogonTestSupport.h"
#include "db/oracle/OciLibrary.h"
#include "db/oracle/OracleDBHelper.h"
#include "db/oracle/OracleUniProvider.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool RealServer() { return !Env("SHEETMERE_TEST_ORACLE").empty(); }

std::string DoubleHome() { return std::string(SHEETMERE_BINARY_DIR) + "/oci-double"; }

// The connection the tests use: the real server's, or SCOTT on the double.
TConnectParams TestParams() {
    TConnectParams p;
    p.Options["UseUnicode"] = "True";
    p.Options["CharLength"] = "0";
    p.Options["ConnectMode"] = Env("SHEETMERE_TEST_ORACLE_MODE").empty() ? "cmNormal" : Env("SHEETMERE_TEST_ORACLE_MODE");
    std::string spec = Env("SHEETMERE_TEST_ORACLE");
    if (spec.empty()) spec = "scott/tiger@localhost:1521:FREEPDB1";
    size_t slash = spec.find('/'), at = spec.rfind('@');
    p.Username = spec.substr(0, slash);
    p.Password = spec.substr(slash + 1, at - slash - 1);
    p.Server = spec.substr(at + 1);
    p.Options["Direct"] = std::count(p.Server.begin(), p.Server.end(), ':') > 1 ? "True" : "False";
    return p;
}

class OracleTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The double is found as an Oracle home; a real client is found the usual way.
        if (!RealServer()) setenv("ORACLE_HOME", DoubleHome().c_str(), 1);
    }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OracleTestEnvironment);

std::vector<std::vector<std::string>> Rows(TProviderConnection& c, const std::string& sql, int fetchRows = 50) {
    TCursorOptions o;
    o.FetchRows = fetchRows;
    auto cur = c.Execute(sql, o);
    std::vector<std::vector<std::string>> rows;
    while (cur->Fetch()) {
        rows.emplace_back();
        for (int i = 0; i < static_cast<int>(cur->Fields().size()); ++i) rows.back().emplace_back(cur->Text(i));
    }
    return rows;
}

void Exec(TProviderConnection& c, const std::string& sql) { c.Execute(sql, TCursorOptions()); }

void DropIfExists(TProviderConnection& c, const std::string& kind, const std::string& name) {
    try {
        Exec(c, "DROP " + kind + " " + name);
    } catch (const Exception&) {
    }
}

std::string ConnectError(TConnectParams p) {
    TOracleUniProvider c;
    try {
        c.Connect(p);
    } catch (const Exception& e) {
        return e.what();
    }
    return "connected";
}

}  // namespace

// ---- Pure parts -----------------------------------------------------------------

TEST(OracleConnectString, ServerTextsGiveEasyConnectOrAlias) {
    struct Case { const char* server; const char* link; };
    for (Case c : {Case{"db.example.com:1521:ORCLPDB1", "//db.example.com:1521/ORCLPDB1"},
                   Case{" 10.0.0.5 : 1522 : sales ", "//10.0.0.5:1522/sales"},
                   Case{"PROD.EXAMPLE.COM", "PROD.EXAMPLE.COM"},
                   Case{"::ORCL", "ORCL"},  // a command line that named only a database
                   Case{"host::svc", "//host/svc"}})
        EXPECT_EQ(OracleConnectString(c.server), c.link) << c.server;
    for (const char* bad : {"host:15x:svc", "host:1521:", "h(x):1521:svc", "host:1521:svc)(x=y"})
        EXPECT_THROW(OracleConnectString(bad), Exception) << bad;
    EXPECT_EQ(OracleSidDescriptor("h:1521:ORCL"),
              "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h)(PORT=1521))(CONNECT_DATA=(SID=ORCL)))");
    EXPECT_EQ(OracleSidDescriptor("ALIAS"), "");
    EXPECT_EQ(OracleSidDescriptor("h:1521:OR)(CL"), "");
    EXPECT_NE(OracleLogonHint(1017).find("password"), std::string::npos);
    // A tunnel reaches the listener of host:port:service; the connection then uses its local end.
    std::string host;
    int port = 0;
    ASSERT_TRUE(OracleServerAddress("db.internal:1522:SALES", host, port));
    EXPECT_EQ(host, "db.internal");
    EXPECT_EQ(port, 1522);
    ASSERT_TRUE(OracleServerAddress("db.internal::SALES", host, port));
    EXPECT_EQ(port, 1521);
    EXPECT_FALSE(OracleServerAddress("PRODALIAS", host, port));
    EXPECT_FALSE(OracleServerAddress("h:99999:S", host, port));
    EXPECT_EQ(OracleServerVia("db.internal:1522:SALES", 4218), "127.0.0.1:4218:SALES");
    EXPECT_EQ(OracleLogonHint(942), "");
}

// ---- Against the double or a real server ------------------------------------------

TEST(OracleProvider, ConnectsReportsVersionAndAnswersDual) {
    TOracleUniProvider c;
    EXPECT_THROW(c.ServerVersion(), Exception);
    c.Connect(TestParams());
    ASSERT_TRUE(c.Connected());
    EXPECT_NE(c.ServerVersion().find("Oracle"), std::string::npos);
    TCursorOptions o;
    auto cur = c.Execute("select sysdate from dual", o);
    ASSERT_TRUE(cur->ReturnsRows());
    ASSERT_EQ(cur->Fields().size(), 1u);
    EXPECT_EQ(cur->Fields()[0].DataType, ftDateTime);
    ASSERT_TRUE(cur->Fetch());
    EXPECT_TRUE(std::regex_match(std::string(cur->Text(0)), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << cur->Text(0);
    EXPECT_FALSE(cur->Fetch());
    c.Disconnect();
    EXPECT_FALSE(c.Connected());
    EXPECT_THROW(c.Execute("select 1 from dual", o), Exception);
}

TEST(OracleProvider, ValuesAsTextAndFieldKinds) {
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_TYPES");
    Exec(c, "CREATE TABLE SM_TYPES (ID NUMBER(9), BIG NUMBER(18), HUGE NUMBER(38), AMOUNT NUMBER(10,2), ANY_NUM NUMBER, "
            "F FLOAT, BD BINARY_DOUBLE, BF BINARY_FLOAT, NAME VARCHAR2(20), CODE CHAR(5), NNAME NVARCHAR2(10), D DATE, "
            "TS TIMESTAMP, TSZ TIMESTAMP WITH TIME ZONE, R RAW(4), C CLOB, B BLOB, "
            "YM INTERVAL YEAR TO MONTH, DS INTERVAL DAY TO SECOND, DBC DATE, TSBC TIMESTAMP, RID ROWID, L LONG, "
            "NC NCLOB, LTZ TIMESTAMP WITH LOCAL TIME ZONE)");
    Exec(c, "INSERT INTO SM_TYPES VALUES (42, -123456789012345678, '12345678901234567890123456789012345678', -0.5, "
            "'0.000000000000000000001', 2.5, 0.1, 0.1, 'Zürich ∑', 'AB', 'ñandú', "
            "TO_DATE('2024-01-02 03:04:05','YYYY-MM-DD HH24:MI:SS'), "
            "TO_TIMESTAMP('2024-01-02 03:04:05.25','YYYY-MM-DD HH24:MI:SS.FF'), "
            "TO_TIMESTAMP_TZ('2024-01-02 03:04:05 +01:00','YYYY-MM-DD HH24:MI:SS TZH:TZM'), "
            "HEXTORAW('00AB10FF'), 'long text ✓', HEXTORAW('DEADBEEF'), "
            "TO_YMINTERVAL('2-3'), TO_DSINTERVAL('1 02:03:04.5'), "
            "TO_DATE('-4712-01-01','SYYYY-MM-DD'), TO_TIMESTAMP('-0044-03-15 12:00:00.5','SYYYY-MM-DD HH24:MI:SS.FF'), "
            "'AAAR3sAAEAAAACXAAA', 'a LONG ✓', 'nclob ñandú', "
            "TO_TIMESTAMP_TZ('2024-06-01 12:00:00 +00:00','YYYY-MM-DD HH24:MI:SS TZH:TZM'))");
    Exec(c, "INSERT INTO SM_TYPES (ID) VALUES (7)");

    TCursorOptions o;
    auto cur = c.Execute("SELECT * FROM SM_TYPES ORDER BY ID DESC", o);
    const auto& f = cur->Fields();
    ASSERT_EQ(f.size(), 25u);
    const TFieldType kinds[] = {ftInteger, ftLargeint, ftBCD, ftBCD, ftBCD, ftFloat, ftFloat, ftFloat, ftString,
                                ftFixedChar, ftWideString, ftDateTime, ftTimeStamp, ftTimeStampOffset, ftVarBytes,
                                ftOraClob, ftOraBlob, ftString, ftString, ftDateTime, ftTimeStamp, ftString, ftMemo,
                                ftOraClob, ftTimeStamp};
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i].DataType, kinds[i]) << f[i].Name;
    EXPECT_EQ(f[0].Name, "ID");
    EXPECT_EQ(f[3].NativeType, "NUMBER(10,2)");
    EXPECT_EQ(f[8].NativeType, "VARCHAR2(20)");

    ASSERT_TRUE(cur->Fetch());
    // Local time zone values come in this machine's zone, which the session is set to.
    std::time_t noonUtc = 1717243200;  // 2024-06-01 12:00:00 UTC
    std::tm local{};
    localtime_r(&noonUtc, &local);
    char ltz[32];
    std::strftime(ltz, sizeof ltz, "%Y-%m-%d %H:%M:%S", &local);
    const char* expected[] = {"42", "-123456789012345678", "12345678901234567890123456789012345678", "-0.5",
                              "0.000000000000000000001", "2.5", "0.1", "0.1", "Zürich ∑", "AB   ", "ñandú",
                              "2024-01-02 03:04:05", "2024-01-02 03:04:05.25", "2024-01-02 03:04:05+01", "00AB10FF",
                              "long text ✓", "DEADBEEF", "+02-03", "+01 02:03:04.500000", "-4712-01-01 00:00:00",
                              "-0044-03-15 12:00:00.5", "AAAR3sAAEAAAACXAAA", "a LONG ✓", "nclob ñandú", ltz};
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_FALSE(cur->IsNull(static_cast<int>(i)));
        EXPECT_EQ(cur->Text(static_cast<int>(i)), expected[i]) << f[i].Name;
    }
    EXPECT_EQ(cur->Bytes(14), std::string("\x00\xAB\x10\xFF", 4));
    EXPECT_EQ(cur->Bytes(16), "\xDE\xAD\xBE\xEF");

    // The second row: NULL everywhere but the key, through the indicators.
    ASSERT_TRUE(cur->Fetch());
    EXPECT_EQ(cur->Text(0), "7");
    for (int i = 1; i < 25; ++i) {
        EXPECT_TRUE(cur->IsNull(i)) << f[i].Name;
        EXPECT_EQ(cur->Text(i), "") << f[i].Name;
    }
    EXPECT_FALSE(cur->Fetch());
    cur.reset();

    // Fixed-width text loses its padding when the query asks for it.
    o.TrimFixedChar = true;
    EXPECT_EQ(Rows(c, "SELECT CODE FROM SM_TYPES WHERE ID = 42")[0][0], "AB   ");
    auto trimmed = c.Execute("SELECT CODE FROM SM_TYPES WHERE ID = 42", o);
    ASSERT_TRUE(trimmed->Fetch());
    EXPECT_EQ(trimmed->Text(0), "AB");
    trimmed.reset();
    Exec(c, "DROP TABLE SM_TYPES");
}

TEST(OracleProvider, BatchesOfAnySizeDeliverEveryRowOnce) {
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_ROWS");
    Exec(c, "CREATE TABLE SM_ROWS (N NUMBER(9), T VARCHAR2(10))");
    for (int i = 1; i <= 7; ++i) Exec(c, "INSERT INTO SM_ROWS VALUES (" + std::to_string(i) + ", 'r" + std::to_string(i) + "')");
    // 3 rows per fetch ends with a partial batch of 1 that comes with "no data"; 7 ends
    // with an empty fetch; 1 and 50 are the structure and reader sizes.
    for (int batch : {1, 3, 7, 50}) {
        auto rows = Rows(c, "SELECT N, T FROM SM_ROWS ORDER BY N", batch);
        ASSERT_EQ(rows.size(), 7u) << batch;
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(rows[i][0], std::to_string(i + 1)) << batch;
            EXPECT_EQ(rows[i][1], "r" + std::to_string(i + 1)) << batch;
        }
    }
    EXPECT_TRUE(Rows(c, "SELECT N FROM SM_ROWS WHERE N > 100").empty());
    EXPECT_EQ(c.CountRows("SELECT N FROM SM_ROWS"), 7);
    // The row limit of sample reads, with and without a WHERE clause, and counted.
    TOracleDBHelper helper;
    EXPECT_EQ(Rows(c, helper.LimitRows("SELECT N, T FROM SM_ROWS", 3), 2).size(), 3u);
    EXPECT_EQ(Rows(c, helper.LimitRows("SELECT N FROM SM_ROWS WHERE N > 5 OR N = 1", 2)).size(), 2u);
    EXPECT_EQ(c.CountRows(helper.LimitRows("SELECT N FROM SM_ROWS", 4)), 4);

    TCursorOptions o;
    auto upd = c.Execute("UPDATE SM_ROWS SET T = 'x' WHERE N <= 4", o);
    EXPECT_FALSE(upd->ReturnsRows());
    EXPECT_EQ(upd->RowsAffected(), 4);
    EXPECT_FALSE(upd->Fetch());
    Exec(c, "DROP TABLE SM_ROWS");
}

TEST(OracleProvider, TablesAndViewsOfASchemaAndErrors) {
    TOracleUniProvider c;
    TConnectParams p = TestParams();
    c.Connect(p);
    DropIfExists(c, "VIEW", "SM_V");
    DropIfExists(c, "TABLE", "SM_T");
    Exec(c, "CREATE TABLE SM_T (A NUMBER(9))");
    Exec(c, "CREATE VIEW SM_V AS SELECT A FROM SM_T");
    std::string owner = Rows(c, "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') from dual")[0][0];
    auto tables = c.GetTables("", owner, "TABLE");
    auto views = c.GetTables("", owner, "VIEW");
    EXPECT_NE(std::find(tables.begin(), tables.end(), "SM_T"), tables.end());
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "SM_V"), tables.end());
    EXPECT_NE(std::find(views.begin(), views.end(), "SM_V"), views.end());
    EXPECT_TRUE(c.GetTables("", "NO_SUCH_' OR '1'='1", "TABLE").empty());  // a name, never SQL

    // Server errors come through with their ORA- code.
    try {
        Rows(c, "SELECT * FROM SM_NO_SUCH_TABLE");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-00942: ", 0), 0u) << e.what();
    }
    try {
        Rows(c, "SELECT A FROM SM_T;");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-00911: ", 0), 0u) << e.what();
    }
    Exec(c, "DROP VIEW SM_V");
    Exec(c, "DROP TABLE SM_T");
}

// ---- The double's fixed users, services and aliases --------------------------------

TEST(OracleProvider, LogonErrorsAreShownWithTheirHint) {
    if (RealServer()) GTEST_SKIP() << "needs the test double's accounts";
    struct Case { const char* user; const char* password; const char* server; const char* mode; const char* start; const char* hint; };
    const Case cases[] = {
        {"scott", "wrong", "localhost:1521:FREEPDB1", "cmNormal", "ORA-01017: ", "Check the user name and the password"},
        {"locked", "locked", "localhost:1521:FREEPDB1", "cmNormal", "ORA-28000: ", "locked"},
        {"expired", "expired", "localhost:1521:FREEPDB1", "cmNormal", "ORA-28001: ", "expired"},
        {"scott", "tiger", "localhost:1522:FREEPDB1", "cmNormal", "ORA-12541: ", "No listener"},
        {"scott", "tiger", "localhost:1521:NOSUCHDB", "cmNormal", "ORA-12514: ", "service name (or SID)"},
        {"scott", "tiger", "NOSUCHALIAS", "cmNormal", "ORA-12154: ", "TNS alias is not known"},
        {"scott", "tiger", "localhost:1521:FREEPDB1", "cmSysDBA", "ORA-01031: ", ""},
        {"sys", "change_on_install", "localhost:1521:FREEPDB1", "cmNormal", "ORA-28009: ", ""},
    };
    for (const Case& k : cases) {
        TConnectParams p = TestParams();
        p.Username = k.user;
        p.Password = k.password;
        p.Server = k.server;
        p.Options["ConnectMode"] = k.mode;
        std::string m = ConnectError(p);
        EXPECT_EQ(m.rfind(k.start, 0), 0u) << k.user << "@" << k.server << ": " << m;
        EXPECT_NE(m.find(k.hint), std::string::npos) << m;
    }
}

TEST(OracleProvider, SysdbaSidAliasAndExpiringPassword) {
    if (RealServer()) GTEST_SKIP() << "needs the test double's accounts";
    TConnectParams p = TestParams();
    {
        // ORA-28002 is a warning: the session is open.
        TOracleUniProvider c;
        p.Username = "expiring";
        p.Password = "expiring";
        c.Connect(p);
        EXPECT_TRUE(c.Connected());
        EXPECT_EQ(c.LogonWarning().rfind("ORA-28002: ", 0), 0u) << c.LogonWarning();
    }
    {
        TOracleUniProvider c;
        p = TestParams();
        p.Username = "sys";
        p.Password = "change_on_install";
        p.Options["ConnectMode"] = "cmSysDBA";
        c.Connect(p);
        EXPECT_EQ(Rows(c, "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') from dual")[0][0], "SYS");
    }
    {
        // FREE is no service but a SID: the connect descriptor is tried next.
        TOracleUniProvider c;
        p = TestParams();
        p.Server = "localhost:1521:FREE";
        c.Connect(p);
        EXPECT_TRUE(c.Connected());
    }
    {
        // An alias of the TNS folder that TNS_ADMIN names, as a user sets it; the entry's
        // default domain ".WORLD" is not typed.
        TempDir tns;
        WriteFile(tns.File("tnsnames.ora"),
                  "# test aliases\nSMTEST.WORLD =\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
                  "    (CONNECT_DATA = (SERVICE_NAME = FREEPDB1)))\n");
        TScopedEnv admin("TNS_ADMIN", tns.Path());
        TOracleUniProvider c;
        p = TestParams();
        p.Server = "SMTEST";
        p.Options["Direct"] = "False";
        c.Connect(p);
        EXPECT_TRUE(c.Connected());
    }
}

TEST(OracleProvider, RegisteredWithTheAccessLayer) {
    ASSERT_TRUE(TUniProviders::IsRegistered("Oracle"));
    TConnectParams p = TestParams();
    TUniConnection conn;
    conn.ProviderName = "Oracle";
    conn.Username = p.Username;
    conn.Password = p.Password;
    conn.Server = p.Server;
    conn.SpecificOptions = p.Options;
    conn.Connect();
    ASSERT_TRUE(conn.Connected());
    TUniQuery q(&conn);
    q.SQL = "select 'PUBLIC' username from dual";
    q.FetchRows = 1;
    q.QueryRecCount = true;
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("USERNAME").AsString(), "PUBLIC");
    EXPECT_EQ(q.RecordCount(), 1);
    q.Close();
    conn.Disconnect();
    EXPECT_THROW(conn.GetServerVersion(), Exception);
}

// The data-dictionary statements the program sends, as it sends them.
TEST(OracleProvider, DictionaryStatementsAnswer) {
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_DICT");
    Exec(c, "CREATE TABLE SM_DICT (ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(20) NOT NULL, N NUMBER, QTY NUMBER(5) DEFAULT 0, "
            "D DATE, C CLOB)");
    Exec(c, "CREATE INDEX SM_DICT_NAME ON SM_DICT (NAME)");
    Exec(c, "CREATE UNIQUE INDEX SM_DICT_U ON SM_DICT (N, QTY)");
    std::string owner = Rows(c, "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual")[0][0];
    ASSERT_FALSE(owner.empty());

    auto schemas = Rows(c, "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1");
    std::vector<std::string> names;
    for (auto& r : schemas) names.push_back(r[0]);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "PUBLIC"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), owner), names.end());

    const std::string where = "WHERE TABLE_NAME='SM_DICT'  and OWNER='" + owner + "'  order by COLUMN_ID";
    auto types = Rows(c, "SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS " + where);
    const std::vector<std::vector<std::string>> expectedTypes = {
        {"ID", "NUMBER"}, {"NAME", "VARCHAR2"}, {"N", "NUMBER"}, {"QTY", "NUMBER"}, {"D", "DATE"}, {"C", "CLOB"}};
    EXPECT_EQ(types, expectedTypes);

    auto cols = Rows(c, "SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT FROM ALL_TAB_COLUMNS " + where);
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols[0], (std::vector<std::string>{"ID", "NUMBER", "0", "9", "0", "N", ""}));
    EXPECT_EQ(cols[1], (std::vector<std::string>{"NAME", "VARCHAR2", "20", "", "", "N", ""}));
    EXPECT_EQ(cols[2], (std::vector<std::string>{"N", "NUMBER", "0", "", "", "Y", ""}));
    EXPECT_EQ(cols[3][3], "5");
    EXPECT_EQ(cols[3][6].substr(0, 1), "0");  // the default's text as written
    EXPECT_EQ(cols[5][1], "CLOB");

    auto indexes = Rows(c, "SELECT c.column_name, i.index_name, i.uniqueness FROM user_ind_columns c, user_indexes i where "
                           "c.index_name=i.index_name and c.table_name=i.table_name and i.TABLE_NAME='SM_DICT'  and "
                           "i.TABLE_OWNER='" + owner + "' ");
    std::map<std::string, std::string> kinds, columns;
    for (auto& r : indexes) {
        kinds[r[1]] = r[2];
        columns[r[1]] += (columns[r[1]].empty() ? "" : ",") + r[0];
    }
    EXPECT_EQ(kinds["SM_DICT_NAME"], "NONUNIQUE");
    EXPECT_EQ(columns["SM_DICT_NAME"], "NAME");
    EXPECT_EQ(kinds["SM_DICT_U"], "UNIQUE");
    EXPECT_EQ(columns["SM_DICT_U"], "N,QTY");
    EXPECT_EQ(kinds.size(), 3u);  // and the primary key's index

    auto pk = Rows(c, "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = "
                      "'P' AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND "
                      "cons.owner = cols.owner AND cons.table_name='SM_DICT' AND cons.owner='" + owner + "' ");
    EXPECT_EQ(pk, (std::vector<std::vector<std::string>>{{"ID"}}));
    Exec(c, "DROP TABLE SM_DICT");
}

// ---- What a real server does and the double now models as well ----------------------

// A fetch that fails in the middle of a batch delivers the rows before the failing one,
// raises the error once, and never offers a row again: a server ends the cursor
// (ORA-01002 on the next fetch), which reads as the end of what can be read.
TEST(OracleProvider, FetchErrorsNeverDeliverARowTwice) {
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_ROWS");
    Exec(c, "CREATE TABLE SM_ROWS (N NUMBER(9), T VARCHAR2(10))");
    for (int i = 1; i <= 7; ++i) Exec(c, "INSERT INTO SM_ROWS VALUES (" + std::to_string(i) + ", '" + (i == 5 ? "x" : std::to_string(i)) + "')");
    for (int batch : {1, 3, 50}) {
        TCursorOptions o;
        o.FetchRows = batch;
        std::vector<std::string> seen;
        std::vector<std::string> errors;
        std::unique_ptr<TProviderCursor> cur;
        try {
            cur = c.Execute("SELECT N, TO_NUMBER(T) FROM SM_ROWS", o);
            for (int i = 0; i < 20; ++i) {
                try {
                    if (!cur->Fetch()) break;
                    seen.emplace_back(cur->Text(0));
                } catch (const EDBFatalReadError& e) {
                    errors.push_back(std::string("fatal ") + e.what());
                    break;
                } catch (const Exception& e) {
                    errors.push_back(e.what());
                    EXPECT_THROW(cur->Text(0), Exception);  // no row is current after a failed fetch
                }
            }
        } catch (const Exception& e) {
            errors.push_back(e.what());  // a server may meet the row while it prefetches
        }
        ASSERT_FALSE(errors.empty()) << batch;
        EXPECT_EQ(errors[0].find("ORA-01722"), errors[0].rfind("ORA-01722")) << errors[0];
        EXPECT_NE(errors[0].find("ORA-01722"), std::string::npos) << errors[0];
        // The rows that came are the first ones, each once.
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], std::to_string(i + 1)) << batch;
        EXPECT_LE(seen.size(), 4u);
        if (!RealServer()) {
            EXPECT_EQ(seen.size(), 4u) << batch;
            ASSERT_EQ(errors.size(), 2u) << batch;
            EXPECT_EQ(errors[1].rfind("fatal ORA-01002: ", 0), 0u) << errors[1];
        }
    }
    EXPECT_TRUE(c.Connected());
    Exec(c, "DROP TABLE SM_ROWS");
}

TEST(OracleProvider, LostConnectionEndsTheCursorAndTheSession) {
    if (RealServer()) GTEST_SKIP() << "the double breaks its connection on request";
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_ROWS");
    Exec(c, "CREATE TABLE SM_ROWS (N NUMBER(9))");
    for (int i = 1; i <= 7; ++i) Exec(c, "INSERT INTO SM_ROWS VALUES (" + std::to_string(i) + ")");
    TCursorOptions o;
    o.FetchRows = 3;
    auto cur = c.Execute("SELECT N, ORA_DOUBLE_LOSE_CONNECTION(N = 5) X FROM SM_ROWS", o);
    std::vector<std::string> seen;
    std::string error;
    for (int i = 0; i < 20; ++i) {
        try {
            if (!cur->Fetch()) break;
            seen.emplace_back(cur->Text(0));
        } catch (const EDBFatalReadError& e) {
            error = e.what();
            break;
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(error.rfind("ORA-03113: ", 0), 0u) << error;
    EXPECT_FALSE(cur->Fetch());  // over, without asking the dead session again
    cur.reset();
    // The session is known to be gone; connecting again gives a working one.
    EXPECT_FALSE(c.Connected());
    EXPECT_THROW(c.Execute("select 1 from dual", o), Exception);
    c.Connect(TestParams());
    EXPECT_TRUE(c.Connected());
    EXPECT_EQ(Rows(c, "SELECT COUNT(*) FROM SM_ROWS")[0][0], "7");
    Exec(c, "DROP TABLE SM_ROWS");
}

// Buffers come from the describe (byte semantics in a single-byte database still need
// up to 4 bytes a character here; logical rowids up to 4000 bytes); what still does not
// fit is cut between characters and reported once, naming the column.
TEST(OracleProvider, TruncationIsCutBetweenCharactersAndReported) {
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_TEXT");
    try {
        Exec(c, "CREATE TABLE SM_TEXT (ID NUMBER(9), B VARCHAR2(10 BYTE), U UROWID, W VARCHAR2(32767 BYTE))");
    } catch (const Exception& e) {
        GTEST_SKIP() << "extended VARCHAR2 needs MAX_STRING_SIZE=EXTENDED: " << e.what();
    }
    if (RealServer()) {
        // A real UROWID holds only rowids, and a single-byte database is needed to overfill W.
        Exec(c, "DROP TABLE SM_TEXT");
        GTEST_SKIP() << "needs the double's single-byte describe";
    }
    std::string longRowid(300, 'A');
    std::string euros;
    for (int i = 0; i < 30000; ++i) euros += "€";
    Exec(c, "INSERT INTO SM_TEXT VALUES (1, 'ñandúñandú', '" + longRowid + "', 'a" + euros + "')");
    TMemoryLogAppender log;
    GlobalLog().AddAppender(&log);
    auto rows = Rows(c, "SELECT B, U, W FROM SM_TEXT");
    GlobalLog().RemoveAppender(&log);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "ñandúñandú");
    EXPECT_EQ(rows[0][1], longRowid);
    // 65,532 bytes are read: "a" and 21,843 whole euro signs, not the first byte of the next.
    std::string cut = "a";
    for (int i = 0; i < 21843; ++i) cut += "€";
    EXPECT_EQ(rows[0][2].size(), cut.size());
    EXPECT_EQ(rows[0][2], cut);
    int warnings = 0;
    for (const std::string& line : log.Lines())
        if (line.find("[warn]") != std::string::npos && line.find("Oracle column \"W\"") != std::string::npos) ++warnings;
    EXPECT_EQ(warnings, 1) << log.GetText();
    Exec(c, "DROP TABLE SM_TEXT");
}

// BOOLEAN (23ai), JSON (21c) and XMLType come as text; object types and BFILE are
// refused with a message that names the column and says what to select instead.
TEST(OracleProvider, BooleanJsonXmlAndTypesThatNeedACast) {
    TOracleUniProvider c;
    c.Connect(TestParams());
    DropIfExists(c, "TABLE", "SM_KINDS");
    try {
        Exec(c, "CREATE TABLE SM_KINDS (ID NUMBER(9), OK BOOLEAN, J JSON, X XMLTYPE)");
    } catch (const Exception& e) {
        GTEST_SKIP() << "BOOLEAN and JSON need Oracle 23ai: " << e.what();
    }
    Exec(c, "INSERT INTO SM_KINDS VALUES (1, TRUE, '{\"a\":1}', '<a>ü</a>')");
    Exec(c, "INSERT INTO SM_KINDS VALUES (2, FALSE, NULL, NULL)");
    TCursorOptions o;
    auto cur = c.Execute("SELECT OK, J, X FROM SM_KINDS ORDER BY ID", o);
    EXPECT_EQ(cur->Fields()[0].DataType, ftBoolean);
    ASSERT_TRUE(cur->Fetch());
    EXPECT_EQ(cur->Text(0), "True");
    EXPECT_EQ(cur->Text(1), "{\"a\":1}");
    EXPECT_NE(std::string(cur->Text(2)).find("<a>ü</a>"), std::string::npos) << cur->Text(2);
    ASSERT_TRUE(cur->Fetch());
    EXPECT_EQ(cur->Text(0), "False");
    EXPECT_TRUE(cur->IsNull(1));
    EXPECT_TRUE(cur->IsNull(2));
    cur.reset();
    Exec(c, "DROP TABLE SM_KINDS");

    if (RealServer()) return;  // object types and BFILEs need set-up a test account lacks
    Exec(c, "CREATE TABLE SM_KINDS (ID NUMBER(9), G SDO_GEOMETRY, F BFILE)");
    Exec(c, "INSERT INTO SM_KINDS (ID) VALUES (1)");
    struct Case { const char* column; const char* says; };
    for (Case k : {Case{"G", "Column \"G\" has the object type MDSYS.SDO_GEOMETRY"}, Case{"F", "TO_BLOB(F)"}}) {
        try {
            Rows(c, std::string("SELECT ID, ") + k.column + " FROM SM_KINDS");
            ADD_FAILURE() << k.column;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + k.column + "\""), std::string::npos) << e.what();
        }
    }
    Exec(c, "DROP TABLE SM_KINDS");
}

// The session's zone is the machine's, named explicitly: local time zone values do not
// depend on how the client guesses it.
TEST(OracleProvider, SessionTimeZoneIsTheMachines) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    TOracleUniProvider c;
    c.Connect(TestParams());
    EXPECT_EQ(Rows(c, "SELECT SESSIONTIMEZONE FROM DUAL")[0][0], "Asia/Kolkata");
    DropIfExists(c, "TABLE", "SM_LTZ");
    Exec(c, "CREATE TABLE SM_LTZ (V TIMESTAMP WITH LOCAL TIME ZONE)");
    Exec(c, "INSERT INTO SM_LTZ VALUES (TO_TIMESTAMP_TZ('2024-06-01 12:00:00 +00:00','YYYY-MM-DD HH24:MI:SS TZH:TZM'))");
    EXPECT_EQ(Rows(c, "SELECT V FROM SM_LTZ")[0][0], "2024-06-01 17:30:00");
    Exec(c, "DROP TABLE SM_LTZ");
    c.Disconnect();
    // A zone given as a rule names no region: the offset stands for it.
    setenv("TZ", "XYZ-3", 1);
    tzset();
    EXPECT_EQ(OracleMachineTimeZone(true), "+03:00");
    c.Connect(TestParams());
    EXPECT_EQ(Rows(c, "SELECT SESSIONTIMEZONE FROM DUAL")[0][0], "+03:00");
    if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
    tzset();
}

// The TNS folder is read by the program at each logon, not by the client once a process,
// so a process that logs on with two folders reaches the alias each of them names.
TEST(OracleProvider, EachLogonUsesItsOwnTnsFolder) {
    if (RealServer()) GTEST_SKIP() << "needs the test double's services";
    TempDir good, bad;
    WriteFile(good.File("tnsnames.ora"),
              "SMTEST, SMOTHER.EXAMPLE.COM =\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
              "    (CONNECT_DATA = (SERVICE_NAME = FREEPDB1)))\n");
    WriteFile(bad.File("tnsnames.ora"),
              "# the same alias for a service the listener does not know\nSMTEST.WORLD = (DESCRIPTION = (ADDRESS = "
              "(PROTOCOL = TCP)(HOST = localhost)(PORT = 1521)) (CONNECT_DATA = (SERVICE_NAME = NOSUCH)))\n");
    EXPECT_EQ(OracleAliasDescriptor(good.Path(), "smother.example.com").rfind("(DESCRIPTION", 0), 0u);
    EXPECT_EQ(OracleAliasDescriptor(good.Path(), "NOSUCHALIAS"), "");
    for (const std::string& folder : {good.Path(), bad.Path(), good.Path()}) {
        TConnectParams p = TestParams();
        p.Server = "SMTEST";
        p.Options["Direct"] = "False";
        TScopedEnv admin("TNS_ADMIN", folder);
        std::string m = ConnectError(p);
        if (folder == good.Path())
            EXPECT_EQ(m, "connected");
        else
            EXPECT_EQ(m.rfind("ORA-12514: ", 0), 0u) << m;
    }
}

// A round trip that takes longer than config.ini's [Oracle] CallTimeout ends with
// ORA-03156 and a session known to be gone, instead of blocking for ever.
TEST(OracleProvider, CallTimeoutEndsAHungCall) {
    if (RealServer()) GTEST_SKIP() << "the double stands for a server that does not answer";
    const std::string config = GetAppDataFolder() + "config.ini";
    WriteFile(config, "[Oracle]\r\nCallTimeout=2\r\n");
    EXPECT_EQ(OracleCallTimeoutSeconds(), 2);
    TOracleUniProvider c;
    c.Connect(TestParams());
    EXPECT_EQ(Rows(c, "SELECT ORA_DOUBLE_SLEEP(5) FROM DUAL")[0][0], "5");
    try {
        Rows(c, "SELECT ORA_DOUBLE_SLEEP(5000) FROM DUAL");
        ADD_FAILURE() << "no timeout";
    } catch (const EDBFatalReadError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("ORA-03156: ", 0), 0u) << e.what();
    }
    EXPECT_FALSE(c.Connected());
    WriteFile(config, "[Oracle]\r\nCallTimeout=0\r\n");
    EXPECT_EQ(OracleCallTimeoutSeconds(), 0);
    std::remove(config.c_str());
    EXPECT_EQ(OracleCallTimeoutSeconds(), 900);
}
