// The spreadsheet target pages as a user drives them: the real page forms with their UI
// packages and controllers on sessions over the demo database, the checks and messages of
// each page, loading and storing the options, the sheet list of real workbooks.
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "platform/Folders.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/pages/ExcelDestSetContainController.h"
#include "ui/pages/ExcelExportController.h"
#include "ui/pages/FileColumnMapController.h"
#include "ui/pages/FileDestController.h"
#include "ui/pages/ItemMapController.h"
#include "ui/pages/PagesTestSupport.h"
#include "ui/pages/TargetPagesTest.h"
#include "ui/pages/TargetPages.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/WizardTestSupport.h"

using namespace uitest;
using namespace testsupport;
using namespace pagetest;

TEST_F(TargetPagesTest, NewSessionStartsWithTheSheetLookOnAndTheQuerySuggestion) {
    TSinglePage page;
    // A new session starts from WindowSheetLook, and the page shows each of its six boxes ticked.
    EXPECT_EQ(page.Export()->Look, WindowSheetLook());
    for (const char* box : {"chkDateCells", "chkNumberFormats", "chkHeaderStyle", "chkFreezeHeader", "chkAutoFilter",
                            "chkFitColumns"})
        EXPECT_TRUE(Child<QCheckBox>(&page.Page, box)->isChecked()) << box;
    EXPECT_TRUE(page.Replace()->isChecked());
    // 65536 is the .xls default, matching the suggested .xls name.
    EXPECT_EQ(page.Records()->value(), 65536);
    // The encoding box is on the form but hidden for Excel.
    EXPECT_FALSE(Child<QComboBox>(&page.Page, "cbbEncoding")->isVisibleTo(&page.Page));
    // No table is chosen yet, so the file is named query, inside the Documents folder the demo
    // source made.
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Documents() + "/query.xls");
    // Replace is disabled while the suggested file does not exist.
    EXPECT_FALSE(page.Replace()->isEnabled());
    // What the user touches first stores the page as it shows.
    Child<QCheckBox>(&page.Page, "chkAutoFilter")->setChecked(false);
    EXPECT_FALSE(page.Export()->Look.AutoFilter);
    EXPECT_TRUE(page.Export()->Look.DateCells && page.Export()->Look.FitColumns);
    EXPECT_TRUE(page.Export()->ReplaceExistFile);
}

TEST_F(TargetPagesTest, RecordsPerSheetLimitsOfTheSingleTargetPage) {
    struct TCase {
        const char* File;
        int Typed;
        int Kept;
        const char* Message;
    };
    // Each case sets a file, checks the default its name gives, types a value and expects the kept
    // value in the box and in RecordLimit.
    const TCase cases[] = {
        {"a.xls", 70000, 65536, "xls file sheet max records 65536."},
        {"a.XLS", 70000, 65536, "xls file sheet max records 65536."},
        {"a.xlsx", 70000, 70000, ""},
        {"a.xlsx", 2000000, 1048576, "xlsx file sheet max records 1048576."},
        {"a.xlsb", 1048576, 1048576, ""},
    };
    TSinglePage page;
    for (const auto& c : cases) {
        // Cleared first so each setText is a change, even for the two cases that share a.xlsx.
        page.File()->clear();
        page.File()->setText(Q(Demo.Dir.File(c.File)));
        // The expected default follows IsXlsxFileName, so a.XLS keeps 65536.
        EXPECT_EQ(page.Records()->value(), IsXlsxFileName(c.File) ? 1048576 : 65536) << c.File;
        // Cleared after the file change, so only the typed value's message counts; an empty Last()
        // means none.
        Messages().Clear();
        TypeRecords(page.Records(), c.Typed);
        EXPECT_EQ(page.Records()->value(), c.Kept) << c.File << " " << c.Typed;
        EXPECT_EQ(Messages().Last().toStdString(), c.Message) << c.File << " " << c.Typed;
        EXPECT_EQ(page.Export()->RecordLimit, c.Kept) << c.File;
    }
}

TEST_F(TargetPagesTest, SheetListOfAnExistingWorkbookAndNewSheet) {
    // Summary and Data have cells, Empty has none.
    const std::string book = Demo.Dir.File("shop.xlsx");
    ASSERT_EQ(RunPython("import sys, openpyxl\n"
                        "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Summary'; ws['A1'] = 'x'\n"
                        "wb.create_sheet('Empty'); d = wb.create_sheet('Data'); d['A1'] = 'id'; wb.save(sys.argv[1])\n",
                        {book}),
              0);
    TSinglePage page;
    // A file that does not exist: replace disabled, no sheets listed.
    page.File()->setText(Q(Demo.Dir.File("missing.xlsx")));
    EXPECT_FALSE(page.Replace()->isEnabled());
    EXPECT_TRUE(page.SheetList().isEmpty());
    // Replacing the file offers no sheets; adding to it offers its non-empty sheets.
    page.File()->setText(Q(book));
    EXPECT_TRUE(page.Replace()->isEnabled());
    EXPECT_TRUE(page.SheetList().isEmpty());
    page.Replace()->setChecked(false);
    // Empty is left out; Data becomes the current sheet and the stored SheetName, and replace off
    // is stored too.
    EXPECT_EQ(page.SheetList(), QStringList({"Summary", "Data"}));
    EXPECT_EQ(page.Sheet()->currentText(), "Data");
    EXPECT_EQ(page.Export()->SheetName, "Data");
    EXPECT_FALSE(page.Export()->ReplaceExistFile);
    // The box keeps its state while a missing file disables it.
    page.File()->setText(Q(Demo.Dir.File("other.xlsx")));
    EXPECT_FALSE(page.Replace()->isEnabled());
    EXPECT_FALSE(page.Replace()->isChecked());
    EXPECT_EQ(page.Sheet()->currentText(), "Data");

    page.File()->setText(Q(book));
    // Answers the dialog the button opens; the name given is added to the list, made current and
    // stored.
    OnModal([](QWidget* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->windowTitle(), "New Sheet");
        EXPECT_EQ(input->labelText(), "Sheet Name");
        input->setTextValue("Orders 2024");
        input->accept();
    });
    Child<QPushButton>(&page.Page, "btnNewSheet")->click();
    EXPECT_EQ(page.SheetList(), QStringList({"Summary", "Data", "Orders 2024"}));
    EXPECT_EQ(page.Sheet()->currentText(), "Orders 2024");
    EXPECT_EQ(page.Export()->SheetName, "Orders 2024");

    // A damaged workbook is reported with the reader's message.
    WriteFile(Demo.Dir.File("bad.xlsx"), "PK\x03\x04 not really");
    Messages().Clear();
    page.File()->setText(Q(Demo.Dir.File("bad.xlsx")));
    // The written bytes are no readable workbook; the message starts with the fixed prefix, the
    // reader's own text following.
    EXPECT_TRUE(Messages().Last().startsWith(Q("Can not read file \"" + Demo.Dir.File("bad.xlsx") + "\" as Excel file: ")))
        << Messages().Last().toStdString();
}

TEST_F(TargetPagesTest, ChecksBeforeLeavingTheSingleTargetPage) {
    struct TCase {
        const char* Sheet;
        std::string File;
        const char* Message;
        const char* Focus;
    };
    const std::string missingFolder = Demo.Dir.File("no/such/folder/a.xls");
    // A null Message means the text is built from the path below; an empty one means leaving must
    // succeed.
    const TCase cases[] = {
        {"", Demo.Dir.File("a.xls"), "choice or input sheet name", "cbbSheetName"},
        {"Data", "", "Please input data file name.", "edtFileName"},
        {"Data", "   ", "Please input data file name.", "edtFileName"},
        {"Data", missingFolder, nullptr, "edtFileName"},
        {"Data", Demo.Dir.File("new.xls"), "", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh page per case, so nothing carries over from the case before.
        TSinglePage page;
        ChooseTable(*page.Session, "customers");
        page.Page.show();
        page.File()->setText(Q(c.File));
        page.Sheet()->setEditText(c.Sheet);
        Messages().Clear();
        bool left = page.Leave();
        if (c.Message && !*c.Message) {
            EXPECT_TRUE(left) << c.File << " " << Messages().Last().toStdString();
            continue;
        }
        EXPECT_FALSE(left) << c.File;
        // The missing-folder case has no fixed text: the message names the path and the system's
        // error.
        std::string expected = c.Message ? c.Message
                                         : "Can not create data file \"" + missingFolder + "\" : No such file or directory";
        EXPECT_EQ(Messages().Last().toStdString(), expected);
        // The failing control takes focus; an empty name when nothing has focus.
        EXPECT_EQ(page.Page.focusWidget() ? page.Page.focusWidget()->objectName().toStdString() : "",
                  std::string(c.Focus))
            << expected;
    }
    // The file that did not exist was created to test the path: one empty line.
    EXPECT_EQ(ReadFile(Demo.Dir.File("new.xls")), "\r\n");
}

TEST_F(TargetPagesTest, SessionValuesLoadIntoThePageAndBack) {
    const std::string file = Demo.Dir.File("orders.uld");
    // ReplaceExistFile=-1 shows ticked and RecordLimit=500000 becomes the box's value; only the id
    // and ordered columns are selected.
    WriteFile(file, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                    "SourceTable=orders\r\nDestFile=" + Demo.Dir.File("orders.xlsx") +
                        "\r\nSheetName=Orders\r\nSaveType=Replace\r\nRecordLimit=500000\r\nReplaceExistFile=-1\r\n"
                        "HeaderStyle=1\r\nMapColumns=1\r\nSelectedColumnNames=id|ordered\r\n"
                        "Fields=order_id###|day##yyyy-mm-dd#none\r\n");
    // Built with a file, the page gets its values through the controllers' LoadAll.
    TSinglePage page("TableToExcel", file);
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("orders.xlsx"));
    EXPECT_EQ(page.Sheet()->currentText(), "Orders");
    EXPECT_EQ(page.Records()->value(), 500000);
    EXPECT_TRUE(page.Replace()->isChecked());
    // A loaded session keeps its sheet look: only the header style.
    EXPECT_TRUE(Child<QCheckBox>(&page.Page, "chkHeaderStyle")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&page.Page, "chkDateCells")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(&page.Page, "chkFitColumns")->isChecked());
    // The column map: the chosen columns with their settings, the others unticked.
    QTableWidget* grid = page.Grid();
    ASSERT_GE(grid->rowCount(), 3);
    EXPECT_EQ(grid->item(0, TColumnMapView::colSource)->text(), "id");
    EXPECT_EQ(grid->item(0, TColumnMapView::colDest)->text(), "order_id");
    EXPECT_EQ(grid->item(0, TColumnMapView::colInclude)->checkState(), Qt::Checked);
    // Row 1 is not among the selected columns, so it shows unticked.
    EXPECT_EQ(grid->item(1, TColumnMapView::colInclude)->checkState(), Qt::Unchecked);
    // The numeric column is hidden on this page.
    EXPECT_TRUE(grid->isColumnHidden(TColumnMapView::colNumeric));

    Child<QCheckBox>(&page.Page, "chkFitColumns")->setChecked(true);
    page.Sheet()->setEditText("Orders 2");
    // Saving both controllers writes the page back: the new box and sheet go in, while date cells
    // stay off and the loaded limit and save type stay as loaded.
    page.Dest().SaveAll();
    page.Fields.SaveAll();
    EXPECT_TRUE(page.Export()->Look.FitColumns && page.Export()->Look.HeaderStyle);
    EXPECT_FALSE(page.Export()->Look.DateCells);
    EXPECT_EQ(page.Export()->SheetName, "Orders 2");
    EXPECT_EQ(page.Export()->RecordLimit, 500000);
    EXPECT_EQ(page.Export()->SaveType, "Replace");
    const std::string saved = Demo.Dir.File("saved.uld");
    page.Session->SaveToFile(saved);
    // A page built from the saved file shows the edited sheet and target name, and its session
    // equals the one saved.
    TSinglePage again("TableToExcel", saved);
    EXPECT_EQ(again.Sheet()->currentText(), "Orders 2");
    EXPECT_EQ(again.Grid()->item(0, TColumnMapView::colDest)->text(), "order_id");
    EXPECT_TRUE(again.Session->Equals(page.Session.get()));
}

TEST_F(TargetPagesTest, SourceChangeSuggestsTheFileAndTheSheetOnce) {
    TSinglePage page;
    // The old file's folder, exports, is where the suggestion goes.
    page.File()->setText(Q(Demo.Dir.File("exports/old.xls")));
    ChooseTable(*page.Session, "Order\"Lines\"/2024");
    page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
    // Quotes are dropped and the slash becomes an underscore in the file name, while the sheet
    // keeps the item name as it is.
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("exports/orderlines_2024.xls"));
    EXPECT_EQ(page.Options()->DestFile(), Demo.Dir.File("exports/orderlines_2024.xls"));
    EXPECT_EQ(page.Sheet()->currentText().toStdString(), "Order\"Lines\"/2024");
    // The same source again keeps what the user typed since.
    page.File()->setText(Q(Demo.Dir.File("mine.xlsx")));
    // An unchanged source keeps the typed .xlsx name, whose records default is 1048576.
    page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("mine.xlsx"));
    EXPECT_EQ(page.Records()->value(), 1048576);
    ChooseTable(*page.Session, "customers");
    // A new source replaces the typed name: customers.xls in the folder of mine.xlsx, with the xls
    // default 65536.
    page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("customers.xls"));
    EXPECT_EQ(page.Records()->value(), 65536);
}

TEST_F(TargetPagesTest, ColumnMapOfTheDemoTableAndTheDuplicateNameCheck) {
    TSinglePage page;
    ChooseTable(*page.Session, "customers");
    page.Page.show();
    // Refilling after choosing customers gives its five columns, each with NULL as null-if and
    // only joined with a date format.
    page.Fields.RefreshFromSource();
    QTableWidget* grid = page.Grid();
    ASSERT_EQ(grid->rowCount(), 5);
    QStringList names, formats;
    for (int r = 0; r < grid->rowCount(); ++r) {
        names << grid->item(r, TColumnMapView::colDest)->text();
        formats << grid->item(r, TColumnMapView::colDateFormat)->text();
        EXPECT_EQ(grid->item(r, TColumnMapView::colNullIf)->text(), "NULL");
    }
    EXPECT_EQ(names, QStringList({"id", "name", "city", "card_number", "joined"}));
    EXPECT_EQ(formats, QStringList({"", "", "", "", "yyyy-mm-dd"}));

    // "Date Format" is picked from the parser's formats, "Not A Date" first.
    grid->setCurrentCell(2, TColumnMapView::colDateFormat);
    grid->editItem(grid->item(2, TColumnMapView::colDateFormat));
    // The editor the grid opens is a combo inside its viewport; Return commits the picked format
    // to the cell.
    auto* box = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 90);
    EXPECT_EQ(box->itemText(0), "Not A Date");
    EXPECT_EQ(box->itemText(1), "Auto Detect");
    box->setCurrentIndex(box->findText("dd.mm.yyyy"));
    QTest::keyClick(box, Qt::Key_Return);
    ProcessEvents(2);
    EXPECT_EQ(grid->item(2, TColumnMapView::colDateFormat)->text(), "dd.mm.yyyy");
    // Cleared again so city stores no date format.
    grid->item(2, TColumnMapView::colDateFormat)->setText("");

    // File and sheet are set so the dest checks pass and Leave reaches the column map checks.
    page.File()->setText(Q(Demo.Dir.File("c.xls")));
    page.Sheet()->setEditText("customers");
    grid->item(1, TColumnMapView::colDest)->setText("id");
    Messages().Clear();
    EXPECT_FALSE(page.Leave());
    EXPECT_EQ(Messages().Last(), "field #2 should not same as field #1 please change it.");
    grid->item(1, TColumnMapView::colDest)->setText("customer");
    // Select none unticks every row, so the check asks for fields.
    Child<QPushButton>(&page.Page, "btnSelectNoneFields")->click();
    EXPECT_FALSE(page.Leave());
    EXPECT_EQ(Messages().Last(), "please select table fields.");
    Child<QPushButton>(&page.Page, "btnSelectAllFields")->click();
    // After select all only city is left out; leaving passes, and SaveAndNotify stores the four
    // others, the renamed target and joined's proposed format.
    grid->item(2, TColumnMapView::colInclude)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(page.Leave()) << Messages().Last().toStdString();
    page.Fields.SaveAndNotify();
    TSourceOptions* source = page.Session->SourceSetOptions()->Source();
    EXPECT_EQ(source->SelectedColumnNames, (std::vector<std::string>{"id", "name", "card_number", "joined"}));
    EXPECT_EQ(page.Options()->DestColumnNames, (std::vector<std::string>{"id", "customer", "card_number", "joined"}));
    EXPECT_EQ(page.Options()->DateFormats.at("joined"), "yyyy-mm-dd");
}

TEST_F(TargetPagesTest, ViewOpensTheWrittenFileWithTheDesktop) {
    std::vector<std::string> opened;
    // The hook records paths instead of opening them; TearDown removes it.
    SetOpenWithDesktopHook([&](const std::string& path) { opened.push_back(path); });
    TSinglePage page;
    page.File()->setText(Q(Demo.Dir.File("view.xlsx")));
    // A file that does not exist is reported and nothing is opened.
    page.Dest().ViewOutput();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Messages().Last().toStdString(), "\"" + Demo.Dir.File("view.xlsx") + "\" does not exist.");
    WriteFile(Demo.Dir.File("view.xlsx"), "x");
    page.Dest().ViewOutput();
    EXPECT_EQ(opened, (std::vector<std::string>{Demo.Dir.File("view.xlsx")}));
}

// ---- From the page to the file ------------------------------------------------------

TEST_F(TargetPagesTest, LeavingWithANewFileThenRunningWritesAWorkbookOverThePathTest) {
    // For each format the page leaves a one-line file after its path test, and with replace on the
    // run writes a real workbook over it.
    for (const char* name : {"customers.xlsx", "customers.xls"}) {
        TSinglePage page;
        ChooseTable(*page.Session, "customers");
        page.Page.show();
        page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
        page.File()->setText(Q(Demo.Dir.File(name)));
        ASSERT_TRUE(page.Leave()) << Messages().Last().toStdString();
        ASSERT_EQ(ReadFile(Demo.Dir.File(name)), "\r\n");
        page.Dest().SaveAll();
        page.Fields.SaveAll();
        EXPECT_TRUE(page.Export()->ReplaceExistFile);

        // Runs the session the page set up, logging to run.log so a failed item shows its log.
        TConvertSessionExecutor executor;
        TLogConvertOutputer outputer;
        outputer.LogFile = Demo.Dir.File("run.log");
        executor.SetSession(page.Session.get());
        executor.SetOutputer(&outputer);
        EXPECT_TRUE(executor.Execute());
        EXPECT_TRUE(executor.FailedItems().empty()) << ReadFile(Demo.Dir.File("run.log"));
        std::string out;
        // xls files are read with xlrd, others with openpyxl; each sheet prints its name, row
        // count and first two header cells.
        ASSERT_EQ(RunPython("import sys, openpyxl, xlrd\n"
                            "f = sys.argv[1]\n"
                            "if f.endswith('.xls'):\n"
                            "    for s in xlrd.open_workbook(f).sheets(): print(s.name, s.nrows, s.row_values(0)[:2])\n"
                            "else:\n"
                            "    for s in openpyxl.load_workbook(f).worksheets:\n"
                            "        print(s.title, s.max_row, [c.value for c in s[1]][:2])\n",
                            {Demo.Dir.File(name)}, &out),
                  0)
            << name;
        // One sheet named after the table with six rows, the header and five data rows.
        EXPECT_EQ(out, "customers 6 ['id', 'name']\n") << name;
    }
}

TEST_F(TargetPagesTest, TheExampleSessionsShowTheirValuesOnThePages) {
    struct TCase {
        const char* File;
        const char* ConvertType;
        const char* DestFile;
        const char* Sheet;
        std::vector<QString> Columns;
    };
    // Example sessions of three convert types, each with its dest file, sheet and target column
    // names.
    const TCase cases[] = {
        {"orders.uld", "TableToExcel", "orders.xlsx", "orders",
         {"id", "customer_id", "product_id", "quantity", "ordered_at", "amount"}},
        {"top_customers.ulq", "QueryToExcel", "customers.xlsx", "Top customers",
         {"customer", "city", "card_number", "joined", "orders", "total"}},
        {"sales.uls", "TableSetToExcel", "sales.xlsx", "Sales", {"region", "quarter", "revenue", "units"}},
    };
    for (const auto& c : cases) {
        // The files come from the examples folder of the source tree; their DestFile is a bare
        // name and is shown as written.
        TSinglePage page(c.ConvertType, SourceDir() + "/examples/" + c.File);
        EXPECT_EQ(page.File()->text().toStdString(), c.DestFile) << c.File;
        EXPECT_EQ(page.Sheet()->currentText().toStdString(), c.Sheet) << c.File;
        // "RecordLimit=0": as many rows as the format takes.
        EXPECT_EQ(page.Records()->value(), 0) << c.File;
        // The example files leave replace off.
        EXPECT_FALSE(page.Replace()->isChecked()) << c.File;
        // The files name no sheet look: all off.
        EXPECT_EQ(page.Export()->Look, TSheetLook{}) << c.File;
        std::vector<QString> columns;
        for (int r = 0; r < page.Grid()->rowCount(); ++r) {
            columns.push_back(page.Grid()->item(r, TColumnMapView::colDest)->text());
            EXPECT_EQ(page.Grid()->item(r, TColumnMapView::colInclude)->checkState(), Qt::Checked) << c.File << r;
        }
        EXPECT_EQ(columns, c.Columns) << c.File;
        // Moving back and forth over the same source keeps the session's file and sheet.
        page.DestSet.RefreshFromSource();
        EXPECT_EQ(page.File()->text().toStdString(), c.DestFile) << c.File;
        EXPECT_EQ(page.Sheet()->currentText().toStdString(), c.Sheet) << c.File;
    }

    // The set example: one sheet per table, xlsx, file and folder names as written, no column
    // mapping.
    TSetPage set(SourceDir() + "/examples/shop.ula");
    EXPECT_TRUE(Child<QRadioButton>(&set.Page, "rbOneTableOneSheet")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&set.Page, "rbXlsx")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&set.Page, "edtFileName")->text(), "shop.xlsx");
    EXPECT_EQ(Child<QLineEdit>(&set.Page, "edtDataFolder")->text(), "tables");
    EXPECT_FALSE(Child<QCheckBox>(&set.Page, "cbMapColumns")->isChecked());
    // An item map page wired to the set session and loaded shows the stored items in their stored
    // order, all ticked.
    TItemMapDlg mapPage;
    TItemMapUIPackage package;
    TNToNItemMapController map;
    map.SetConvertType(set.Session->ConvertTypeOptions());
    map.SetModel(set.Session->ItemMapOptions());
    package.Bind(&mapPage);
    map.SetUIPackage(&package);
    map.LoadAll();
    ASSERT_EQ(map.MapView()->Rows(), (TItemMapRows{{true, "customers"}, {true, "products"}, {true, "orders"}}));
}

// ---- PostgreSQL ---------------------------------------------------------------------

TEST_F(TargetPagesTest, PostgresTableInASchemaFillsTheMapAndTheViewer) {
    const TPgServer pg = PostgresServer();
    // Skipped when no PostgreSQL test server is found; the schema is dropped and made again so
    // each run starts from the same tables.
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    PsqlRun(pg, "drop schema if exists pages_pg cascade; create schema pages_pg;"
                "create table pages_pg.\"Order Lines\" (id integer, shipped date, amount numeric(12,2), \"a.b\" text);"
                "insert into pages_pg.\"Order Lines\" values (1, '2024-03-05', 49.80, 'x'), (2, null, 6.50, 'y');");
    TWizardDb db(pg);
    {
        TSinglePage page;
        auto* source = dynamic_cast<TTableSourceOptions*>(page.Session->SourceSetOptions()->Source());
        // The schema is set before the table, so the columns are read from pages_pg.
        source->SetSchema("pages_pg");
        ChooseTable(*page.Session, "Order Lines");
        page.Page.show();
        page.Fields.RefreshFromSource();
        page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
        // The suggested name keeps the space and is lowercased, in the demo HOME's Documents
        // folder.
        EXPECT_EQ(page.File()->text().toStdString(), Demo.Documents() + "/order lines.xls");
        QTableWidget* grid = page.Grid();
        ASSERT_EQ(grid->rowCount(), 4);
        // The date column is proposed yyyy-mm-dd and the a.b column's target becomes a_b.
        EXPECT_EQ(grid->item(1, TColumnMapView::colDateFormat)->text(), "yyyy-mm-dd");
        EXPECT_EQ(grid->item(3, TColumnMapView::colDest)->text(), "a_b");
        page.Fields.SaveAll();
        // The integer and numeric columns are stored as numeric, the date and text ones not.
        EXPECT_EQ(page.Options()->NumericColumns, (std::vector<std::string>{"id", "amount"}));
    }

    auto session = NewSession("TableSetToExcelSet");
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(set->Choice());
    // The set session selects the one table in pages_pg.
    choice->SchemaOptions().SourceSchema = "pages_pg";
    choice->ItemsOptions().SelectedItems = {"Order Lines"};
    TItemMapDlg page;
    TItemMapUIPackage package;
    TNToNItemMapController controller;
    controller.SetConvertType(session->ConvertTypeOptions());
    controller.SetModel(session->ItemMapOptions());
    package.Bind(&page);
    controller.SetUIPackage(&package);
    controller.RefreshFromSource();
    int rows = -1;
    // The viewer opens as a modal dialog; the handler counts its table's rows and closes it so the
    // click returns.
    OnModal([&](QWidget* d) {
        if (auto* table = d->findChild<QTableView*>()) rows = table->model()->rowCount();
        d->close();
    });
    auto* grid = Child<QTableWidget>(&page, "grdTables");
    // The view button sits in the widget of row 0's source item cell.
    grid->cellWidget(0, TItemMapView::colSourceItem)->findChild<QToolButton*>("btnViewItem")->click();
    // The table holds the two rows inserted above.
    EXPECT_EQ(rows, 2) << Messages().Last().toStdString();
}
