/*
 * Checks the database dictionary that lists schemas, tables and views and reads column, key and
 * index details. The Oracle statement text is checked first without any connection. The same calls
 * then run against a SQLite file, a PostgreSQL server and an Oracle client. Each live test creates
 * its own objects, reads them back through GetDBFieldTypes and GetTableInfo, and runs a generated
 * select and drop. Names holding quotes, backslashes or condition-like text must match only the
 * table that carries that exact name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "db/DBLogon.h"
#include "db/DBLogonTestSupport.h"
#include "db/DBObjectFactory.h"
#include "db/oracle/OracleDBDictionary.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"

using testsupport::TempDir;

namespace {

// Sorts a copy, so table lists can be compared without depending on the order GetTables returns.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// A table name that would change the statement if it were not escaped.
const char* kQuoteTable = "it's \"q\"";

}  // namespace

TEST(DBDictionary, OracleStatements) {
    TUniConnection conn;
    conn.ProviderName = "Oracle";
    TOracleDBDictionary d;
    d.SetConnection(&conn);
    EXPECT_TRUE(d.HasSchemas());
    EXPECT_STREQ(TOracleDBDictionary::SchemasSql(),
                 "select username from sys.all_users  union all  select 'PUBLIC' username from dual  order by 1");
    EXPECT_STREQ(TOracleDBDictionary::CurrentSchemaSql(),
                 "select SYS_CONTEXT('USERENV','CURRENT_SCHEMA') CURRENT_SCHEMA from dual");
    // With an empty schema no OWNER condition is added, and the table name goes into a
    // single-quoted literal.
    EXPECT_EQ(d.FieldTypesSql("", "EMP"),
              "SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME='EMP'  order by COLUMN_ID");
    // The schema " SCOTT " is trimmed. The double-quoted table name is unquoted and its doubled
    // inner quote collapsed, so "Emp""s" becomes Emp"s inside the literal.
    EXPECT_EQ(d.FieldTypesSql(" SCOTT ", "\"Emp\"\"s\""),
              "SELECT COLUMN_NAME,DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME='Emp\"s'  and OWNER='SCOTT'  "
              "order by COLUMN_ID");
    EXPECT_EQ(d.ColumnsSql("SCOTT", "EMP"),
              "SELECT COLUMN_NAME,DATA_TYPE,CHAR_LENGTH,DATA_PRECISION,DATA_SCALE, NULLABLE, DATA_DEFAULT FROM "
              "ALL_TAB_COLUMNS WHERE TABLE_NAME='EMP'  and OWNER='SCOTT'  order by COLUMN_ID");
    EXPECT_EQ(d.IndexesSql("SCOTT", "EMP"),
              "SELECT c.column_name, i.index_name, i.uniqueness FROM user_ind_columns c, user_indexes i where "
              "c.index_name=i.index_name and c.table_name=i.table_name and i.TABLE_NAME='EMP'  and "
              "i.TABLE_OWNER='SCOTT' ");
    EXPECT_EQ(d.PrimaryKeySql("SCOTT", "EMP"),
              "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = "
              "'P' AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND "
              "cons.owner = cols.owner AND cons.table_name='EMP' AND cons.owner='SCOTT' ");
    // Embedded single quotes are doubled: the name stays one literal.
    EXPECT_EQ(d.PrimaryKeySql("", "X' OR '1'='1"),
              "SELECT cols.column_name FROM all_constraints cons, all_cons_columns cols WHERE cons.constraint_type = "
              "'P' AND cons.constraint_name = cols.constraint_name AND cons.table_name = cols.table_name AND "
              "cons.owner = cols.owner AND cons.table_name='X'' OR ''1''=''1' ");
    // Both parts are quoted, so Oracle matches them with their case as given.
    EXPECT_EQ(d.GetQualifiedName("SCOTT", "EMP"), "\"SCOTT\".\"EMP\"");
    // A schema of only blanks counts as none, so only the table is quoted.
    EXPECT_EQ(d.GetSelectAllSql(" ", "EMP"), "select * from \"EMP\"");
    EXPECT_EQ(d.GetDropTableSql("SCOTT", "EMP"), "drop table \"SCOTT\".\"EMP\"");
    // A query using UNPIVOT is reported as not countable; the helper test shows how the keyword is
    // matched.
    EXPECT_FALSE(d.CanCountRecords("select * from t unpivot (a for b in (c))"));
}

TEST(DBDictionary, Sqlite) {
    TempDir dir;
    std::string path = dir.File("dict.db");
    // One table name holds both kinds of quote and another reads like an OR condition. Lookups
    // must treat each only as a literal name.
    MakeSqliteFile(path,
                   "create table T (id integer primary key, name varchar(20) not null default 'n', amount numeric);"
                   "create unique index T_name on T (name, amount);"
                   "create index T_amount on T (amount);"
                   "create table \"it's \"\"q\"\"\" (\"a'b\" text, c blob, primary key (\"a'b\", c));"
                   "create view V as select id from T;"
                   "create table \"x' or '1'='1\" (z int);");
    TDBObjectFactory f("SQLite");
    ASSERT_TRUE(f.GetLogon()->LogonFromParams(TNameValueList::FromLines({"database=" + path})));
    TDBDictionary& d = *f.GetDictionary();
    // SQLite reports no schemas here: the list is empty and the current schema is "".
    EXPECT_FALSE(d.HasSchemas());
    EXPECT_TRUE(d.GetSchemas().empty());
    EXPECT_EQ(d.GetCurrentSchema(), "");
    // Both odd names are listed like T, while the view V appears only through GetViews.
    EXPECT_EQ(Sorted(d.GetTables("")), (std::vector<std::string>{"T", kQuoteTable, "x' or '1'='1"}));
    EXPECT_EQ(d.GetViews(""), (std::vector<std::string>{"V"}));

    auto types = d.GetDBFieldTypes("", "T");
    // GetDBFieldTypes shows the primary-key column as INTEGER and the others as declared, while
    // ColumnTypes below holds id in lower case.
    EXPECT_EQ(types.Lines(), (std::vector<std::string>{"id=INTEGER", "name=varchar(20)", "amount=numeric"}));
    auto info = d.GetTableInfo("", "T");
    EXPECT_EQ(info->Columns, (std::vector<std::string>{"id", "name", "amount"}));
    EXPECT_EQ(info->ColumnTypes.Value("id"), "integer");
    // Flags are text: -1 for set, 0 for not set. Only name was declared not null; id shows 0
    // although it is the primary key.
    EXPECT_EQ(info->NotNull.Lines(), (std::vector<std::string>{"id=0", "name=-1", "amount=0"}));
    EXPECT_EQ(info->PrimaryKey.Lines(), (std::vector<std::string>{"id=-1"}));
    // The single integer primary key counts as auto-increment, unlike the two-column key of the
    // quoted table below.
    EXPECT_EQ(info->AutoIncrement.Lines(), (std::vector<std::string>{"id=-1"}));
    EXPECT_EQ(info->Defaults.Value("name"), "'n'");
    // Index columns are joined by commas in key order, and the kind is either UNIQUE or
    // NON_UNIQUE.
    EXPECT_EQ(info->IndexColumns.Value("T_name"), "name,amount");
    EXPECT_EQ(info->IndexKinds.Value("T_name"), "UNIQUE");
    EXPECT_EQ(info->IndexColumns.Value("T_amount"), "amount");
    EXPECT_EQ(info->IndexKinds.Value("T_amount"), "NON_UNIQUE");

    // Names holding quotes are looked up as they are, also when given in double quotes.
    for (std::string name : {std::string(kQuoteTable), std::string("\"it's \"\"q\"\"\"")}) {
        auto q = d.GetTableInfo("", name);
        EXPECT_EQ(q->Columns, (std::vector<std::string>{"a'b", "c"})) << name;
        EXPECT_EQ(q->PrimaryKey.size(), 2u);
        EXPECT_TRUE(q->AutoIncrement.empty());
        EXPECT_EQ(q->IndexKinds.size(), 1u);  // the key's own index
    }
    // The condition-like name finds only its own one-column table.
    EXPECT_EQ(d.GetDBFieldTypes("", "x' or '1'='1").Lines(), (std::vector<std::string>{"z=INT"}));
    // No table has this name, so the result is empty rather than T's columns.
    EXPECT_TRUE(d.GetDBFieldTypes("", "T' or '1'='1").empty());
    // "main" is SQLite's name for the opened database, so it is accepted as the schema and finds
    // T's three columns.
    EXPECT_EQ(d.GetDBFieldTypes("main", "T").size(), 3u);

    // The generated statements run.
    EXPECT_EQ(d.GetSelectAllSql("", kQuoteTable), "select * from \"it's \"\"q\"\"\"");
    TUniQuery q(f.Connection());
    q.SQL = d.GetSelectAllSql("", kQuoteTable);
    EXPECT_NO_THROW(q.Open());
    q.Close();
    EXPECT_TRUE(f.GetSqlExecutor()->Execute(d.GetDropTableSql("", kQuoteTable)));
    // Three tables less the dropped one leave two, which shows the drop hit the quoted table.
    EXPECT_EQ(d.GetTables("").size(), 2u);
}

TEST(DBDictionary, Postgres) {
    REQUIRE_PG_SERVER();
    TDBObjectFactory f("PostgreSQL");
    ASSERT_TRUE(f.GetLogon()->LogonFromParams(TNameValueList::FromLines(PgParams())));
    auto& x = *f.GetSqlExecutor();
    // Dropping first clears objects left by a run that stopped midway.
    x.Execute("drop schema if exists dblogon_dict cascade");
    // Both a serial column and an identity column are created, to check that both count as
    // auto-increment. The backslash table checks that a backslash in a name stays literal.
    x.Execute(
        "create schema dblogon_dict;"
        "create table dblogon_dict.\"T\" (id serial primary key, code integer generated always as identity,"
        " name varchar(20) not null default 'n', amount numeric(10,2), note text);"
        "create unique index t_name on dblogon_dict.\"T\" (name, amount);"
        "create index t_amount on dblogon_dict.\"T\" (amount);"
        "create table dblogon_dict.\"it's \"\"q\"\"\" (\"a'b\" text primary key);"
        "create table dblogon_dict.\"back\\slash\" (v int);"
        "create view dblogon_dict.v as select id from dblogon_dict.\"T\";");
    TDBDictionary& d = *f.GetDictionary();
    EXPECT_TRUE(d.HasSchemas());
    auto schemas = d.GetSchemas();
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), "public"), schemas.end());
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), "dblogon_dict"), schemas.end());
    // System schemas such as pg_toast are left out of the list.
    EXPECT_EQ(std::find(schemas.begin(), schemas.end(), "pg_toast"), schemas.end());
    EXPECT_TRUE(std::is_sorted(schemas.begin(), schemas.end()));
    EXPECT_EQ(d.GetCurrentSchema(), "public");
    // PostgreSQL keeps the case of quoted names, so T stays upper case, while the unquoted view v
    // was folded to lower case.
    EXPECT_EQ(Sorted(d.GetTables("dblogon_dict")), (std::vector<std::string>{"T", "back\\slash", kQuoteTable}));
    EXPECT_EQ(d.GetViews("dblogon_dict"), (std::vector<std::string>{"v"}));

    // Types come as PostgreSQL names them, so varchar(20) reads as character varying(20).
    EXPECT_EQ(d.GetDBFieldTypes("dblogon_dict", "T").Lines(),
              (std::vector<std::string>{"id=integer", "code=integer", "name=character varying(20)",
                                        "amount=numeric(10,2)", "note=text"}));
    auto info = d.GetTableInfo("dblogon_dict", "T");
    EXPECT_EQ(info->Columns.size(), 5u);
    // The primary key and the identity column report not null as well as the explicit one on name.
    EXPECT_EQ(info->NotNull.Lines(),
              (std::vector<std::string>{"id=-1", "code=-1", "name=-1", "amount=0", "note=0"}));
    EXPECT_EQ(info->PrimaryKey.Lines(), (std::vector<std::string>{"id=-1"}));
    EXPECT_EQ(info->AutoIncrement.Lines(), (std::vector<std::string>{"id=-1", "code=-1"}));
    // The default comes back as PostgreSQL stores it, cast included.
    EXPECT_EQ(info->Defaults.Value("name"), "'n'::character varying");
    EXPECT_EQ(info->IndexColumns.Value("t_name"), "name,amount");
    EXPECT_EQ(info->IndexKinds.Value("t_name"), "UNIQUE");
    EXPECT_EQ(info->IndexKinds.Value("t_amount"), "NON_UNIQUE");
    // The primary key's own index, T_pkey, is listed with the other indexes.
    EXPECT_EQ(info->IndexColumns.Value("T_pkey"), "id");

    // Quotes and backslashes in names stay inside their literal.
    for (std::string name : {std::string(kQuoteTable), std::string("\"it's \"\"q\"\"\"")})
        EXPECT_EQ(d.GetTableInfo("dblogon_dict", name)->PrimaryKey.Lines(), (std::vector<std::string>{"a'b=-1"}));
    // The backslash is matched as an ordinary character of the name.
    EXPECT_EQ(d.GetDBFieldTypes("dblogon_dict", "back\\slash").Lines(), (std::vector<std::string>{"v=integer"}));
    EXPECT_TRUE(d.GetDBFieldTypes("dblogon_dict", "T' or '1'='1").empty());
    // Without a schema the current one is meant.
    EXPECT_TRUE(d.GetDBFieldTypes("", "T").empty());

    TUniQuery q(f.Connection());
    q.SQL = d.GetSelectAllSql("dblogon_dict", kQuoteTable);
    EXPECT_NO_THROW(q.Open());
    q.Close();
    EXPECT_TRUE(x.Execute(d.GetDropTableSql("dblogon_dict", kQuoteTable)));
    EXPECT_EQ(d.GetTables("dblogon_dict").size(), 2u);
    x.Execute("drop schema dblogon_dict cascade");
}

// Against the OCI test double (a SQLite-backed stand-in for the client library), or a real
// server named by SHEETMERE_TEST_ORACLE ("user/password@host:port:service").
TEST(DBDictionary, OracleThroughTheClient) {
    // Without a server named in the environment, fixed logon values are used. ORACLE_HOME then
    // points into the build tree until home is destroyed.
    std::string spec = EnvText("SHEETMERE_TEST_ORACLE");
    std::optional<TScopedEnv> home;
    if (spec.empty()) {
        spec = "scott/tiger@localhost:1521:FREEPDB1";
        home.emplace("ORACLE_HOME", std::string(SHEETMERE_BINARY_DIR) + "/oci-double");
    }
    // Splits at the first '/' and the last '@'. For example, "u/p@h:1:s" gives slash=1 and at=3,
    // so the user is "u", the password is substr(2, 1) = "p", and the database is "h:1:s".
    size_t slash = spec.find('/'), at = spec.rfind('@');
    TDBObjectFactory f("Oracle");
    ASSERT_TRUE(f.GetLogon()->LogonFromParams(TNameValueList::FromLines(
        {"username=" + spec.substr(0, slash), "password=" + spec.substr(slash + 1, at - slash - 1),
         "oracle_database=" + spec.substr(at + 1), "unicode=True"})));
    auto& x = *f.GetSqlExecutor();
    TDBDictionary& d = *f.GetDictionary();
    // The session's current schema is the owner used to qualify every lookup below.
    std::string owner = d.GetCurrentSchema();
    ASSERT_FALSE(owner.empty());
    auto schemas = d.GetSchemas();
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), "PUBLIC"), schemas.end());
    EXPECT_NE(std::find(schemas.begin(), schemas.end(), owner), schemas.end());
    // The table may be missing on a fresh server, so a failed drop is ignored.
    try {
        x.Execute("DROP TABLE SM_LOGON_DICT");
    } catch (const std::exception&) {
    }
    x.Execute("CREATE TABLE SM_LOGON_DICT (ID NUMBER(9) PRIMARY KEY, NAME VARCHAR2(20) NOT NULL, N NUMBER, "
              "D DATE, C CLOB)");
    x.Execute("CREATE UNIQUE INDEX SM_LOGON_DICT_U ON SM_LOGON_DICT (N, D)");
    // Only the bare DATA_TYPE is given, without length or precision, as the ALL_TAB_COLUMNS
    // statement in the first test selects.
    EXPECT_EQ(d.GetDBFieldTypes(owner, "SM_LOGON_DICT").Lines(),
              (std::vector<std::string>{"ID=NUMBER", "NAME=VARCHAR2", "N=NUMBER", "D=DATE", "C=CLOB"}));
    // The double-quoted table name is unquoted before lookup, as in FieldTypesSql.
    auto info = d.GetTableInfo(owner, "\"SM_LOGON_DICT\"");
    // ColumnTypes adds length, precision and scale in lower case. A NUMBER declared without them
    // shows both empty, as "number(,)".
    EXPECT_EQ(info->ColumnTypes.Lines(), (std::vector<std::string>{"ID=number(9,0)", "NAME=varchar2(20)",
                                                                   "N=number(,)", "D=date", "C=clob"}));
    EXPECT_EQ(info->NotNull.Lines(), (std::vector<std::string>{"ID=-1", "NAME=-1", "N=0", "D=0", "C=0"}));
    EXPECT_EQ(info->PrimaryKey.Lines(), (std::vector<std::string>{"ID=-1"}));
    EXPECT_EQ(info->IndexColumns.Value("SM_LOGON_DICT_U"), "N,D");
    EXPECT_EQ(info->IndexKinds.Value("SM_LOGON_DICT_U"), "UNIQUE");
    EXPECT_TRUE(info->AutoIncrement.empty());
    // A quote in the name is one literal, not a way into the statement.
    EXPECT_TRUE(d.GetDBFieldTypes(owner, "SM_LOGON_DICT' OR '1'='1").empty());
    // With no owner, a name holding a quote gives no columns rather than an error.
    EXPECT_TRUE(d.GetTableInfo("", "X'Y")->Columns.empty());
    // The connection is still usable after the failed lookups, before the cleanup drop.
    EXPECT_TRUE(f.GetLogon()->EnsureConnected());
    x.Execute("DROP TABLE SM_LOGON_DICT");
}
