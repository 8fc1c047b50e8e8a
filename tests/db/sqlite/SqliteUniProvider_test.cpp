/*
 * Tests the SQLite provider behind TUniConnection, TUniQuery and TUniMetaData against database
 * files built directly with the sqlite3 library. MakeDatabase writes a fresh file in a temporary
 * folder, and OpenSqlite sets the provider name and path before Connect, the order every
 * connection here follows. Queries and metadata readers take the connection at construction and
 * use it for each Open or Execute. The tests cover how declared column types map to field kinds
 * and text, forward-only reading with a counted total, scripts and affected-row counts, connect
 * and query failures with their messages, table metadata filters, a fetch error that ends a query,
 * and the single-statement guard.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"
#include "db/UniQuery.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// ASSERT_EQ inside a void helper leaves only this helper on failure, so callers keep running; the
// sqlite3 error text is added to the failure message.
void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
}

// A database file made with the plain library, as a user's file would be.
std::string MakeDatabase(const TempDir& dir, const char* sql) {
    // The file name is fixed, so every call with the same folder targets the same test.db.
    std::string path = dir.File("test.db");
    sqlite3* db = nullptr;
    // EXPECT rather than ASSERT lets the helper still close the handle and return the path when
    // opening fails.
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
    return path;
}

void OpenSqlite(TUniConnection& c, const std::string& path) {
    c.ProviderName = "SQLite";
    c.Database = path;
    c.Connect();
}

bool Exists(const std::string& path) {
    struct stat st;
    // stat returns 0 only when the path exists; this lets a test check that a failed connect left
    // no file behind.
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST(SqliteProvider, ValuesAsTextAndFieldKinds) {
    TempDir dir;
    auto path = MakeDatabase(dir,
        "create table v(i INTEGER, r REAL, d DECIMAL(10,2), t TEXT, s VARCHAR(20), c CHAR(5), b BLOB,"
        " dt DATETIME, da DATE, bo BOOLEAN, sm SMALLINT, x);"
        "insert into v values(9223372036854775807, 0.30000000000000004, 12.50, 'héllo', 'a''b', 'ab   ',"
        " x'0AFF', '2024-01-02 03:04:05', '2024-01-02', 1, -3, 1.5);"
        "insert into v values(null, null, null, null, null, null, null, null, null, null, null, null);"
        "insert into v values(-1, 1e20, 'abc', '', '', '', x'', 'x', 'y', 0, 0, 'text');");
    TUniConnection c;
    OpenSqlite(c, path);
    // rfind with position 0 can only match at the start, so this checks that the version text
    // begins with "SQLite 3.".
    EXPECT_EQ(c.GetServerVersion().rfind("SQLite 3.", 0), 0u);
    TUniQuery q(&c);
    // The four expressions have no declared type, so their kinds follow their first row's value: i
    // + 1 on the largest integer becomes a double (9.223372036854776e+18), r * 2 is a float, null
    // gives ftString and x'01' gives ftBlob.
    q.SQL = "select v.*, i + 1 as e1, r * 2 as e2, null as e3, x'01' as e4 from v";
    q.Open();
    ASSERT_TRUE(q.Active());
    EXPECT_TRUE(q.IsQuery());
    struct Col { const char* name; TFieldType kind; const char* row1; const char* row3; };
    const Col cols[] = {
        {"i", ftLargeint, "9223372036854775807", "-1"},
        {"r", ftFloat, "0.30000000000000004", "1e+20"},
        {"d", ftBCD, "12.5", "abc"},
        {"t", ftMemo, "h\xC3\xA9llo", ""},
        {"s", ftString, "a'b", ""},
        {"c", ftFixedChar, "ab   ", ""},
        {"b", ftBlob, "0AFF", ""},
        {"dt", ftDateTime, "2024-01-02 03:04:05", "x"},
        {"da", ftDate, "2024-01-02", "y"},
        {"bo", ftBoolean, "1", "0"},
        {"sm", ftSmallint, "-3", "0"},
        {"x", ftFloat, "1.5", "text"},  // no declared type: the kind of the first value
        {"e1", ftFloat, "9.223372036854776e+18", "0"},  // SQLite overflows into a double
        {"e2", ftFloat, "0.6000000000000001", "2e+20"},
        {"e3", ftString, "", ""},
        {"e4", ftBlob, "01", "01"},
    };
    // There are 16 fields: the 12 table columns plus the 4 expressions.
    ASSERT_EQ(q.FieldCount(), static_cast<int>(std::size(cols)));
    for (size_t i = 0; i < std::size(cols); ++i) {
        EXPECT_EQ(q.Fields(i).FieldName(), cols[i].name);
        EXPECT_EQ(q.Fields(i).DataType(), cols[i].kind) << cols[i].name;
        EXPECT_EQ(q.Fields(i).AsString(), cols[i].row1) << cols[i].name;
    }
    // The name is matched regardless of case; AsBytes returns the raw two bytes, while AsString
    // renders the same blob as hex "0AFF".
    EXPECT_EQ(q.FieldByName("B").AsBytes(), std::string("\x0A\xFF", 2));
    EXPECT_EQ(q.FieldByName("sm").AsInteger(), -3);
    EXPECT_DOUBLE_EQ(q.FieldByName("x").AsFloat(), 1.5);
    // Text that is not a number cannot be read as an integer and raises.
    EXPECT_THROW(q.FieldByName("t").AsInteger(), Exception);
    q.Next();
    // The first 14 fields are the 12 columns plus e1 and e2, all null in row 2, because arithmetic
    // on null yields null; a null reads as empty text.
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(q.Fields(i).IsNull()) << i;
        EXPECT_EQ(q.Fields(i).AsString(), "") << i;
    }
    q.Next();
    // A declared type does not convert stored values: 'abc' in the DECIMAL column and 'x' in the
    // DATETIME column come back as text, and 1e20 is rendered as "1e+20".
    for (size_t i = 0; i < std::size(cols); ++i) EXPECT_EQ(q.Fields(i).AsString(), cols[i].row3) << cols[i].name;
    EXPECT_FALSE(q.Eof());
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Stepping past the last row sets Eof but leaves RecNo on the last row read, 3.
    EXPECT_EQ(q.RecNo(), 3);
    try {
        q.FieldByName("nope");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Field 'nope' not found");
    }

    // Set before reopening, TrimFixedChar strips the trailing blanks of CHAR values: "ab   "
    // becomes "ab".
    q.TrimFixedChar = true;
    q.SQL = "select c from v";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "ab");
}

TEST(SqliteProvider, ForwardOnlyRowsCountAndStatements) {
    TempDir dir;
    auto path = MakeDatabase(dir, "create table t(n integer);"
        "with recursive r(n) as (select 1 union all select n + 1 from r where n < 1000) insert into t select n from r;");
    TUniConnection c;
    OpenSqlite(c, path);
    TUniQuery q(&c);
    q.FetchRows = 7;
    // With QueryRecCount set, RecordCount is known right after Open, before any row is read.
    q.QueryRecCount = true;
    // A trailing line comment and semicolon still make a single statement.
    q.SQL = "select n from t order by n -- trailing comment\n;";
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1000);
    std::int64_t sum = 0, rows = 0;
    for (; !q.Eof(); q.Next()) {
        ++rows;
        EXPECT_EQ(q.RecNo(), rows);
        sum += q.Fields(0).AsInteger();
    }
    EXPECT_EQ(rows, 1000);
    // 1 + 2 + ... + 1000 = 1000 × 1001 / 2 = 500500, so no row was skipped or read twice across
    // fetches.
    EXPECT_EQ(sum, 500500);

    // Empty result: open, no row, count 0.
    q.SQL = "select n from t where n < 0";
    q.Open();
    EXPECT_TRUE(q.Active());
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
    // An empty result is still active, with RecNo 0 and a count of 0.
    EXPECT_EQ(q.RecNo(), 0);

    // Statements that change rows report them; several statements run in order.
    q.SQL = "update t set n = n where n <= 10";
    // Execute on an update leaves no dataset; n runs 1 to 1000, so n <= 10 matches 10 rows.
    q.Execute();
    EXPECT_FALSE(q.IsQuery());
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.RowsAffected(), 10);
    // The three statements run in order, and the last one supplies the rows: two values were
    // inserted, so the count is "2".
    q.SQL = "create table u(a); insert into u values(1),(2); select count(*) from u;";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "2");
    q.SQL = "create table w(a)";
    q.Execute();
    // A create statement reports 0 affected rows.
    EXPECT_EQ(q.RowsAffected(), 0);

    // Closing the connection closes its queries.
    q.SQL = "select n from t";
    q.Open();
    // Disconnecting closes the open query, and the server version can no longer be read.
    c.Disconnect();
    EXPECT_FALSE(q.Active());
    EXPECT_THROW(c.GetServerVersion(), Exception);
}

TEST(SqliteProvider, Failures) {
    TempDir dir;
    std::string missing = dir.File("missing.db");
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = missing;
    // Connecting to a missing file raises with the path in the message and, as checked below, does
    // not create the file.
    try {
        c.Connect();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(Exists(missing));  // never created

    // 4096 bytes of text are not a database file; the message names the file and carries SQLite's
    // "not a database" text.
    testsupport::WriteFile(dir.File("junk.db"), std::string(4096, 'x'));
    c.Database = dir.File("junk.db");
    try {
        c.Connect();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("junk.db"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("not a database"), std::string::npos) << e.what();
    }

    try {
        TUniConnection none;
        none.ProviderName = "NoSuchDB";
        none.Connect();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Provider \"NoSuchDB\" is not registered");
    }

    // The same connection object connects normally after its failed attempts.
    OpenSqlite(c, MakeDatabase(dir, "create table t(a)"));
    TUniQuery q(&c);
    q.SQL = "select * from nothere";
    try {
        q.Open();
        FAIL();
    } catch (const Exception& e) {
        // The message is SQLite's own text for a missing table.
        EXPECT_STREQ(e.what(), "no such table: nothere");
    }
    EXPECT_FALSE(q.Active());
    // A count that cannot be made raises; the rows stay readable.
    q.QueryRecCount = true;
    q.SQL = "pragma table_info(t)";
    q.Open();
    EXPECT_THROW(q.RecordCount(), Exception);
    EXPECT_EQ(q.FieldByName("name").AsString(), "a");
}

TEST(SqliteProvider, MetadataTables) {
    TempDir dir;
    auto path = MakeDatabase(dir, "create table b(a); create table \"A'q\"(a); create view v as select 1;"
                                  "create index ix on b(a);");
    TUniConnection c;
    OpenSqlite(c, path);
    struct Case { const char* type; std::vector<std::string> names; };
    // An empty type lists both tables and views; the index never appears, and the quote in "A'q"
    // comes back unchanged.
    const Case cases[] = {{"TABLE", {"A'q", "b"}}, {"VIEW", {"v"}}, {"", {"A'q", "b", "v"}}};
    for (const auto& k : cases) {
        TUniMetaData md(&c);
        md.MetaDataKind = "Tables";
        md.Restrictions["TABLE_TYPE"] = k.type;
        md.Restrictions["TABLE_SCHEMA"] = "";
        md.Open();
        std::vector<std::string> names;
        for (; !md.Eof(); md.Next()) names.push_back(md.FieldByName("TABLE_NAME"));
        EXPECT_EQ(names, k.names) << k.type;
    }
    TUniMetaData md(&c);
    md.MetaDataKind = "Columns";
    // Only the "Tables" kind is exercised as working; "Columns" raises on Open.
    EXPECT_THROW(md.Open(), Exception);
}

// A statement that fails in the middle of its rows is over: the query ends there and
// never starts again from the first row (SQLite would restart a failed statement).
TEST(SqliteProvider, FetchErrorEndsTheQuery) {
    TempDir dir;
    std::string path = MakeDatabase(dir, "CREATE TABLE t (n INTEGER); INSERT INTO t VALUES (1), (2), (3), (4);");
    TUniConnection c;
    OpenSqlite(c, path);
    TUniQuery q(&c);
    // abs() of the smallest integer fails when row 3 is reached (in the order of the rows).
    q.SQL = "SELECT n, CASE WHEN n = 3 THEN abs(-9223372036854775807 - 1) ELSE n END FROM t";
    q.Open();
    std::vector<std::string> seen;
    // The bound of 10 turns a restart into repeated values in seen rather than an endless loop.
    for (int i = 0; i < 10 && !q.Eof(); ++i) {
        seen.push_back(q.Fields(0).AsString());
        try {
            // Moving from row 2 to row 3 raises EDBFatalReadError with "overflow" in the message;
            // after it Eof is true, so seen holds only "1" and "2".
            q.Next();
        } catch (const EDBFatalReadError& e) {
            EXPECT_NE(std::string(e.what()).find("overflow"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(q.Eof());
}

// A statement the program built runs alone: a second statement in its text is refused, not run.
TEST(SqliteProvider, BuiltStatementRunsAlone) {
    TempDir dir;
    auto path = MakeDatabase(dir, "create table t(n integer); insert into t values (1); create table victim(x);");
    TUniConnection c;
    OpenSqlite(c, path);
    TUniQuery q(&c);
    // With SingleStatement set, text holding several statements is refused before any of them
    // runs.
    q.SingleStatement = true;
    q.SQL = "select n from t; drop table victim; select 1";
    EXPECT_NE(testsupport::ErrorOf([&] { q.Open(); }).find("Only one SQL statement may run here"), std::string::npos);
    // A trailing semicolon, blanks and a comment still count as one statement.
    q.SQL = "select n from t;  -- the end\n";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
    // The count of 1 shows the refused text never dropped victim.
    q.SQL = "select count(*) from sqlite_master where name = 'victim'";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
}
