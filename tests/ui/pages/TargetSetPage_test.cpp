// The set target page of table-set exports: store and file types, records, the checks
// before leaving, the folder or file it views, and the map of the chosen tables.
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

// ---- The set page ------------------------------------------------------------------

TEST_F(TargetPagesTest, SetPageStoreTypeFileTypeAndRecords) {
    TSetPage page;
    QWidget* p = &page.Page;
    // The documents folder's export_tables is made when the page is.
    EXPECT_EQ(Child<QLineEdit>(p, "edtDataFolder")->text().toStdString(), Demo.Documents() + "/export_tables");
    EXPECT_TRUE(DirectoryExists(Demo.Documents() + "/export_tables"));
    EXPECT_TRUE(Child<QRadioButton>(p, "rbOneTableOneFile")->isChecked());
    EXPECT_TRUE(Child<QLineEdit>(p, "edtDataFolder")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(p, "edtFileName")->isEnabled());
    // A new page's default look equals WindowSheetLook(), and auto filter starts on.
    EXPECT_EQ(page.Options()->Look, WindowSheetLook());
    EXPECT_TRUE(Child<QCheckBox>(p, "chkAutoFilter")->isChecked());

    // Switching to one sheet per table swaps which path box is enabled. The StoreType option
    // follows the radio button at once, before any save.
    Child<QRadioButton>(p, "rbOneTableOneSheet")->setChecked(true);
    EXPECT_FALSE(Child<QLineEdit>(p, "edtDataFolder")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(p, "edtFileName")->isEnabled());
    EXPECT_EQ(page.Options()->StoreType, "1 Table 1 Sheet");

    auto* file = Child<QLineEdit>(p, "edtFileName");
    auto* records = Child<QSpinBox>(p, "edtRecords");
    // Picking a file type rewrites the extension of the typed name in place, as all.xls becomes
    // all.xlsx and back. It also resets the records box to that format's sheet row cap: 1048576
    // for xlsx and 65536 for xls.
    file->setText(Q(Demo.Dir.File("all.xls")));
    Child<QRadioButton>(p, "rbXlsx")->setChecked(true);
    EXPECT_EQ(file->text().toStdString(), Demo.Dir.File("all.xlsx"));
    EXPECT_EQ(records->value(), 1048576);
    EXPECT_EQ(page.Options()->FileType, "Xlsx (Excel 2007)");
    Child<QRadioButton>(p, "rbXls")->setChecked(true);
    EXPECT_EQ(file->text().toStdString(), Demo.Dir.File("all.xls"));
    EXPECT_EQ(records->value(), 65536);

    // In each case a record count is typed against a file name, and the case gives the value kept,
    // the message shown and the stored RecordLimit. The xls radio button is still checked here,
    // yet a.xlsx keeps 70000 and is capped at 1048576. So the cap is taken from the file name's
    // extension, not from the file type button.
    struct TCase {
        const char* File;
        int Typed;
        int Kept;
        const char* Message;
    };
    const TCase cases[] = {
        {"a.xls", 70000, 65536, "xls file sheet max records 65536."},
        {"a.XLS", 70000, 70000, ""},  // only exact names are checked here
        {"a.xlsx", 2000000, 1048576, "xlsx file sheet max records 1048576."},
        {"a.xlsx", 70000, 70000, ""},
    };
    for (const auto& c : cases) {
        file->setText(c.File);
        // Clearing first means an expected empty message shows that this case raised none.
        Messages().Clear();
        TypeRecords(records, c.Typed);
        EXPECT_EQ(records->value(), c.Kept) << c.File;
        EXPECT_EQ(Messages().Last().toStdString(), c.Message) << c.File;
        EXPECT_EQ(page.Options()->RecordLimit, c.Kept) << c.File;
    }
}

// Each case sets a store type, a folder and a file name, runs the checks, and gives the message
// and the widget that should get focus. An empty message means the page may be left.
TEST_F(TargetPagesTest, SetPageChecksBeforeLeaving) {
    struct TCase {
        const char* Store;
        std::string Folder;
        std::string File;
        std::string Message;
        const char* Focus;
    };
    // In the one-sheet cases the folder box is empty and ignored. The file name's own directory is
    // checked instead, so a file under a missing folder fails with that folder's message and puts
    // focus on edtFileName.
    const TCase cases[] = {
        {"rbOneTableOneFile", "", "", "Please choice data file folder.", "edtDataFolder"},
        {"rbOneTableOneFile", Demo.Dir.File("nowhere"), "", "Directory \"" + Demo.Dir.File("nowhere") + "\" not exists.",
         "edtDataFolder"},
        {"rbOneTableOneFile", Demo.Dir.Path(), "", "", nullptr},
        {"rbOneTableOneSheet", Demo.Dir.Path(), "", "Please choice data file.", "edtFileName"},
        {"rbOneTableOneSheet", "", Demo.Dir.File("nowhere/all.xls"),
         "Directory \"" + Demo.Dir.File("nowhere") + "\" not exists.", "edtFileName"},
        {"rbOneTableOneSheet", "", Demo.Dir.File("all.xls"), "", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh page per case keeps text and focus from one case out of the next.
        TSetPage page;
        // The page is shown so that focusWidget() can report where a failing check put focus.
        page.Page.show();
        Child<QRadioButton>(&page.Page, c.Store)->setChecked(true);
        Child<QLineEdit>(&page.Page, "edtDataFolder")->setText(Q(c.Folder));
        Child<QLineEdit>(&page.Page, "edtFileName")->setText(Q(c.File));
        Messages().Clear();
        // The Contain checks run before the Fields checks, and && stops at the first failure, so
        // each case expects at most one message.
        bool left = page.Contain.ValidateAll() && page.Fields.ValidateAll();
        EXPECT_EQ(left, c.Message.empty()) << c.Message;
        EXPECT_EQ(Messages().Last().toStdString(), c.Message);
        // Cases that pass have no focus to check.
        if (!c.Focus) continue;
        EXPECT_EQ(page.Page.focusWidget() ? page.Page.focusWidget()->objectName().toStdString() : "", c.Focus);
    }
}

TEST_F(TargetPagesTest, SetPageLoadsAFileAndMapsColumnsOnlyWhenAsked) {
    const std::string file = Demo.Dir.File("shop.ula");
    // The file sets one sheet per table, xlsx, a limit of 70000 records and frozen headers. It has
    // no DateCells or MapColumns entry, so both of those boxes load unchecked.
    WriteFile(file, "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                    "SelectedItems=customers,orders\r\nDestFile=" + Demo.Dir.File("shop.xlsx") +
                        "\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 Sheet\r\nRecordLimit=70000\r\nFreezeHeader=1\r\n");
    TSetPage page(file);
    QWidget* p = &page.Page;
    EXPECT_TRUE(Child<QRadioButton>(p, "rbOneTableOneSheet")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(p, "rbXlsx")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(p, "edtFileName")->text().toStdString(), Demo.Dir.File("shop.xlsx"));
    EXPECT_EQ(Child<QSpinBox>(p, "edtRecords")->value(), 70000);
    EXPECT_TRUE(Child<QCheckBox>(p, "chkFreezeHeader")->isChecked());
    EXPECT_FALSE(Child<QCheckBox>(p, "chkDateCells")->isChecked());
    // The column map starts hidden and switched off.
    auto* mapColumns = Child<QCheckBox>(p, "cbMapColumns");
    EXPECT_FALSE(mapColumns->isChecked());
    EXPECT_FALSE(Child<QTableWidget>(p, "grdFields")->isVisibleTo(p));
    EXPECT_FALSE(Child<QPushButton>(p, "btnSelectAllFields")->isVisibleTo(p));
    // With mapping off, the fields checks pass even though no table has been configured.
    EXPECT_TRUE(page.Fields.ValidateAll());

    // Switched on over the first table of the set: the grid with its numeric marks.
    page.Session->SourceSetOptions()->SelectItem(0);
    page.Session->SourceSetOptions()->ConfigItem(0);
    // The page is shown so that isVisible() on the grid can turn true.
    page.Page.show();
    // Checking the box shows the grid and sets MapColumns on the source options straight away. The
    // first of the 5 rows carries a numeric mark and the second does not.
    mapColumns->setChecked(true);
    auto* grid = Child<QTableWidget>(p, "grdFields");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(grid->isColumnHidden(TColumnMapView::colNumeric));
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(0, TColumnMapView::colNumeric)->checkState(), Qt::Checked);
    EXPECT_EQ(grid->item(1, TColumnMapView::colNumeric)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(page.Session->SourceSetOptions()->Source()->MapColumns);

    // A value changed after loading reaches the session only after both controllers save.
    // Reloading the written file then shows the new limit, the map switched on and an unchanged
    // look.
    Child<QSpinBox>(p, "edtRecords")->setValue(1000);
    page.Contain.SaveAll();
    page.Fields.SaveAll();
    page.Session->SaveToFile(Demo.Dir.File("saved.ula"));
    TSetPage again(Demo.Dir.File("saved.ula"));
    EXPECT_EQ(again.Options()->RecordLimit, 1000);
    EXPECT_TRUE(Child<QCheckBox>(&again.Page, "cbMapColumns")->isChecked());
    EXPECT_EQ(again.Options()->Look, page.Options()->Look);
}

TEST_F(TargetPagesTest, SetPageViewOpensTheFolderOrTheFile) {
    std::vector<std::string> opened;
    // The hook records each path instead of opening it on the desktop.
    SetOpenWithDesktopHook([&](const std::string& path) { opened.push_back(path); });
    TSetPage page;
    // With one file per table, View opens the data folder.
    page.Contain.ViewOutput();
    Child<QRadioButton>(&page.Page, "rbOneTableOneSheet")->setChecked(true);
    // The file exists before View is asked for it. In one-sheet mode View opens that file itself.
    WriteFile(Demo.Dir.File("all.xls"), "x");
    Child<QLineEdit>(&page.Page, "edtFileName")->setText(Q(Demo.Dir.File("all.xls")));
    page.Contain.ViewOutput();
    EXPECT_EQ(opened, (std::vector<std::string>{Demo.Documents() + "/export_tables", Demo.Dir.File("all.xls")}));
}

// ---- The item map page --------------------------------------------------------------

TEST_F(TargetPagesTest, ItemMapListsTheChosenTablesAndStoresThem) {
    auto session = NewSession("TableSetToExcelSet");
    // These casts rely on a TableSetToExcelSet session building these option kinds; the test goes
    // on without checking for null.
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(set->Choice());
    choice->ItemsOptions().SelectedItems = {"customers", "orders", "products"};
    auto* map = dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions());

    TItemMapDlg page;
    TItemMapUIPackage package;
    // The set-up runs in a fixed order. The convert type and the model are given first, then the
    // package bound to the page, then LoadAll. RefreshFromSource then fills one grid row per
    // selected table, in selection order.
    TNToNItemMapController controller;
    controller.SetConvertType(session->ConvertTypeOptions());
    controller.SetModel(map);
    package.Bind(&page);
    controller.SetUIPackage(&package);
    controller.LoadAll();
    controller.RefreshFromSource();

    QTableWidget* grid = Child<QTableWidget>(&page, "grdTables");
    ASSERT_EQ(grid->rowCount(), 3);
    // Each source cell holds the table name twice: as UserRole data on the item, and as the label
    // text inside the cell widget.
    EXPECT_EQ(grid->item(2, TItemMapView::colSourceItem)->data(Qt::UserRole).toString(), "products");
    EXPECT_EQ(grid->cellWidget(2, TItemMapView::colSourceItem)->findChild<QLabel*>()->text(), "products");
    // Tables: no "Include" column and no select buttons; spreadsheets: no destination item
    // and no fields; results are on the run page.
    for (int c : {TItemMapView::colInclude, TItemMapView::colDestItem, TItemMapView::colFields, TItemMapView::colResult,
                  TItemMapView::colRows})
        EXPECT_TRUE(grid->isColumnHidden(c)) << c;
    EXPECT_FALSE(grid->isColumnHidden(TItemMapView::colSourceItem));
    EXPECT_FALSE(Child<QPushButton>(&page, "btnSelectAll")->isVisibleTo(&page));
    // The hidden columns' widths went half to "Source Item": 260 + 200/2 + (200 + 200/2)/2.
    EXPECT_EQ(grid->columnWidth(TItemMapView::colSourceItem), 510);

    EXPECT_TRUE(controller.ValidateAll());
    // SaveAll stores one item per row. Each item is included and has an empty destination name,
    // and IncludeAllSourceItems is set.
    controller.SaveAll();
    ASSERT_EQ(map->Items().size(), 3u);
    EXPECT_EQ(map->Items()[1], (TItemMapItem{true, "orders", ""}));
    EXPECT_TRUE(map->SourceColumnOptions()->IncludeAllSourceItems);

    // "..." opens the table in the data viewer.
    QString title;
    int rows = -1;
    // OnModal handles the next modal dialog. It records the dialog's title and its table's row
    // count, then closes it so that click() returns.
    OnModal([&](QWidget* d) {
        title = d->windowTitle();
        if (auto* table = d->findChild<QTableView*>()) rows = table->model()->rowCount();
        d->close();
    });
    grid->cellWidget(1, TItemMapView::colSourceItem)->findChild<QToolButton*>("btnViewItem")->click();
    EXPECT_EQ(title, "View Data");
    EXPECT_GT(rows, 0);

    // With no tables the page can not be left.
    choice->ItemsOptions().SelectedItems.clear();
    // Refreshing after the selection is cleared empties the grid, so validation fails with the
    // item message.
    controller.RefreshFromSource();
    Messages().Clear();
    EXPECT_FALSE(controller.ValidateAll());
    EXPECT_EQ(Messages().Last(), "please select items");
}

