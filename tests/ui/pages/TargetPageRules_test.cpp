// The target pages' rules without a window: suggested names, rows-per-sheet limits, the
// sheet list of real workbooks, the column map from a real SQLite source and its checks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DateFormatParser.h"
#include "platform/Folders.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/FileDestOptions.h"
#include "session/GlobalFactories.h"
#include "session/ItemMapOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/SessionManager.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"
#include "ui/pages/PagesTestSupport.h"
#include "ui/pages/TargetPageRules.h"

using namespace testsupport;

using pagetest::TDemoSource;

TEST(TargetPageRules, SuggestedFileNameCleansTheItemAndKeepsTheFolder) {
    // Quotes are dropped, each of / * | and backslash becomes an underscore and the name is
    // lowercased, so HR/EMP*"X"|Y\Z gives hr_emp_x_y_z; the old file's folder is kept and the
    // extension comes from the third argument.
    EXPECT_EQ(SuggestFileName("HR/EMP*\"X\"|Y\\Z", "/data/out/old.xls", "xls"), "/data/out/hr_emp_x_y_z.xls");
    EXPECT_EQ(SuggestFileName("Orders", "/data/out/old.xlsx", "xlsx"), "/data/out/orders.xlsx");
    TempDir home;
    // HOME is saved here and put back by hand at the end of the test.
    const std::string saved = std::getenv("HOME");
    setenv("HOME", home.Path().c_str(), 1);
    // With no old file the folder comes from HOME: its Documents folder if that exists, else HOME
    // itself.
    EXPECT_EQ(SuggestFileName("query", "", "xls"), home.Path() + "/query.xls");  // no Documents folder
    ForceDirectories(home.File("Documents"));
    EXPECT_EQ(SuggestFileName("query", "", "xls"), home.Path() + "/Documents/query.xls");
    setenv("HOME", saved.c_str(), 1);
}

TEST(TargetPageRules, RecordsLimitsOfBothPages) {
    struct TCase {
        const char* File;
        int Typed;
        int Single;
        const char* SingleMessage;
        int Set;
        const char* SetMessage;
    };
    // Each case types one value on both pages for the same file name. Values over the cap become
    // the cap with a message: 65536 for xls, 1048576 for xlsx. Exactly 65536 on .xls passes with
    // no message, and on the set page a.XLS and an empty name keep 70000.
    const TCase cases[] = {
        {"a.xls", 70000, 65536, "xls file sheet max records 65536.", 65536, "xls file sheet max records 65536."},
        // The single-target page tests "not exactly .xlsx or .xlsb"; the set page only exact names.
        {"a.XLS", 70000, 65536, "xls file sheet max records 65536.", 70000, ""},
        {"a.xlsx", 70000, 70000, "", 70000, ""},
        {"a.xlsb", 70000, 70000, "", 70000, ""},
        {"a.xlsx", 2000000, 1048576, "xlsx file sheet max records 1048576.", 1048576, "xlsx file sheet max records 1048576."},
        {"a.xls", 65536, 65536, "", 65536, ""},
        {"", 70000, 65536, "xls file sheet max records 65536.", 70000, ""},
    };
    for (const auto& c : cases) {
        std::string message;
        // The same message string serves every call, so each call must set it, empty when the
        // typed value is kept, or a case expecting no message would see the previous text.
        EXPECT_EQ(LimitSingleRecords(c.File, c.Typed, message), c.Single) << c.File << " " << c.Typed;
        EXPECT_EQ(message, c.SingleMessage) << c.File;
        EXPECT_EQ(LimitSetRecords(c.File, c.Typed, message), c.Set) << c.File << " " << c.Typed;
        EXPECT_EQ(message, c.SetMessage) << c.File;
    }
    // The default compares the extension exactly: a.XLSX gets the xls default 65536.
    EXPECT_EQ(DefaultRecordsFor("a.xlsx"), 1048576);
    EXPECT_EQ(DefaultRecordsFor("a.xlsb"), 1048576);
    EXPECT_EQ(DefaultRecordsFor("a.XLSX"), 65536);
    EXPECT_EQ(DefaultRecordsFor("a.xls"), 65536);
}

TEST(TargetPageRules, SheetListOfRealWorkbooksLeavesOutEmptySheets) {
    TempDir dir;
    // Writes an xlsx with Data, Empty and More (one cell at B3) and an xls with Empty and Data;
    // the script needs openpyxl and xlwt and must exit 0.
    ASSERT_EQ(RunPython("import sys, openpyxl, xlwt\n"
                        "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Data'; ws['A1'] = 'id'; ws['A2'] = 1\n"
                        "wb.create_sheet('Empty'); wb.create_sheet('More')['B3'] = 'x'; wb.save(sys.argv[1])\n"
                        "b = xlwt.Workbook(); b.add_sheet('Empty'); b.add_sheet('Data').write(0, 0, 'id'); b.save(sys.argv[2])\n",
                        {dir.File("a.xlsx"), dir.File("a.xls")}),
              0);
    // Sheets with no cells are left out, the others keep the workbook's order.
    EXPECT_EQ(ReadSheetList(dir.File("a.xlsx")), (std::vector<std::string>{"Data", "More"}));
    EXPECT_EQ(ReadSheetList(dir.File("a.xls")), (std::vector<std::string>{"Data"}));
    // What the page leaves to test a path is no workbook yet.
    ASSERT_EQ(TryCreateFile(dir.File("new.xlsx")), "");
    EXPECT_TRUE(ReadSheetList(dir.File("new.xlsx")).empty());
    WriteFile(dir.File("bad.xlsx"), "not a workbook at all");
    // ErrorOf catches the error text; rfind at position 0 checks that it starts with the fixed
    // prefix, the reader's own text following.
    EXPECT_EQ(ErrorOf([&] { ReadSheetList(dir.File("bad.xlsx")); }).rfind("Can not read file \"" + dir.File("bad.xlsx") + "\" as Excel file: ", 0), 0u);

    // The wanted sheet is kept when listed, else the first sheet is taken; with no sheets the
    // wanted name stays.
    EXPECT_EQ(ChooseSheet({"Data", "More"}, "More"), "More");
    EXPECT_EQ(ChooseSheet({"Data", "More"}, "orders"), "Data");
    EXPECT_EQ(ChooseSheet({}, "orders"), "orders");
}

TEST(TargetPageRules, ColumnMapFromTheDemoDatabaseWithProposals) {
    TDemoSource demo;
    TQuerySourceOptions source;
    // Aliases with a dot and a slash show the target name cleaning, and the literal '31.12.2024'
    // shows a date format proposed from the values.
    source.Sql() = "select id, name, joined as \"when.joined\", card_number, '31.12.2024' as \"a/b\" from customers order by id";
    source.ReadStructure();
    TFileDestOptions dest("Excel", &demo.Sessions);
    // Rows come from the structure read above; the date matcher belongs to the dest options.
    TColumnMapRows rows = FillColumnMap(source, dest.DateFormatMatcher());
    ASSERT_EQ(rows.size(), 5u);
    // Fields: include, source, target, date format, null-if, numeric. Every row starts included
    // with NULL as null-if, and only id and card_number are numeric.
    const TColumnMapRow expected[] = {
        {true, "id", "id", "", "NULL", true},
        {true, "name", "name", "", "NULL", false},
        {true, "when.joined", "when_joined", "yyyy-mm-dd", "NULL", false},
        {true, "card_number", "card_number", "", "NULL", true},
        {true, "a/b", "a_b", "dd.mm.yyyy", "NULL", false},
    };
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
    // An empty name becomes Column_ plus the 1-based position: index 2 gives Column_3; dots,
    // colons, backslashes and slashes each become an underscore.
    EXPECT_EQ(ColumnMapDestName("", 2), "Column_3");
    EXPECT_EQ(ColumnMapDestName("a.b:c\\d/e", 0), "a_b_c_d_e");
}

TEST(TargetPageRules, ColumnMapChecksAndRoundTripThroughTheOptions) {
    TDemoSource demo;
    TQuerySourceOptions source;
    source.Sql() = "select id, name, city, joined from customers";
    source.ReadStructure();
    TFileDestOptions dest("Excel", &demo.Sessions);
    TColumnMapRows rows = FillColumnMap(source, dest.DateFormatMatcher());
    // bad receives the index of the row at fault, -1 when the fault is no row's.
    int bad = 0;
    EXPECT_EQ(ValidateColumnMap(rows, bad), "");

    rows[1].DestColumn = "id";
    // Row 1 repeating row 0 reads field #2 against field #1, and bad names row 1.
    EXPECT_EQ(ValidateColumnMap(rows, bad), "field #2 should not same as field #1 please change it.");
    EXPECT_EQ(bad, 1);
    rows[1].DestColumn = "ID";  // letter case counts
    EXPECT_EQ(ValidateColumnMap(rows, bad), "");
    rows[3].DestColumn = "city";
    EXPECT_EQ(ValidateColumnMap(rows, bad), "field #4 should not same as field #3 please change it.");
    rows[2].Include = false;  // an excluded row takes part in no comparison
    EXPECT_EQ(ValidateColumnMap(rows, bad), "");
    TColumnMapRows none = rows;
    for (auto& r : none) r.Include = false;
    // With no row included the check asks for fields and names no row.
    EXPECT_EQ(ValidateColumnMap(none, bad), "please select table fields.");
    EXPECT_EQ(bad, -1);

    // Row 3, joined now named city, gets a date format, and row 0's null-if is cleared before
    // storing.
    rows[3].DateFormat = "dd.mm.yyyy";
    rows[0].NullIf = "";
    StoreColumnMap(rows, source, dest);
    // Only included rows are stored: city drops out, Columns keeps each source position as text,
    // and the dest lists and maps use the target names.
    EXPECT_EQ(source.SelectedColumnNames, (std::vector<std::string>{"id", "name", "joined"}));
    EXPECT_EQ(source.Columns, (std::vector<std::string>{"0", "1", "3"}));
    EXPECT_EQ(dest.DestColumnNames, (std::vector<std::string>{"id", "ID", "city"}));
    EXPECT_EQ(dest.DateFormats.at("city"), "dd.mm.yyyy");
    // An empty null-if is not stored for id.
    EXPECT_EQ(dest.NullIfs.count("id"), 0u);
    // Of the included columns only id is numeric.
    EXPECT_EQ(dest.NumericColumns, (std::vector<std::string>{"id"}));

    // Back on the page: the excluded column unchecked with no name, the others as stored.
    TColumnMapRows again = ColumnMapFromOptions(source, dest, dest.DateFormatMatcher());
    // Every source column comes back in source order; id shows an empty null-if since none was
    // stored for it.
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[0], (TColumnMapRow{true, "id", "id", "", "", true}));
    EXPECT_EQ(again[1], (TColumnMapRow{true, "name", "ID", "", "NULL", false}));
    EXPECT_EQ(again[2], (TColumnMapRow{false, "city", "", "", "NULL", false}));
    EXPECT_EQ(again[3], (TColumnMapRow{true, "joined", "city", "dd.mm.yyyy", "NULL", false}));

    // "Not A Date" means no date format.
    again[3].DateFormat = kNotADate;
    StoreColumnMap(again, source, dest);
    EXPECT_EQ(dest.DateFormats.count("city"), 0u);
}

TEST(TargetPageRules, ItemMapRowsFromAndToTheOptions) {
    std::vector<TItemMapItem> items = {{true, "orders", ""}, {false, "sales_2024", "x"}};
    // With an empty grid the rows come from the stored items, each shown ticked even when stored
    // unselected.
    TItemMapRows rows = ItemMapFromOptions({}, items, false);
    EXPECT_EQ(rows, (TItemMapRows{{true, "orders"}, {true, "sales_2024"}}));
    TItemMapRows grid = {{true, "customers"}, {true, "orders"}, {true, "sales_2024"}};
    // With a grid the rows keep the grid's order, grid rows missing from the items are unticked;
    // with the third argument true the grid comes back as it is.
    EXPECT_EQ(ItemMapFromOptions(grid, items, false), (TItemMapRows{{false, "customers"}, {true, "orders"}, {true, "sales_2024"}}));
    EXPECT_EQ(ItemMapFromOptions(grid, items, true), grid);

    bool all = false;
    // Only ticked rows are stored, each with an empty third field; all is set true only when every
    // grid row is ticked.
    auto stored = ItemMapToOptions({{true, "customers"}, {false, "orders"}, {true, "sales_2024"}}, all);
    EXPECT_FALSE(all);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1], (TItemMapItem{true, "sales_2024", ""}));
    ItemMapToOptions(grid, all);
    EXPECT_TRUE(all);
}
