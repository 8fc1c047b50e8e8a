// The source pages driven through their controls against the demo SQLite database and the
// test PostgreSQL server: the table page, the query page with "Show Data", the table-set
// page with its ticks, their checks and messages, and the data grid's rules.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "session/ConvertSession.h"
#include "session/QuerySourceOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/SourceControllers.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/WizardTestSupport.h"

using namespace uitest;
using namespace testsupport;

namespace {

// One source page with its part and controller on a fresh session of a convert type.
struct TSourcePage {
    // The page is "Source" for a one-to-one convert type and "SourceSet" otherwise; the package is
    // bound to the page before the controller gets it, and the controller edits the session's
    // source set options.
    TSourcePage(TWizardDb& db, const char* convertType) : Factory(db.Sessions) {
        Session = db.Sessions.NewSession(TConvertTypeOptions::FromConvertType(convertType));
        TConvertTypeOptions& t = *Session->ConvertTypeOptions();
        Page = Factory.NewWizardDlg(t.SourceType, t.Is1To1() ? "Source" : "SourceSet");
        Package = Factory.NewSourceAreaUIPackage(t);
        Package->Bind(Page.get());
        Controller = Factory.NewSourceSetController(t);
        Controller->SetModel(Session->SourceSetOptions());
        Controller->SetUIPackage(Package.get());
        // OnChange calls are counted so the tests can tell which actions count as a change; the
        // lambda holds this, so the struct is used only where it is built.
        Controller->OnChange = [this](QObject*) { ++Changes; };
        // The page is shown because isVisible() is false for every control of a window that is not
        // shown, which would make the hidden-schema checks pass for any page.
        Page->show();
    }
    template <class T>
    T* Control(const char* name) {
        return FindControl<T>(Page.get(), name);
    }
    // The members are destroyed in reverse order, so the controller goes first, before the
    // package, page and session it points into.
    TSessionWindowFactory Factory;
    std::unique_ptr<TConvertSession> Session;
    std::unique_ptr<TWizardDlg> Page;
    std::unique_ptr<TPartUIPackage> Package;
    std::unique_ptr<TSourceSetController> Controller;
    int Changes = 0;
};

// Returns the combo box's item texts in list order.
QStringList Texts(QComboBox* list) {
    QStringList t;
    for (int i = 0; i < list->count(); ++i) t << list->itemText(i);
    return t;
}

// Returns the grid's column header texts, with an empty string for a column that has no header
// item.
QStringList Headers(QTableWidget* grid) {
    QStringList t;
    for (int c = 0; c < grid->columnCount(); ++c)
        t << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text() : QString());
    return t;
}

}  // namespace

TEST(SourcePages, TablePageListsTablesShowsRowsAndStoresTheChoice) {
    TempDir dir;
    // The demo SQLite database is built in the temporary folder.
    TWizardDb db(DemoDatabase(dir));
    TSourcePage p(db, "TableToExcel");
    // SQLite has no schemas: the schema row is hidden.
    EXPECT_FALSE(p.Control<QComboBox>("cbbSourceSchema")->isVisible());
    EXPECT_FALSE(p.Control<QLabel>("lblSourceSchema")->isVisible());
    auto* tables = p.Control<QComboBox>("cbbSourceTable");
    EXPECT_TRUE(Texts(tables).contains("orders"));
    EXPECT_FALSE(Texts(tables).contains("big_orders"));  // a view
    // Ticking "Show Views" reloads the table list, and that counts as one change.
    p.Control<QCheckBox>("chkShowViews")->setChecked(true);
    EXPECT_TRUE(Texts(tables).contains("big_orders"));
    EXPECT_EQ(p.Changes, 1);

    // Choosing a table is the second change, and it stores the name in SourceTable, ItemName and
    // ItemCaption alike.
    tables->setCurrentIndex(tables->findText("orders"));
    EXPECT_EQ(p.Changes, 2);
    auto* source = dynamic_cast<TTableSourceOptions*>(p.Session->SourceSetOptions()->Source());
    EXPECT_EQ(source->TableOptions().SourceTable, "orders");
    EXPECT_EQ(source->ItemName, "orders");
    EXPECT_EQ(source->ItemCaption, "orders");
    EXPECT_TRUE(source->SchemaOptions().ShowViews);
    auto* grid = p.Control<QTableWidget>("grdData");
    EXPECT_EQ(Headers(grid).first(), "id");
    // The preview shows all six rows; the row headers are numbered from 1, so row index 5 is
    // labelled "6".
    EXPECT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->verticalHeaderItem(5)->text(), "6");
    EXPECT_EQ(grid->item(0, 0)->text(), "1001");
}

TEST(SourcePages, TablePageChecksAndLoadMessages) {
    TempDir dir;
    TWizardDb db(DemoDatabase(dir));
    TSourcePage p(db, "TableToExcel");
    Messages().Clear();
    // On a fresh session no table is chosen, so validation fails, shows its message and moves the
    // focus to the table list.
    EXPECT_FALSE(p.Controller->ValidateAll());
    EXPECT_EQ(Messages().Last(), "choice or input table name");
    EXPECT_EQ(p.Page->focusWidget(), p.Control<QComboBox>("cbbSourceTable"));

    auto* source = dynamic_cast<TTableSourceOptions*>(p.Session->SourceSetOptions()->Source());
    // A stored name that no table has is reported when the page loads it.
    source->SetItemName("gone");
    Messages().Clear();
    p.Controller->LoadAll();
    EXPECT_EQ(Messages().Last(), "Source DB Table: \"gone\" not exists.");
    EXPECT_EQ(p.Changes, 0);  // loading is not a change

    // An existing name is selected in the list on load and then passes validation with no message.
    source->SetItemName("customers");
    p.Controller->LoadAll();
    EXPECT_EQ(p.Control<QComboBox>("cbbSourceTable")->currentText(), "customers");
    Messages().Clear();
    EXPECT_TRUE(p.Controller->ValidateAll());
    EXPECT_TRUE(Messages().Texts.empty());
}

TEST(SourcePages, QueryPageShowsDataAndKeepsLineBreaksAsTheFileDoes) {
    TempDir dir;
    TWizardDb db(DemoDatabase(dir));
    TSourcePage p(db, "QueryToExcel");
    Messages().Clear();
    // "Show Data" with no SQL shows a message, moves the focus to the editor and makes no change.
    QTest::mouseClick(p.Control<QPushButton>("btnGetFields"), Qt::LeftButton);
    EXPECT_EQ(Messages().Last(), "Please input query.");
    EXPECT_EQ(p.Page->focusWidget(), p.Control<QPlainTextEdit>("edtSql"));
    EXPECT_EQ(p.Changes, 0);

    // A query of only spaces and line breaks counts as no query.
    p.Control<QPlainTextEdit>("edtSql")->setPlainText("   \n ");
    Messages().Clear();
    EXPECT_FALSE(p.Controller->ValidateAll());
    EXPECT_EQ(Messages().Last(), "Please input query.");

    p.Control<QPlainTextEdit>("edtSql")->setPlainText("select c.name, o.id\nfrom customers c, orders o");
    auto* source = dynamic_cast<TQuerySourceOptions*>(p.Session->SourceSetOptions()->Source());
    // The edited text is stored at once, with each line break stored as \r\n.
    EXPECT_EQ(source->Sql(), "select c.name, o.id\r\nfrom customers c, orders o");
    EXPECT_EQ(p.Changes, 0);  // typing does not run the query
    // Only running the query counts as a change.
    QTest::mouseClick(p.Control<QPushButton>("btnGetFields"), Qt::LeftButton);
    EXPECT_EQ(p.Changes, 1);
    auto* grid = p.Control<QTableWidget>("grdData");
    EXPECT_EQ(Headers(grid), QStringList({"name", "id"}));
    EXPECT_EQ(grid->rowCount(), 10);  // the first ten of thirty rows
    EXPECT_FALSE(grid->item(0, 0)->text().isEmpty());

    // A query the database refuses shows the database's message and an empty grid.
    p.Control<QPlainTextEdit>("edtSql")->setPlainText("select nothing from nowhere");
    Messages().Clear();
    QTest::mouseClick(p.Control<QPushButton>("btnGetFields"), Qt::LeftButton);
    // The database's message names the column it could not find.
    EXPECT_NE(Messages().Last().indexOf("nothing"), -1) << Messages().Last().toStdString();
    // After the failure the grid holds one row with no items, the shape FillDataGrid gives for no
    // rows.
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0), nullptr);

    // Sql() is assigned in place, and loading turns the stored \r\n back into \n in the editor.
    source->Sql() = "select 1 as a,\r\n 2 as b";
    p.Controller->LoadAll();
    EXPECT_EQ(p.Control<QPlainTextEdit>("edtSql")->toPlainText(), "select 1 as a,\n 2 as b");
}

TEST(SourcePages, TableSetPageTicksSelectsAndChecks) {
    TempDir dir;
    TWizardDb db(DemoDatabase(dir));
    TSourcePage p(db, "TableSetToExcelSet");
    auto* grid = p.Control<QTableWidget>("grdTableList");
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(p.Session->SourceSetOptions());
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(set->Choice());
    // The set controller's choice controller is the one that knows which names are ticked.
    auto* controller = static_cast<TSchemaChoiceController*>(p.Controller->ChoiceController());
    // The demo database needs at least five tables for the checks below.
    ASSERT_GE(grid->rowCount(), 5);
    EXPECT_EQ(controller->TickedNames().size(), grid->rowCount());  // every name ticked at first
    // "Select None" clears the ticks and the stored selection at once.
    QTest::mouseClick(p.Control<QPushButton>("btnSelectNone"), Qt::LeftButton);
    EXPECT_TRUE(controller->TickedNames().isEmpty());
    EXPECT_TRUE(choice->ItemsOptions().SelectedItems.empty());
    Messages().Clear();
    // A set with nothing selected fails validation.
    EXPECT_FALSE(p.Controller->ValidateAll());
    EXPECT_EQ(Messages().Last(), "Please select items.");
    QTest::mouseClick(p.Control<QPushButton>("btnSelectAll"), Qt::LeftButton);
    EXPECT_EQ(controller->TickedNames().size(), grid->rowCount());

    // Loading ticks exactly the stored names (as written); saving keeps the stored order
    // (it is the order of the sheets written) and adds names ticked later in grid order.
    choice->ItemsOptions().SelectedItems = {"sales_2024", "customers", "ORDERS"};
    p.Controller->LoadAll();
    // "ORDERS" matches no row because names are compared exactly, and the ticked names come back
    // in grid order: customers before sales_2024.
    EXPECT_EQ(controller->TickedNames(), QStringList({"customers", "sales_2024"}));
    p.Controller->SaveAll();
    // Saving drops the name that matched nothing and keeps the stored order of the other two.
    EXPECT_EQ(choice->ItemsOptions().SelectedItems, (std::vector<std::string>{"sales_2024", "customers"}));
    // orders and products are ticked by hand, so the next save appends them after the stored
    // names, in grid order.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->text() == "orders" || grid->item(r, 1)->text() == "products") grid->item(r, 0)->setCheckState(Qt::Checked);
    p.Controller->SaveAll();
    EXPECT_EQ(choice->ItemsOptions().SelectedItems,
              (std::vector<std::string>{"sales_2024", "customers", "orders", "products"}));

    // Ticking by hand is a change; the views appear with "Show Views", all ticked again.
    int before = p.Changes;
    grid->item(0, 0)->setCheckState(Qt::Unchecked);
    EXPECT_GT(p.Changes, before);
    // A click anywhere in the Include cell toggles it, not only one on the tiny box.
    p.Page->show();
    ProcessEvents(2);
    QRect cell = grid->visualRect(grid->model()->index(0, 0));
    // The click point is 2 pixels inside the cell's right edge, away from the box.
    QPoint right(cell.right() - 2, cell.center().y());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, right);
    // Row 0 was unticked just above, so the first click ticks it and the second unticks it again.
    EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Checked);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, right);
    EXPECT_EQ(grid->item(0, 0)->checkState(), Qt::Unchecked);
    // "Show Views" is stored in the options and reloads the list with the views, every row ticked.
    p.Control<QCheckBox>("chkShowViews")->setChecked(true);
    EXPECT_TRUE(choice->SchemaOptions().ShowViews);
    QStringList names;
    for (int r = 0; r < grid->rowCount(); ++r) names << grid->item(r, 1)->text();
    EXPECT_TRUE(names.contains("big_orders"));
    EXPECT_EQ(controller->TickedNames().size(), grid->rowCount());
}

TEST(SourcePages, PostgresPagesOfferSchemas) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    // The schema is dropped if it exists and then recreated, with a single table in it.
    PsqlRun(pg, "drop schema if exists wiz_src cascade; create schema wiz_src;"
                "create table wiz_src.parts (id integer, label text); insert into wiz_src.parts values (1, 'bolt');");
    TWizardDb db(pg);
    TSourcePage p(db, "TableToExcel");
    auto* schemas = p.Control<QComboBox>("cbbSourceSchema");
    EXPECT_TRUE(schemas->isVisible());
    EXPECT_TRUE(Texts(schemas).contains("wiz_src"));
    // The default schema on PostgreSQL is public.
    EXPECT_EQ(schemas->currentText(), "public");
    // Choosing wiz_src reloads the table list, which then holds only that schema's one table.
    schemas->setCurrentIndex(schemas->findText("wiz_src"));
    auto* tables = p.Control<QComboBox>("cbbSourceTable");
    EXPECT_EQ(Texts(tables), QStringList({"parts"}));
    tables->setCurrentIndex(0);
    auto* source = dynamic_cast<TTableSourceOptions*>(p.Session->SourceSetOptions()->Source());
    EXPECT_EQ(source->SchemaOptions().SourceSchema, "wiz_src");
    EXPECT_EQ(Headers(p.Control<QTableWidget>("grdData")), QStringList({"id", "label"}));

    // A schema that does not exist is reported first on load, so front() is checked, and
    // validation then asks for a schema.
    source->SetSchema("no_such_schema");
    Messages().Clear();
    p.Controller->LoadAll();
    EXPECT_EQ(Messages().Texts.front(), "Source DB Schema: \"no_such_schema\" not exists.");
    Messages().Clear();
    EXPECT_FALSE(p.Controller->ValidateAll());
    EXPECT_EQ(Messages().Last(), "choice or input schema name");
}

TEST(SourcePages, DataGridRows) {
    QTableWidget grid;
    // With no columns and no rows the grid still gets one column and one empty data row, labelled
    // 1.
    FillDataGrid(&grid, {}, {});
    EXPECT_EQ(grid.columnCount(), 1);
    EXPECT_EQ(grid.rowCount(), 1);  // one empty data row
    EXPECT_EQ(grid.verticalHeaderItem(0)->text(), "1");

    struct TCase {
        std::vector<std::vector<std::string>> Rows;
        bool Capped;  // the column ends at 200
    };
    // 60 characters are wide enough to reach the 200 cap; the third case shows that a short value
    // after a wide one keeps the cap.
    const std::string wide(60, 'w');
    const TCase cases[] = {
        {{{"a"}, {"abcdefgh"}}, false},
        {{{wide}}, true},
        {{{wide}, {"x"}}, true},
    };
    for (const auto& c : cases) {
        FillDataGrid(&grid, {"n"}, c.Rows);
        // With rows given, the grid has exactly that many rows, without the extra empty row.
        EXPECT_EQ(grid.rowCount(), static_cast<int>(c.Rows.size()));
        if (c.Capped)
            EXPECT_EQ(grid.columnWidth(0), 200);
        else
            EXPECT_LT(grid.columnWidth(0), 200);
    }
    // Widths follow the values cell by cell: a longer value widens the column.
    FillDataGrid(&grid, {"n"}, {{"a"}});
    // One short value gives the narrow width, and an eleven-letter value in the next row must make
    // the column wider.
    int narrow = grid.columnWidth(0);
    FillDataGrid(&grid, {"n"}, {{"a"}, {"abcdefghijk"}});
    EXPECT_GT(grid.columnWidth(0), narrow);
}
