/*
 * Checks TRowUpdater, which writes edited rows of a query result back to their table. Each change
 * names its row by the old values of all fields and lists the new values by field index. The
 * shared steps run on a SQLite file and, when a test server is found, on PostgreSQL. Rows turns a
 * query into one line of text so that a whole table is compared in one assertion. A batch passed
 * to Apply either writes all of its rows or none of them.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>

#include "base/Exception.h"
#include "db/RowUpdater.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "support/TestSupport.h"

namespace {

// A value is a type tag and its text; Null gives a default value, which stands for SQL NULL in the
// old values.
TParamValue Text(const std::string& t) { return {TParamValue::pvText, t}; }
TParamValue Int(const std::string& t) { return {TParamValue::pvInteger, t}; }
TParamValue Null() { return {}; }

std::vector<TFieldDef> FieldsOf(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SQL = sql;
    q.Open();
    // The updater is built from the select's field list; the computed field more is in that list
    // but comes from no table column.
    return q.Cursor()->Fields();
}

std::string Rows(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SQL = sql;
    q.Open();
    std::string out;
    for (; !q.Eof(); q.Next()) {
        // Fields are joined by commas and each row ends with a semicolon; NULL is printed as
        // <null>.
        for (int i = 0; i < q.FieldCount(); ++i) out += (i ? "," : "") + (q.Fields(i).IsNull() ? "<null>" : q.Fields(i).AsString());
        out += ";";
    }
    return out;
}

// The same steps on every database: a row found by its old values (a NULL among them),
// a hostile value stored as it is, and a failing row that leaves every row unchanged.
void UpdatesRows(TUniConnection& c, const std::string& table) {
    TUniScript s(&c);
    s.SQL = "create table " + table + " (id integer, name varchar(40), qty integer);"
            "insert into " + table + " values (1, 'Anna', null);"
            "insert into " + table + " values (2, 'Bert', 5);"
            "insert into " + table + " values (3, 'Bert', 5);";
    s.Execute();
    const std::string select = "select id, name, qty, qty + 1 as more from " + table + " order by id";
    TRowUpdater updater(c, FieldsOf(c, select));

    // The old values give all four fields in select order, with NULL for qty, and the row must
    // still be found; the changes set name (index 1) and qty (index 2), so more reads 8
    // afterwards.
    TRowChange first{{Int("1"), Text("Anna"), Null(), Null()}, {{1, Text("x'); drop table t; --")}, {2, Int("7")}}};
    updater.Apply({first});
    EXPECT_EQ(Rows(c, select), "1,x'); drop table t; --,7,8;2,Bert,5,6;3,Bert,5,6;");

    // Row 2 is fine, the expression field can not be changed: nothing is written.
    TRowChange second{{Int("2"), Text("Bert"), Int("5"), Int("6")}, {{1, Text("Berta")}}};
    TRowChange expression{{Int("3"), Text("Bert"), Int("5"), Int("6")}, {{3, Int("9")}}};
    // Row 2 alone would succeed, but the change to the computed field at index 3 fails the batch,
    // and row 2 is left as it was.
    EXPECT_EQ(testsupport::ErrorOf([&] { updater.Apply({second, expression}); }),
              "Field 'more' can not be changed: it is not a column of a table");
    // A row that is no longer there: the whole post is rolled back.
    TRowChange gone{{Int("9"), Text("Nobody"), Null(), Null()}, {{1, Text("Z")}}};
    // No row has id 9, so zero records are updated, and the change to row 2 in the same batch is
    // rolled back as well.
    EXPECT_EQ(testsupport::ErrorOf([&] { updater.Apply({second, gone}); }), "Update failed. Found 0 records.");
    EXPECT_EQ(Rows(c, select), "1,x'); drop table t; --,7,8;2,Bert,5,6;3,Bert,5,6;");
    updater.Apply({second});
    EXPECT_EQ(Rows(c, select), "1,x'); drop table t; --,7,8;2,Berta,5,6;3,Bert,5,6;");
}

}  // namespace

TEST(RowUpdater, WritesChangedRowsBackOnSqlite) {
    testsupport::TempDir dir;
    testsupport::MakeSqliteFile(dir.File("u.db"), "select 1;");
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = dir.File("u.db");
    c.Connect();
    UpdatesRows(c, "people");
}

TEST(RowUpdater, WritesChangedRowsBackOnPostgres) {
    const testsupport::TPgServer pg = testsupport::PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    TUniConnection c;
    c.ProviderName = "PostgreSQL";
    c.Server = pg.Host;
    c.Port = std::atoi(pg.Port.c_str());
    c.Database = pg.Db;
    c.Username = pg.User;
    c.Password = pg.Password;
    c.Connect();
    // The process id keeps the table name apart from other runs on the same server; the catch lets
    // the drop below run even when the steps throw.
    std::string table = "upd_people_" + std::to_string(getpid());
    try {
        UpdatesRows(c, table);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    TUniScript drop(&c);
    drop.SQL = "drop table if exists " + table;
    drop.Execute();
}
