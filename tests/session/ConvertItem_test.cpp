/*
 * Tests TConvertItem against a temporary SQLite file with a ten-row table and an eleven-row table.
 * The item is wired to table-source, row-selection and misc options, and to a destination whose
 * writer takes a fixed column list. SetUp builds and connects the database and publishes it
 * through the global SourceDBObjectFactory, which TearDown clears. Each test calls Prepare, then
 * opens DataReader, then calls DoAfterDataReaderOpen. That order is where the skip-rows check (on
 * Open) and the column-count check (after Open) fire.
 */
#include <gtest/gtest.h>


#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/DestOptions.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {
// A destination whose writer takes a fixed list of columns.
class TColumnsDest : public TDestOptions {
public:
    // Field names handed to every writer this destination builds; SetUp sets {"n", "s"}, matching
    // the two columns of both tables.
    std::vector<std::string> Columns;
    void SaveToFile(const std::string&, const std::string&) override {}
    void LoadFromFile(const std::string&, const std::string&) override {}
    // Builds a fresh TFileWriter on each call, so a change to Columns only reaches the item at its
    // next Prepare, which is why the second test prepares again after restoring two columns.
    void PrepareDataWriter() override {
        auto w = std::make_unique<TFileWriter>();
        w->SetFieldNames(Columns);
        SetDataWriter(std::move(w));
    }
    void RefreshAfterNTo1First(const std::vector<std::string>&) override {}
    std::string Description() override { return "columns"; }
    std::string TargetName() override { return "columns"; }
};

class ConvertItem : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME points into the temp dir, so anything the code writes under the home directory
        // stays inside this test.
        setenv("HOME", Dir.Path().c_str(), 1);
        std::string sql = "create table ten(n INTEGER, s TEXT); create table eleven(n INTEGER, s TEXT);";
        // Rows 1 to 10 go into both tables and row 11 only into eleven, giving 10 and 11 rows; for
        // i = 11 the row text is "(11, 's11');" and only the eleven insert is added.
        for (int i = 1; i <= 11; ++i) {
            std::string row = "(" + std::to_string(i) + ", 's" + std::to_string(i) + "');";
            if (i <= 10) sql += "insert into ten values" + row;
            sql += "insert into eleven values" + row;
        }
        testsupport::MakeSqliteFile(Dir.File("i.db"), sql);
        DB.Connection()->Database = Dir.File("i.db");
        DB.Connection()->Connect();
        // The source reaches the database only through this global; TearDown sets it back to
        // nullptr because DB is destroyed with the fixture.
        SourceDBObjectFactory = &DB;
        Item.SourceOptions = &Source;
        Item.DestOptions = &Dest;
        Item.RowsSelectOptions = &Rows;
        Item.MiscOptions = &Misc;
        Dest.Columns = {"n", "s"};
    }
    void TearDown() override { SourceDBObjectFactory = nullptr; }
    TempDir Dir;
    TDBObjectFactory DB{"SQLite"};
    TTableSourceOptions Source;
    TColumnsDest Dest;
    TConvertRowsSelectOptions Rows;
    TConvertMiscOptions Misc;
    TConvertItem Item;
};
}  // namespace

// Skipping 10 rows of ten leaves nothing, so Open throws; on eleven rows the same range leaves
// exactly row 11, although LoadRows asks for 5.
TEST_F(ConvertItem, RowRangeSkipsAndFailsWhenItStartsBeyondTheRows) {
    Rows.LoadRowsType = "PART";  // any case
    Rows.SkipRows = 10;
    Rows.LoadRows = 5;
    Source.SetItemName("ten");
    Item.Prepare();
    try {
        Item.DataReader()->Open();
        ADD_FAILURE() << "no skip-rows error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Error: Skip rows (10) >= Total rows (10)");
    }

    Source.SetItemName("eleven");
    Item.Prepare();
    TDataReader* r = Item.DataReader();
    r->Open();
    Item.DoAfterDataReaderOpen();
    // 11 rows minus 10 skipped gives one record; RecordCount reflects the range, not the table
    // size.
    ASSERT_EQ(r->RecordCount(), 1);
    // Reads from index 1, the first record left after the skip; FilteredValue(1) is the s column,
    // so the only value is "s11".
    r->GotoIndex(1);
    std::vector<std::string> rows;
    for (; r->HasNext(); r->Next()) rows.push_back(r->FilteredValue(1));
    EXPECT_EQ(rows, (std::vector<std::string>{"s11"}));
    r->Close();
    // Misc was never changed, and the item reports 50 as its error limit.
    EXPECT_EQ(Item.MaxErrors(), 50);
}

// The reader has two columns and the writer one; the mismatch is only detected in
// DoAfterDataReaderOpen, not in Open.
TEST_F(ConvertItem, WriterWithFewerColumnsThanTheReaderFails) {
    Source.SetItemName("ten");
    Dest.Columns = {"n"};
    Item.Prepare();
    Item.DataReader()->Open();
    try {
        Item.DoAfterDataReaderOpen();
        ADD_FAILURE() << "no column-count error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "ReadColumnCount: 2 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: 2, "
                  "SourceOptions.OriginColumnCount: 2. ");
    }
    // The reader is closed before preparing again; with two writer columns the same sequence
    // passes without an exception.
    Item.DataReader()->Close();
    Dest.Columns = {"n", "s"};
    Item.Prepare();
    Item.DataReader()->Open();
    EXPECT_NO_THROW(Item.DoAfterDataReaderOpen());
    Item.DataReader()->Close();
}
