/*
 * Runs the database readers that TDBConvertObjectFactory makes against a SQLite file built for
 * each test, holding table t with ten rows and an empty table e. The tests check counts, 1-based
 * positions, value text for blobs and NULLs, the row-range and column-pick wrappers, descriptions
 * and bad-file names, the fetch-size setting, and that a first-rows preview does not read through
 * the threaded cursor an export opens.
 */
#include <gtest/gtest.h>


#include "app/Logger.h"
#include "app/Settings.h"
#include "db/ThreadedReadCursor.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/UniDBReader.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {
// A database of the plain library: table t(n, s, b) with rows n = 1..10, and an empty table.
std::string MakeDatabase(const TempDir& dir) {
    std::string path = dir.File("r.db");
    std::string sql = "create table t(n INTEGER, s TEXT, b BLOB); create table e(x INTEGER);";
    // Only row 1 gets a blob and the rest NULL, so value tests see both cases.
    for (int i = 1; i <= 10; ++i)
        sql += "insert into t values(" + std::to_string(i) + ", 'row " + std::to_string(i) + "', " +
               (i == 1 ? "x'0AFF'" : "null") + ");";
    testsupport::MakeSqliteFile(path, sql);
    return path;
}

class Readers : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME points at the test's folder, so the bad-file paths checked later fall under it.
        setenv("HOME", Dir.Path().c_str(), 1);
        Conn.ProviderName = "SQLite";
        Conn.Database = MakeDatabase(Dir);
        Conn.Connect();
        Factory.SetConnection(&Conn);
    }
    // The source is named as table t, but the rows come from the SQL given.
    std::unique_ptr<TDBReader> TableReader(const std::string& sql) {
        auto r = Factory.NewReader();
        r->SourceKind = "Table";
        r->TableName = "t";
        r->SQL = sql;
        return r;
    }
    TempDir Dir;
    TUniConnection Conn;
    TDBConvertObjectFactory Factory;
};

// Reads column c from the reader's current row to its end; it neither opens nor rewinds, so the
// caller positions the reader first.
std::vector<std::string> Column(TDataReader& r, int c) {
    std::vector<std::string> values;
    while (r.HasNext()) {
        values.push_back(r.FilteredValue(c));
        r.Next();
    }
    return values;
}
}  // namespace

TEST_F(Readers, OpenCountPositionAndValues) {
    auto r = TableReader("select n, s, b from t");
    r->Open();
    EXPECT_EQ(r->RecordCount(), 10);
    EXPECT_EQ(r->FieldCount(), 3);
    EXPECT_EQ(r->FieldName(1), "s");
    EXPECT_EQ(r->CurrentIndex(), 1);
    // The blob in row 1 reads back as the hex digits it was inserted with.
    EXPECT_EQ(r->Value(2), "0AFF");
    r->GotoIndex(4);
    EXPECT_EQ(r->Value(0), "4");
    EXPECT_EQ(r->Value(2), "");  // NULL
    EXPECT_EQ(r->PositionText(), " Row 4");
    r->Close();
    EXPECT_EQ(r->RecordCount(), 0);

    auto e = TableReader("select x from e");
    e->Open();
    EXPECT_EQ(e->RecordCount(), 0);
    EXPECT_FALSE(e->HasNext());
    e->Close();
}

TEST_F(Readers, RowAndColumnWrappers) {
    // Each case is start row, limit, expected count and rows: from row 4 a limit of 5 gives rows 4
    // to 8, a limit of 20 is cut to the 7 rows left, starting at row 10 leaves one row, and a
    // limit of 0 gives none.
    struct Case {
        int start, limit, count;
        std::vector<std::string> rows;
    } cases[] = {{4, 5, 5, {"4", "5", "6", "7", "8"}}, {4, 20, 7, {"4", "5", "6", "7", "8", "9", "10"}},
                 {10, 5, 1, {"10"}}, {1, 0, 0, {}}};
    for (const auto& c : cases) {
        auto r = TableReader("select n, s from t");
        TPartRowDataReader part(r.get(), c.start, c.limit);
        part.Open();
        EXPECT_EQ(part.RecordCount(), c.count);
        if (part.RecordCount() > 0) part.GotoIndex(1);
        EXPECT_EQ(Column(part, 0), c.rows);
        part.Close();
    }
    // A range beyond the last row fails when the rows are counted.
    auto over = TableReader("select n from t");
    // Starting at row 11 means skipping 10 rows of 10, which Open rejects.
    TPartRowDataReader tooFar(over.get(), 11, 5);
    try {
        tooFar.Open();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error: Skip rows (10) >= Total rows (10)");
    }

    // An uncountable source stays uncountable, and the range still skips and limits.
    auto q = Factory.NewReader();
    q->SourceKind = "Query";
    // The trailing comment swallows the ") a" the count query appends, so counting fails, is
    // logged, and the count stays -1.
    q->SQL = "select n from t -- pivot";
    ClearDebugLog();
    q->Open();
    EXPECT_EQ(q->RecordCount(), -1);
    EXPECT_NE(GetDebugLogText().find("count query error: select count(1) from (select n from t -- pivot) a"),
              std::string::npos);
    TPartRowDataReader unknown(q.get(), 3, 2);
    EXPECT_EQ(unknown.RecordCount(), -1);
    EXPECT_TRUE(unknown.IsRecordCountUnknown());
    // Start 3 and limit 2 still yield rows 3 and 4 while the count stays unknown.
    EXPECT_EQ(Column(unknown, 0), (std::vector<std::string>{"3", "4"}));
    q->Close();

    auto r = TableReader("select n, s, b from t");
    r->Open();
    // Picks source column 2, then an index of -1 that reads as empty, then column 0.
    TPartColumnDataReader cols(r.get(), {"2", "-1", "0"});
    EXPECT_EQ(cols.FieldCount(), 3);
    EXPECT_EQ(cols.FieldName(0), "b");
    EXPECT_EQ(cols.Value(0), "0AFF");
    EXPECT_EQ(cols.Value(1), "");
    EXPECT_EQ(cols.Value(2), "1");
    r->Close();
}

TEST_F(Readers, DescriptionsBadFileAndReadBuffer) {
    auto t = TableReader("select n from t");
    EXPECT_EQ(t->Description(), "From Table: t");
    t->SchemaName = "main";
    EXPECT_EQ(t->Description(), "From Table: main.t");
    t->TableName = "../HR/EMP";
    std::string bad = t->BadFileName();
    // The table name is lowercased and its slashes become underscores before _bad.csv is added.
    EXPECT_EQ(bad, Dir.Path() + "/Documents/Sheetmere/.._hr_emp_bad.csv");
    auto q = Factory.NewReader();
    q->SourceKind = "Query";
    q->SQL = std::string(40, 'a') + std::string(240, 'b') + std::string(20, 'c');
    // A 300-character query is shown as its first 40 and last 20 characters around a marker.
    EXPECT_EQ(q->Description(), "From Query: " + std::string(40, 'a') + "   ......   " + std::string(20, 'c'));
    EXPECT_EQ(q->BadFileName(), Dir.Path() + "/Documents/Sheetmere/_bad.csv");

    // Settings of 0, 70000 and -5 all fall back to 50 rows; 500 is kept, and the shared setting
    // goes back to 50 afterwards.
    for (int setting : {0, 70000, -5}) {
        ReadBufferRows = setting;
        EXPECT_EQ(Factory.NewReader()->GetFetchRows(), 50) << setting;
    }
    ReadBufferRows = 500;
    EXPECT_EQ(Factory.NewReader()->GetFetchRows(), 500);
    ReadBufferRows = 50;

    // The first-rows preview of a table; an export's reading is done on a thread of its
    // own, a preview's never, even on a reader that exported before.
    auto first = TableReader("select n, s from t");
    auto* uni = dynamic_cast<TUniDBReader*>(first.get());
    ASSERT_NE(uni, nullptr);
    first->Open();
    EXPECT_NE(dynamic_cast<TThreadedReadCursor*>(uni->Query()->Cursor()), nullptr);
    first->OpenFirst(3);
    // OpenFirst replaces the threaded cursor that Open installed.
    EXPECT_EQ(dynamic_cast<TThreadedReadCursor*>(uni->Query()->Cursor()), nullptr);
    EXPECT_EQ(first->FieldCount(), 2);
    EXPECT_LE(first->RecordCount(), 10);
    first->Close();
}
