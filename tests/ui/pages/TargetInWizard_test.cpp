// The target pages inside the real wizards: what the source page chose reaches the target
// page (suggested file, sheet, column map), the target page's checks keep the wizard on
// it, and Back and Next keep what the user set.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "session/ConvertSession.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/pages/FileColumnMapController.h"
#include "ui/pages/ItemMapController.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/WizardDlg.h"
#include "ui/wizard/WizardTestSupport.h"

using namespace uitest;
using namespace testsupport;

namespace {
// A home of the test's own: the pages suggest files in its Documents folder.
struct THome {
    // Read before the constructor body changes HOME; an unset HOME is kept as an empty string and
    // comes back set but empty, not unset.
    std::string Saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    explicit THome(const std::string& home) {
        setenv("HOME", home.c_str(), 1);
        // The Documents folder must exist for the pages to suggest files inside it; without it the
        // suggestion sits directly in HOME, as the rules test shows.
        ForceDirectories(home + "/Documents");
    }
    ~THome() { setenv("HOME", Saved.c_str(), 1); }
};

template <class T>
T* On(QWidget* page, const char* name) {
    // A null page counts as a miss too; either way a non-fatal failure naming the widget is
    // recorded and null returned.
    T* w = page ? page->findChild<T*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks Next and runs three rounds of events so the wizard has switched pages before the caller
// reads CurrentPage.
void Next(QWidget* page) {
    On<QPushButton>(page, "btnNext")->click();
    ProcessEvents(3);
}
void Back(QWidget* page) {
    On<QPushButton>(page, "btnBack")->click();
    ProcessEvents(3);
}
}  // namespace

TEST(TargetInWizard, TableToExcelFromSourceToSummaryAndBack) {
    TempDir dir;
    THome home(dir.Path());
    // The wizard database over a demo copy in the temp folder supplies the sessions the window
    // factory builds the wizard with.
    TWizardDb db(DemoDatabase(dir));
    TSessionWindowFactory factory(db.Sessions);
    Messages().Clear();
    auto wizard = factory.NewWizard(TConvertTypeOptions::FromConvertType("TableToExcel"));
    wizard->ShowFirstPage();
    ProcessEvents(3);
    QWidget* source = wizard->CurrentPage();
    auto* tables = On<QComboBox>(source, "cbbSourceTable");
    // The table is picked by its text, so the test does not rely on the order of the combo.
    tables->setCurrentIndex(tables->findText("orders"));
    ProcessEvents(2);
    Next(source);

    QWidget* dest = wizard->CurrentPage();
    ASSERT_EQ(dest, wizard->DestPage());
    // The suggestion is the table name with the default .xls extension, inside Documents of the
    // test's HOME.
    EXPECT_EQ(On<QLineEdit>(dest, "edtFileName")->text().toStdString(), dir.Path() + "/Documents/orders.xls");
    EXPECT_EQ(On<QComboBox>(dest, "cbbSheetName")->currentText(), "orders");
    auto* grid = On<QTableWidget>(dest, "grdFields");
    // Orders has six columns; row 4 is proposed a date format with time.
    ASSERT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(grid->item(4, TColumnMapView::colDateFormat)->text(), "yyyy-mm-dd hh24:mi:ss");
    for (const char* box : {"chkDateCells", "chkHeaderStyle", "chkFitColumns"})
        EXPECT_TRUE(On<QCheckBox>(dest, box)->isChecked()) << box;

    // The checks keep the wizard on the page.
    grid->item(1, TColumnMapView::colDest)->setText("id");
    // Row 1 now repeats row 0's target name, so the column map check fails and the wizard stays;
    // the message counts rows from 1.
    Next(dest);
    EXPECT_EQ(wizard->CurrentPage(), dest);
    EXPECT_EQ(Messages().Last(), "field #2 should not same as field #1 please change it.");
    grid->item(1, TColumnMapView::colDest)->setText("customer");
    const std::string file = dir.Path() + "/Documents/orders.xlsx";
    On<QLineEdit>(dest, "edtFileName")->setText(QString::fromStdString(file));
    // Setting an .xlsx name raises the records default from 65536 to 1048576.
    EXPECT_EQ(On<QSpinBox>(dest, "edtRecords")->value(), 1048576);
    On<QCheckBox>(dest, "chkAutoFilter")->setChecked(false);
    Next(dest);
    ASSERT_EQ(wizard->CurrentPage(), wizard->SummaryPage()) << Messages().Last().toStdString();
    // Leaving the page created the new file to test its path, leaving one CRLF line in it.
    EXPECT_EQ(ReadFile(file), "\r\n");

    // What the pages hold is in the session.
    auto* options = wizard->Session()->DestSetOptions()->DestOptions();
    // Once the wizard moves on, what the page held is found in the session's dest and Excel export
    // options.
    auto* excel = dynamic_cast<TExcelExportOptions*>(options->ExportOptions());
    EXPECT_EQ(options->DestFile(), file);
    EXPECT_EQ(excel->SheetName, "orders");
    EXPECT_FALSE(excel->Look.AutoFilter);
    EXPECT_TRUE(excel->Look.DateCells);
    EXPECT_EQ(options->DestColumnNames[1], "customer");

    // Back to the source and forward again: the same table keeps the target as set.
    Back(wizard->CurrentPage());
    Back(wizard->CurrentPage());
    ASSERT_EQ(wizard->CurrentPage(), source);
    Next(source);
    ASSERT_EQ(wizard->CurrentPage(), dest);
    // Same table again, so the refresh keeps the file, target names and boxes the user set.
    EXPECT_EQ(On<QLineEdit>(dest, "edtFileName")->text().toStdString(), file);
    EXPECT_EQ(grid->item(1, TColumnMapView::colDest)->text(), "customer");
    EXPECT_FALSE(On<QCheckBox>(dest, "chkAutoFilter")->isChecked());
    // Another table proposes its own file and columns.
    Back(dest);
    // A different table makes the target page suggest its own file and its five columns.
    tables->setCurrentIndex(tables->findText("customers"));
    ProcessEvents(2);
    Next(source);
    EXPECT_EQ(On<QLineEdit>(dest, "edtFileName")->text().toStdString(), dir.Path() + "/Documents/customers.xls");
    EXPECT_EQ(grid->rowCount(), 5);
    wizard->CloseOthers(nullptr);
}

TEST(TargetInWizard, TablesEachToAFileThroughTheSetPageAndTheItemMap) {
    TempDir dir;
    THome home(dir.Path());
    TWizardDb db(DemoDatabase(dir));
    TSessionWindowFactory factory(db.Sessions);
    Messages().Clear();
    auto wizard = factory.NewWizard(TConvertTypeOptions::FromConvertType("TableSetToExcelSet"));
    wizard->ShowFirstPage();
    ProcessEvents(3);
    QWidget* sourceSet = wizard->CurrentPage();
    auto* list = On<QTableWidget>(sourceSet, "grdTableList");
    // Unticks every table first, then ticks only the two sales tables by the name in column 1;
    // rows with no name item are skipped.
    On<QPushButton>(sourceSet, "btnSelectNone")->click();
    for (int r = 0; r < list->rowCount(); ++r)
        if (list->item(r, 1) && (list->item(r, 1)->text() == "sales_2023" || list->item(r, 1)->text() == "sales_2024"))
            list->item(r, 0)->setCheckState(Qt::Checked);
    Next(sourceSet);

    QWidget* dest = wizard->CurrentPage();
    // The last message is streamed so a failure shows why the wizard stayed.
    ASSERT_EQ(dest, wizard->DestPage()) << Messages().Last().toStdString();
    // The set page suggests a folder export_tables inside Documents.
    EXPECT_EQ(On<QLineEdit>(dest, "edtDataFolder")->text().toStdString(), dir.Path() + "/Documents/export_tables");
    On<QCheckBox>(dest, "cbMapColumns")->setChecked(true);
    auto* grid = On<QTableWidget>(dest, "grdFields");
    // With mapped columns the grid shows the four columns of the first sales table, revenue at row
    // 2.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(grid->item(2, TColumnMapView::colSource)->text(), "revenue");
    On<QRadioButton>(dest, "rbXlsx")->setChecked(true);
    Next(dest);

    QWidget* map = wizard->CurrentPage();
    // Next from the set page reaches the item map, one row per selected table, the source item's
    // name kept in the UserRole data.
    ASSERT_NE(map, dest) << Messages().Last().toStdString();
    auto* items = On<QTableWidget>(map, "grdTables");
    ASSERT_EQ(items->rowCount(), 2);
    EXPECT_EQ(items->item(1, TItemMapView::colSourceItem)->data(Qt::UserRole).toString(), "sales_2024");
    // After the item map comes the summary.
    Next(map);
    ASSERT_EQ(wizard->CurrentPage(), wizard->SummaryPage()) << Messages().Last().toStdString();
    wizard->CloseOthers(nullptr);
}
