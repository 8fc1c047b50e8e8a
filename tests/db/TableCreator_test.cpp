// The table creators: name rules, the checks of "OK" in order, the statements, and tables
// really created on SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include "app/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBTypes.h"
#include "db/TableCreator.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniSqlExecutor.h"
#include "db/DBLogonTestSupport.h"

namespace {
// Looks up the table creator for a database type through RTTI, by the class name that DBClassName
// builds from the type and "TableCreator".
std::unique_ptr<TTableCreator> Creator(const std::string& type) {
    return TRttiUtil::CreateAs<TTableCreator>(DBClassName(type, "TableCreator"));
}

// A table that passes every check once its index names lose their space and dot; its columns carry
// defaults that need rewriting ("it's", "x" on a date, "TRUE" on number(1)), and ID and LINE form
// the key.
TTableDef Orders() {
    TTableDef def;
    def.Name = "ORDERS";
    def.Columns = {{"ID", "number", "", true, true, false},
                   {"LINE", "number", "", false, true, false},
                   {"NOTE", "nvarchar2(255)", "it's", false, false, false},
                   {"CREATED", "date", "x", false, false, false},
                   {"PAID", "number(1)", "TRUE", false, false, false},
                   {"CODE", "varchar2(255)", "", false, false, false}};
    // "BY CODE" and "NOTES.X" become BYCODE_ORDERS and NOTES_X_ORDERS in the statements: the space
    // is dropped, the dot turns into an underscore and the table name is appended.
    def.Indexes = {{"BY CODE", "CODE", "UNIQUE"}, {"BY ID", "ID,NOTE", "NON_UNIQUE"}, {"NOTES.X", "NOTE", "NON_UNIQUE"}};
    return def;
}
}  // namespace

// Oracle: the list holds 16 types, a proposed name is upper-cased, and a schema makes every name
// two quoted parts.
TEST(TableCreator, OracleStatements) {
    auto creator = Creator("Oracle");
    EXPECT_EQ(creator->GetTypeList().size(), 16u);
    EXPECT_EQ(creator->DefaultType(), "nvarchar2(255)");
    EXPECT_EQ(creator->ProposeName("orders"), "ORDERS");
    TTableDef def = Orders();
    def.Schema = "SHOP";
    auto sql = creator->BuildSql(def);
    ASSERT_EQ(sql.size(), 3u);  // the index on a key column is left out
    // Traced defaults: the quote in it's is doubled, "x" on a date column becomes sysdate, "TRUE"
    // on number(1) becomes 1, and the key becomes a pk_ORDERS constraint over ID and LINE; lines
    // are joined by CR LF.
    EXPECT_EQ(sql[0],
              "create table \"SHOP\".\"ORDERS\" (\r\n"
              "\"ID\" number not null ,\r\n"
              "\"LINE\" number not null ,\r\n"
              "\"NOTE\" nvarchar2(255) DEFAULT 'it''s' ,\r\n"
              "\"CREATED\" date DEFAULT sysdate ,\r\n"
              "\"PAID\" number(1) DEFAULT 1 ,\r\n"
              "\"CODE\" varchar2(255) not null ,\r\n"
              "CONSTRAINT pk_ORDERS PRIMARY KEY(\"ID\",\"LINE\")\r\n)");
    EXPECT_EQ(sql[1], "create unique index BYCODE_ORDERS on \"SHOP\".\"ORDERS\" (\"CODE\")");
    EXPECT_EQ(sql[2], "create index NOTES_X_ORDERS on \"SHOP\".\"ORDERS\" (\"NOTE\")");

    // Without a key the trailing comma goes; defaults by type.
    TTableDef plain;
    plain.Name = "T";
    // "now" on a timestamp becomes CURRENT_TIMESTAMP, 12.5 passes bare as a number, and "1 or 1=1"
    // is not a number, so it is quoted as text.
    plain.Columns = {{"A", "timestamp with time zone", "now", false, false, false}, {"B", "number", "12.5"}, {"C", "number", "1 or 1=1"}};
    EXPECT_EQ(creator->BuildSql(plain)[0],
              "create table \"T\" (\r\n\"A\" timestamp with time zone DEFAULT CURRENT_TIMESTAMP ,\r\n"
              "\"B\" number DEFAULT 12.5 ,\r\n\"C\" number DEFAULT '1 or 1=1' \r\n)");
}

TEST(TableCreator, NameRulesAndChecksInOrder) {
    auto creator = Creator("Oracle");
    // For Oracle, 30 characters is the longest name accepted; 31 is refused with the limit in the
    // message.
    EXPECT_EQ(creator->CheckName("Table Name", std::string(31, 'A')), "Table Name length can not > 30.");
    EXPECT_EQ(creator->CheckName("Table Name", std::string(30, 'A')), "");
    // The message lists the forbidden characters that were found: here (, ) and #.
    EXPECT_EQ(creator->CheckName("Field Name", "A(B)#"), "Field Name can not contain char \" ( ) #  \".");
    EXPECT_EQ(creator->CheckName("Index Name", "A B"), "Index Name can not contain char \"    \".");

    // One change to an otherwise valid definition, and where Check must point: the place, a
    // zero-based row (-1 for the name or the empty column list) and the message, whose row numbers
    // are one-based.
    struct TCase {
        std::function<void(TTableDef&)> Change;
        TTableCheck::TPlace Place;
        int Row;
        std::string Message;
    };
    // Each change breaks just one rule, so only the check for that rule can answer. The duplicate
    // cases show that "id" clashes with "ID", and that the message names the earlier row first.
    const TCase cases[] = {
        {[](TTableDef& d) { d.Name = " "; }, TTableCheck::tpTableName, -1, "Please input Table Name"},
        {[](TTableDef& d) { d.Name = "A-B"; }, TTableCheck::tpTableName, -1, "Table Name can not contain char \" -  \"."},
        {[](TTableDef& d) { d.Columns.clear(); }, TTableCheck::tpColumn, -1, "No Field, Please add"},
        {[](TTableDef& d) { d.Columns[1].Name = ""; }, TTableCheck::tpColumn, 1, "Please input Field Name, Row: 2"},
        {[](TTableDef& d) { d.Columns[1].Name = "A.B"; }, TTableCheck::tpColumn, 1,
         "Field Name can not contain char \" .  \". Row: 2"},
        {[](TTableDef& d) { d.Columns[2].Type = ""; }, TTableCheck::tpColumn, 2, "Please select Data Type, Row: 3"},
        {[](TTableDef& d) { d.Columns[2] = {"DOC", "clob", "", false, true}; }, TTableCheck::tpColumn, 2,
         "can not set primary key to data type clob"},
        {[](TTableDef& d) { d.Columns[3].Name = "id"; }, TTableCheck::tpColumn, 3,
         "Duplicate column name \"id\" at row 1 and row 4"},
        {[](TTableDef& d) { d.Indexes[1].Name = ""; }, TTableCheck::tpIndex, 1, "Please input Index Name, Row: 2"},
        {[](TTableDef& d) { d.Indexes[1].Columns = " , "; }, TTableCheck::tpIndex, 1, "Please input Columns, Row: 2"},
        {[](TTableDef& d) { d.Indexes[2].Name = "BY CODE"; }, TTableCheck::tpIndex, 2,
         "Index Name can not contain char \"    \". Row: 3"},
        {[](TTableDef& d) { d.Indexes[2].Name = "BYCODE"; d.Indexes[0].Name = "BYCODE"; }, TTableCheck::tpIndex, 2,
         "Duplicate index name \"BYCODE\" at row 1 and row 3"},
    };
    // The index names are made valid before each change, so the unchanged definition passes and
    // any message comes from the change alone.
    for (const auto& c : cases) {
        TTableDef def = Orders();
        def.Indexes[0].Name = "BYCODE";
        def.Indexes[1].Name = "BYID";
        def.Indexes[2].Name = "NOTES";
        c.Change(def);
        TTableCheck check = creator->Check(def);
        EXPECT_EQ(check.Message, c.Message);
        EXPECT_EQ(check.Place, c.Place) << c.Message;
        EXPECT_EQ(check.Row, c.Row) << c.Message;
        // A clob key is not only reported: the test expects Check to have cleared PrimaryKey on
        // that column of the definition it was given.
        if (c.Message.rfind("can not set primary key", 0) == 0) {
            EXPECT_FALSE(def.Columns[2].PrimaryKey);
        }
    }
}

// The factory logs on to a fresh SQLite file from name=value lines. The creator needs its Executor
// and Dictionary set before Create.
TEST(TableCreator, SqliteTableIsCreatedWithItsKeyAndIndexes) {
    testsupport::TempDir dir;
    std::string file = dir.File("new.db");
    MakeSqliteFile(file, "");
    TDBObjectFactory factory("SQLite");
    ASSERT_TRUE(factory.GetLogon()->LogonFromParams(TNameValueList::FromLines({"sqlite_database=" + file})));
    auto creator = Creator("SQLite");
    creator->Executor = factory.GetSqlExecutor();
    creator->Dictionary = factory.GetDictionary();
    TTableDef def;
    def.Name = "people";
    def.Columns = {{"id", "INTEGER", "", true, true, true}, {"name", "TEXT", "it's", false, false, false},
                   {"born", "DATE", "", false, false, false}, {"score", "REAL", "1.5", false, false, false}};
    def.Indexes = {{"by name", "name", "UNIQUE"}};
    // On SQLite an autoincrement key is declared inline rather than as a constraint. A column with
    // no default gets no DEFAULT clause, and "born" has no space before its comma.
    EXPECT_EQ(creator->BuildSql(def)[0],
              "create table \"people\" (\r\n\"id\" INTEGER PRIMARY KEY AUTOINCREMENT not null ,\r\n"
              "\"name\" TEXT DEFAULT 'it''s'  not null ,\r\n\"born\" DATE,\r\n\"score\" REAL DEFAULT 1.5 \r\n)");
    creator->Create(def);
    TUniQuery q(factory.Connection());
    // Only name is inserted. id comes back as 1 from autoincrement and score as 1.5 from its
    // default.
    q.SQL = "insert into people (name) values ('Ada')";
    q.Execute();
    q.SQL = "select id, name, score from people";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
    EXPECT_EQ(q.Fields(2).AsString(), "1.5");
    q.Close();
    // The dictionary lists the new table. The index "by name" is stored as byname_people.
    EXPECT_EQ(factory.GetDictionary()->GetTables(""), std::vector<std::string>({"people"}));
    q.SQL = "select count(*) from sqlite_master where type = 'index' and name = 'byname_people'";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
    q.Close();
    // The same definition again: the server's message comes back.
    EXPECT_NE(testsupport::ErrorOf([&] { creator->Create(def); }).find("people"), std::string::npos);
}

// The schema is dropped and created again, so a rerun starts from nothing. It is dropped again at
// the end.
TEST(TableCreator, PostgresTableIsCreatedInItsSchema) {
    REQUIRE_PG_SERVER();
    TDBObjectFactory factory("PostgreSQL");
    ASSERT_TRUE(factory.GetLogon()->LogonFromParams(TNameValueList::FromLines(PgParams())));
    factory.GetSqlExecutor()->Execute("drop schema if exists creator_test cascade");
    factory.GetSqlExecutor()->Execute("create schema creator_test");
    auto creator = Creator("PostgreSQL");
    creator->Executor = factory.GetSqlExecutor();
    creator->Dictionary = factory.GetDictionary();
    // PostgreSQL allows 63 characters, where Oracle allowed 30.
    EXPECT_EQ(creator->CheckName("Table Name", std::string(64, 'a')), "Table Name length can not > 63.");
    TTableDef def;
    def.Schema = "creator_test";
    def.Name = "accounts";
    def.Columns = {{"id", "bigint", "", true, true, true}, {"owner", "varchar(255)", "o'neil", false, false, false},
                   {"active", "boolean", "true", false, false, false}, {"opened", "timestamp", "x", false, false, false}};
    def.Indexes = {{"by_owner", "owner,active", "NON_UNIQUE"}};
    // Inserting default values only is enough to check the defaults: id comes back as 1, and owner
    // keeps its quote as o'neil.
    creator->Create(def);
    TUniQuery q(factory.Connection());
    q.SQL = "insert into creator_test.accounts default values";
    q.Execute();
    q.SQL = "select id, owner, active, opened is not null from creator_test.accounts";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
    EXPECT_EQ(q.Fields(1).AsString(), "o'neil");
    q.Close();
    // The two-column index is named from its own name plus the table name: by_owner_accounts.
    q.SQL = "select count(*) from pg_indexes where schemaname = 'creator_test' and indexname = 'by_owner_accounts'";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
    q.Close();
    factory.GetSqlExecutor()->Execute("drop schema creator_test cascade");
}
