/*
 * Tests how table and query source options list a database's tables, read column names and sample
 * rows, store chosen column positions and build the reader a conversion uses. The database is an
 * SQLite file made for each test or, when one is configured, a PostgreSQL server. SourceDB puts
 * its object factory into the global SourceDBObjectFactory for as long as it lives. The options
 * objects made afterwards take no connection, yet they list this database's tables, so a test
 * connects before it creates them. ReadAll drains one column of any reader, opening it before the
 * walk and closing it after.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniScript.h"
#include "engine/DBReader.h"
#include "engine/DateFormatParser.h"
#include "session/SessionManager.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/MyIniFile.h"
#include "session/QuerySourceOptions.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {
// Gives "" for an unset variable, so callers can assign or convert the result without a null
// check.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// A source database bundle for the duration of a test, set as the application's.
class SourceDB {
public:
    // The global is set here and cleared in the destructor. In the fixture this member is declared
    // after Dir, so it is destroyed before the folder is removed.
    explicit SourceDB(const std::string& type) : Factory(type) { SourceDBObjectFactory = &Factory; }
    ~SourceDB() { SourceDBObjectFactory = nullptr; }
    TUniConnection& Conn() { return *Factory.Connection(); }
    // The text may hold several statements separated by semicolons; they run as one script on this
    // connection.
    void Exec(const std::string& sql) {
        TUniScript s(&Conn());
        s.SQL = sql;
        s.Execute();
    }
    TDBObjectFactory Factory;
};

class SqliteSource : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME and the recent-store file both point into the test folder, so any user-level file
        // the session code writes lands there and is removed with it.
        setenv("HOME", Dir.Path().c_str(), 1);
        TTaskSession::SetRecentStoreFile(Dir.File("registry.ini"));
        // The database file is made with the plain library, as a user's file would be.
        sqlite3* db = nullptr;
        // sqlite3_open creates the file when it is missing; closing it at once leaves an empty
        // database for the connection below.
        sqlite3_open(Dir.File("s.db").c_str(), &db);
        sqlite3_close(db);
        DB.Conn().Database = Dir.File("s.db");
        DB.Conn().Connect();
        std::string sql = "create table t(a INTEGER, b TEXT, c REAL, d TEXT);";
        // Row i holds a = i, b = "b" + i, c = i + ".5" and a date whose day is i % 9 + 1. Row 10
        // therefore gets day 2 (10 % 9 = 1, plus 1), which is the last sample the first test
        // expects.
        for (int i = 1; i <= 12; ++i)
            sql += "insert into t values(" + std::to_string(i) + ", 'b" + std::to_string(i) + "', " +
                   std::to_string(i) + ".5, '2020-01-0" + std::to_string(i % 9 + 1) + "');";
        // Table u has a single row, and view v exists only to check the ShowViews switch.
        sql += "create table u(x INTEGER, y TEXT); insert into u values(1, 'one');";
        sql += "create view v as select a, b from t;";
        DB.Exec(sql);
    }
    TempDir Dir;
    SourceDB DB{"SQLite"};
    TTablomirSessionObjectFactory Factory;
};

// GotoIndex(1) is called only when there are records, so an empty reader gives an empty vector.
std::vector<std::string> ReadAll(TDataReader* r, int column) {
    std::vector<std::string> values;
    r->Open();
    if (r->RecordCount() > 0) r->GotoIndex(1);
    while (r->HasNext()) {
        values.push_back(r->FilteredValue(column));
        r->Next();
    }
    r->Close();
    return values;
}
}  // namespace

TEST_F(SqliteSource, ListsTablesAndReadsStructureAndSamples) {
    TTableSourceOptions t;
    // Without ShowViews only tables are listed. After the switch is set, FillTableNames must run
    // again before v appears.
    EXPECT_EQ(t.SchemaOptions().TableNames, (std::vector<std::string>{"t", "u"}));
    t.SchemaOptions().ShowViews = true;
    t.SchemaOptions().FillTableNames();
    EXPECT_EQ(t.SchemaOptions().TableNames, (std::vector<std::string>{"t", "u", "v"}));
    t.SetItemName("t");
    t.ReadStructure();
    EXPECT_EQ(t.FieldNames, (std::vector<std::string>{"a", "b", "c", "d"}));
    // The table has twelve rows but only ten come back as samples.
    ASSERT_EQ(t.SampleRows.size(), 10u);
    EXPECT_EQ(t.SampleRows[9], (std::vector<std::string>{"10", "b10", "10.5", "2020-01-02"}));
    // Column 3 (0-based) is d, and every sample in it looks like 2020-01-0N.
    EXPECT_EQ(t.TableStruct()->DateFormatParser()->ProposeColumnFormat(t.SampleRows, 3), "yyyy-mm-dd");

    // Columns at positions 3 and 1: stored 1-based, read back, selected in that order.
    t.Columns = {"3", "1"};
    t.SelectedColumnNames = {"d", "b"};
    std::string file = Dir.File("t.uld");
    t.SaveToFile(file, "Unload");
    // Positions are 0-based in memory ("3", "1") and 1-based in the file, joined by '|' ("4|2").
    // LoadFromFile turns them back into "3", "1".
    EXPECT_EQ(TMyIniFile(file).ReadString("Unload", "Columns"), "4|2");
    TTableSourceOptions back;
    back.LoadFromFile(file, "Unload");
    EXPECT_EQ(back.Columns, (std::vector<std::string>{"3", "1"}));
    back.PrepareConvert();
    auto* reader = static_cast<TDBReader*>(back.DataReader());
    // The SQL names the columns in the chosen order, each in double quotes, and quotes the table
    // name the same way.
    EXPECT_EQ(reader->SQL, "select \"d\",\"b\" from \"t\"");
    EXPECT_EQ(back.DataReader(), back.Reader());  // a table source never wraps its reader
    // All twelve rows are read here, not just the ten samples.
    EXPECT_EQ(ReadAll(reader, 1).size(), 12u);
    EXPECT_EQ(back.TableStruct()->SelectedNames, (std::vector<std::string>{"d", "b"}));
    // The INTEGER column a is typed ftLargeint.
    EXPECT_EQ(back.TableStruct()->FieldTypes.at("a"), ftLargeint);
    std::string described;
    back.Describe(described);
    EXPECT_NE(described.find("Source:DB: "), std::string::npos);

    // A stored position beyond the table's columns is an error naming it and the count;
    // no selection means every column.
    back.Columns = {"7"};
    back.SelectedColumnNames.clear();
    EXPECT_EQ(testsupport::ErrorOf([&] { back.PrepareConvert(); }), "Column position 8 is outside t, which has 4 columns.");
    // With Columns empty, PrepareConvert fills in every position of the table.
    back.Columns.clear();
    back.PrepareConvert();
    EXPECT_EQ(back.Columns.size(), 4u);
    EXPECT_EQ(static_cast<TDBReader*>(back.DataReader())->SQL, "select \"a\",\"b\",\"c\",\"d\" from \"t\"");
}

TEST_F(SqliteSource, QuerySourceUsesColumnSubsetReader) {
    TQuerySourceOptions q;
    // The text ends with CRLF, "order by a" and a semicolon. The reader's SQL checked at the end
    // keeps the CRLF but has lost the semicolon.
    q.Sql() = "select a, b, c from t where a <= 3\r\norder by a;";
    q.PrepareConvert();
    EXPECT_EQ(q.FieldNames, (std::vector<std::string>{"a", "b", "c"}));
    // While Columns is empty, DataReader is the plain reader; once positions are set, it returns a
    // different reader.
    EXPECT_EQ(q.DataReader(), q.Reader());
    q.Columns = {"2", "0"};
    q.SelectedColumnNames = {"c", "a"};
    TDataReader* r = q.DataReader();
    EXPECT_NE(r, q.Reader());
    EXPECT_EQ(TRttiUtil::GetClassName(r), "TPartColumnDataReader");
    // Column 0 of the subset reader is position 2 (c), so rows with a <= 3, ordered by a, give
    // 1.5, 2.5 and 3.5.
    EXPECT_EQ(ReadAll(r, 0), (std::vector<std::string>{"1.5", "2.5", "3.5"}));
    EXPECT_EQ(static_cast<TDBReader*>(q.Reader())->SQL, "select a, b, c from t where a <= 3\r\norder by a");
}

TEST_F(SqliteSource, TableSetExportsEveryColumnOfEachTable) {
    auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType("TableSetToExcelSet"));
    auto* set = static_cast<TNItemSourceSetOptions*>(s->SourceSetOptions());
    static_cast<TSchemaChoiceOptions*>(set->Choice())->ItemsOptions().SelectedItems = {"t", "u"};
    static_cast<TNToNItemMapOptions*>(s->ItemMapOptions())->Items() = {{true, "t", ""}, {true, "u", ""}};
    TSourceOptions* src = set->Source();
    src->Columns = {"1"};
    src->SelectedColumnNames = {"b"};
    // ConfigOne(1) moves to the second selected item, u. The column choice made for t is replaced
    // by u's own columns.
    s->ConfigOne(1);
    EXPECT_EQ(s->CurrentSourceName(), "u");
    src->PrepareConvert();
    EXPECT_EQ(src->SelectedColumnNames, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(ReadAll(src->DataReader(), 1), (std::vector<std::string>{"one"}));
    // No schema is set, so the source text is the database file path.
    EXPECT_EQ(set->GetSourceText(), Dir.File("s.db"));  // no schema: the database

    // Saved and reopened, the set reads the structure of its first table.
    std::string file = Dir.File("set.ula");
    s->SaveToFile(file);
    auto back = Factory.OpenSession(file);
    EXPECT_EQ(back->SourceSetOptions()->Source()->FieldNames, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Opening the saved file does not leave the session marked as modified.
    EXPECT_FALSE(IsModified(back.get()));
}

TEST(PostgresSource, ListsSchemasTablesViewsAndSamples) {
    // In CI a missing server fails the test; elsewhere the test is skipped.
    if (testsupport::PostgresConnInfo().empty()) {
        if (testsupport::InCI()) FAIL() << "PostgreSQL test server is missing";
        GTEST_SKIP() << "no PostgreSQL test server (SHEETMERE_TEST_PG)";
    }
    SourceDB db("PostgreSQL");
    TUniConnection& c = db.Conn();
    c.Server = Env("SHEETMERE_TEST_PG_HOST");
    c.Port = std::atoi(Env("SHEETMERE_TEST_PG_PORT").c_str());
    c.Database = Env("SHEETMERE_TEST_PG_DB");
    c.Username = Env("SHEETMERE_TEST_PG_USER");
    c.Password = Env("SHEETMERE_TEST_PG_PASSWORD");
    c.Connect();
    // The schema is named after the process id so that parallel runs do not clash. It is dropped
    // first in case an earlier process with the same id left it behind.
    std::string schema = "sess" + std::to_string(getpid());
    db.Exec("drop schema if exists " + schema + " cascade; create schema " + schema + ";" + "create table " + schema +
            ".emp(id int, name text, hired date, pay numeric(10,2));" + "insert into " + schema +
            ".emp select g, 'n' || g, date '2020-01-01' + g, g * 1.5 from generate_series(1, 15) g;" +
            "create view " + schema + ".emp_v as select id, name from " + schema + ".emp;");
    // The destructor drops the schema even when an ASSERT ends the test early. Errors are
    // swallowed because a destructor that throws during unwinding terminates the program.
    struct Drop {
        SourceDB& db;
        std::string schema;
        ~Drop() {
            try {
                db.Exec("drop schema " + schema + " cascade");
            } catch (...) {
            }
        }
    } drop{db, schema};

    TTableSourceOptions t;
    t.SetSchema(schema);
    t.SchemaOptions().ShowViews = true;
    t.SchemaOptions().FillTableNames();
    EXPECT_EQ(t.SchemaOptions().TableNames, (std::vector<std::string>{"emp", "emp_v"}));
    t.SetItemName("emp");
    // Only positions are given, with no names: position 3 is pay and position 1 is name, as the
    // SQL checked below shows.
    t.Columns = {"3", "1"};
    t.PrepareConvert();
    EXPECT_EQ(t.FieldNames, (std::vector<std::string>{"id", "name", "hired", "pay"}));
    ASSERT_EQ(t.SampleRows.size(), 10u);
    // hired is 2020-01-01 + g, so g = 1 gives 2020-01-02. generate_series makes 15 rows, of which
    // ten are samples.
    EXPECT_EQ(t.SampleRows[0][2], "2020-01-02");
    auto* r = static_cast<TDBReader*>(t.DataReader());
    EXPECT_EQ(r->SQL, "select \"pay\",\"name\" from \"" + schema + "\".\"emp\"");
    EXPECT_EQ(ReadAll(r, 1).size(), 15u);
    EXPECT_FALSE(t.TableStruct()->DBTypes.empty());

    TQuerySourceOptions q;
    q.Sql() = "select name, pay from " + schema + ".emp order by id;";
    q.ReadStructure();
    EXPECT_EQ(q.FieldNames, (std::vector<std::string>{"name", "pay"}));
    EXPECT_EQ(q.SampleRows.size(), 10u);
    // pay is numeric(10,2), so 1 * 1.5 reads back as "1.50".
    EXPECT_EQ(q.SampleRows[0], (std::vector<std::string>{"n1", "1.50"}));
}
