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
#include "ui/pages/TargetPages.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/WizardTestSupport.h"

using namespace uitest;
using namespace testsupport;

namespace {

template <class T>
T* Child(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

std::unique_ptr<TConvertSession> NewSession(const char* convertType) {
    return SessionObjectFactory->NewSession(TConvertTypeOptions::FromConvertType(convertType));
}

void ChooseTable(TConvertSession& session, const std::string& table) {
    auto* source = dynamic_cast<TTableSourceOptions*>(session.SourceSetOptions()->Source());
    source->TableOptions().SourceTable = table;
    source->SetItemName(table);
}

// The single-target page of a one-to-one session, built as the wizard builds it.
struct TSinglePage {
    std::unique_ptr<TConvertSession> Session;
    TSaveExcelDlg Page;
    TFileDestUIPackage Package;
    TFieldMapUIPackage FieldPackage;
    T1ItemDestSetController DestSet;
    TFileColumnMapController Fields;

    explicit TSinglePage(const char* convertType = "TableToExcel", const std::string& sessionFile = {}) {
        Session = NewSession(convertType);
        Package.SetItemType("Excel");
        DestSet.SetItemType("Excel");
        DestSet.SetModel(Session->DestSetOptions());
        DestSet.SetSourceSetOptions(Session->SourceSetOptions());
        Fields.SetSourceOptions(Session->SourceSetOptions()->Source());
        Fields.SetDestOptions(Options());
        Package.Bind(&Page);
        FieldPackage.Bind(&Page);
        DestSet.SetUIPackage(&Package);
        Fields.SetUIPackage(&FieldPackage);
        // A new session is not loaded into the page: the page's start values are its values.
        if (sessionFile.empty()) return;
        Session->LoadFromFile(sessionFile);
        DestSet.LoadAll();
        Fields.LoadAll();
    }
    TFileDestController& Dest() { return *dynamic_cast<TFileDestController*>(DestSet.DestController()); }
    TFileDestOptions* Options() const { return Session->DestSetOptions()->DestOptions(); }
    TExcelExportOptions* Export() const { return dynamic_cast<TExcelExportOptions*>(Options()->ExportOptions()); }
    QLineEdit* File() { return Package.FileName; }
    QSpinBox* Records() { return Child<QSpinBox>(&Page, "edtRecords"); }
    QCheckBox* Replace() { return Child<QCheckBox>(&Page, "chkReplaceExistFile"); }
    QComboBox* Sheet() { return Child<QComboBox>(&Page, "cbbSheetName"); }
    QTableWidget* Grid() { return Child<QTableWidget>(&Page, "grdFields"); }
    // What leaving the page checks.
    bool Leave() { return DestSet.ValidateAll() && Fields.ValidateAll(); }
    QStringList SheetList() {
        QStringList names;
        for (int i = 0; i < Sheet()->count(); ++i) names << Sheet()->itemText(i);
        return names;
    }
};

void TypeRecords(QSpinBox* box, int value) {
    box->setValue(value);
    ProcessEvents(1);
}

class TargetPagesTest : public ::testing::Test {
protected:
    void SetUp() override { Messages().Clear(); }
    void TearDown() override { SetOpenWithDesktopHook(nullptr); }
    pagetest::TDemoSource Demo;
};

}  // namespace

TEST_F(TargetPagesTest, NewSessionStartsWithTheSheetLookOnAndTheQuerySuggestion) {
    TSinglePage page;
    EXPECT_EQ(page.Export()->Look, WindowSheetLook());
    for (const char* box : {"chkDateCells", "chkNumberFormats", "chkHeaderStyle", "chkFreezeHeader", "chkAutoFilter",
                            "chkFitColumns"})
        EXPECT_TRUE(Child<QCheckBox>(&page.Page, box)->isChecked()) << box;
    EXPECT_TRUE(page.Replace()->isChecked());
    EXPECT_EQ(page.Records()->value(), 65536);
    EXPECT_FALSE(Child<QComboBox>(&page.Page, "cbbEncoding")->isVisibleTo(&page.Page));
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Documents() + "/query.xls");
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
    const TCase cases[] = {
        {"a.xls", 70000, 65536, "xls file sheet max records 65536."},
        {"a.XLS", 70000, 65536, "xls file sheet max records 65536."},
        {"a.xlsx", 70000, 70000, ""},
        {"a.xlsx", 2000000, 1048576, "xlsx file sheet max records 1048576."},
        {"a.xlsb", 1048576, 1048576, ""},
    };
    TSinglePage page;
    for (const auto& c : cases) {
        page.File()->clear();
        page.File()->setText(Q(Demo.Dir.File(c.File)));
        EXPECT_EQ(page.Records()->value(), IsXlsxFileName(c.File) ? 1048576 : 65536) << c.File;
        Messages().Clear();
        TypeRecords(page.Records(), c.Typed);
        EXPECT_EQ(page.Records()->value(), c.Kept) << c.File << " " << c.Typed;
        EXPECT_EQ(Messages().Last().toStdString(), c.Message) << c.File << " " << c.Typed;
        EXPECT_EQ(page.Export()->RecordLimit, c.Kept) << c.File;
    }
}

TEST_F(TargetPagesTest, SheetListOfAnExistingWorkbookAndNewSheet) {
    const std::string book = Demo.Dir.File("shop.xlsx");
    ASSERT_EQ(RunPython("import sys, openpyxl\n"
                        "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Summary'; ws['A1'] = 'x'\n"
                        "wb.create_sheet('Empty'); d = wb.create_sheet('Data'); d['A1'] = 'id'; wb.save(sys.argv[1])\n",
                        {book}),
              0);
    TSinglePage page;
    page.File()->setText(Q(Demo.Dir.File("missing.xlsx")));
    EXPECT_FALSE(page.Replace()->isEnabled());
    EXPECT_TRUE(page.SheetList().isEmpty());
    // Replacing the file offers no sheets; adding to it offers its non-empty sheets.
    page.File()->setText(Q(book));
    EXPECT_TRUE(page.Replace()->isEnabled());
    EXPECT_TRUE(page.SheetList().isEmpty());
    page.Replace()->setChecked(false);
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
    const TCase cases[] = {
        {"", Demo.Dir.File("a.xls"), "choice or input sheet name", "cbbSheetName"},
        {"Data", "", "Please input data file name.", "edtFileName"},
        {"Data", "   ", "Please input data file name.", "edtFileName"},
        {"Data", missingFolder, nullptr, "edtFileName"},
        {"Data", Demo.Dir.File("new.xls"), "", nullptr},
    };
    for (const auto& c : cases) {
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
        std::string expected = c.Message ? c.Message
                                         : "Can not create data file \"" + missingFolder + "\" : No such file or directory";
        EXPECT_EQ(Messages().Last().toStdString(), expected);
        EXPECT_EQ(page.Page.focusWidget() ? page.Page.focusWidget()->objectName().toStdString() : "",
                  std::string(c.Focus))
            << expected;
    }
    // The file that did not exist was created to test the path: one empty line.
    EXPECT_EQ(ReadFile(Demo.Dir.File("new.xls")), "\r\n");
}

TEST_F(TargetPagesTest, SessionValuesLoadIntoThePageAndBack) {
    const std::string file = Demo.Dir.File("orders.uld");
    WriteFile(file, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                    "SourceTable=orders\r\nDestFile=" + Demo.Dir.File("orders.xlsx") +
                        "\r\nSheetName=Orders\r\nSaveType=Replace\r\nRecordLimit=500000\r\nReplaceExistFile=-1\r\n"
                        "HeaderStyle=1\r\nMapColumns=1\r\nSelectedColumnNames=id|ordered\r\n"
                        "Fields=order_id###|day##yyyy-mm-dd#none\r\n");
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
    EXPECT_EQ(grid->item(1, TColumnMapView::colInclude)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(grid->isColumnHidden(TColumnMapView::colNumeric));

    Child<QCheckBox>(&page.Page, "chkFitColumns")->setChecked(true);
    page.Sheet()->setEditText("Orders 2");
    page.Dest().SaveAll();
    page.Fields.SaveAll();
    EXPECT_TRUE(page.Export()->Look.FitColumns && page.Export()->Look.HeaderStyle);
    EXPECT_FALSE(page.Export()->Look.DateCells);
    EXPECT_EQ(page.Export()->SheetName, "Orders 2");
    EXPECT_EQ(page.Export()->RecordLimit, 500000);
    EXPECT_EQ(page.Export()->SaveType, "Replace");
    const std::string saved = Demo.Dir.File("saved.uld");
    page.Session->SaveToFile(saved);
    TSinglePage again("TableToExcel", saved);
    EXPECT_EQ(again.Sheet()->currentText(), "Orders 2");
    EXPECT_EQ(again.Grid()->item(0, TColumnMapView::colDest)->text(), "order_id");
    EXPECT_TRUE(again.Session->Equals(page.Session.get()));
}

TEST_F(TargetPagesTest, SourceChangeSuggestsTheFileAndTheSheetOnce) {
    TSinglePage page;
    page.File()->setText(Q(Demo.Dir.File("exports/old.xls")));
    ChooseTable(*page.Session, "Order\"Lines\"/2024");
    page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("exports/orderlines_2024.xls"));
    EXPECT_EQ(page.Options()->DestFile(), Demo.Dir.File("exports/orderlines_2024.xls"));
    EXPECT_EQ(page.Sheet()->currentText().toStdString(), "Order\"Lines\"/2024");
    // The same source again keeps what the user typed since.
    page.File()->setText(Q(Demo.Dir.File("mine.xlsx")));
    page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("mine.xlsx"));
    EXPECT_EQ(page.Records()->value(), 1048576);
    ChooseTable(*page.Session, "customers");
    page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
    EXPECT_EQ(page.File()->text().toStdString(), Demo.Dir.File("customers.xls"));
    EXPECT_EQ(page.Records()->value(), 65536);
}

TEST_F(TargetPagesTest, ColumnMapOfTheDemoTableAndTheDuplicateNameCheck) {
    TSinglePage page;
    ChooseTable(*page.Session, "customers");
    page.Page.show();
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
    auto* box = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 90);
    EXPECT_EQ(box->itemText(0), "Not A Date");
    EXPECT_EQ(box->itemText(1), "Auto Detect");
    box->setCurrentIndex(box->findText("dd.mm.yyyy"));
    QTest::keyClick(box, Qt::Key_Return);
    ProcessEvents(2);
    EXPECT_EQ(grid->item(2, TColumnMapView::colDateFormat)->text(), "dd.mm.yyyy");
    grid->item(2, TColumnMapView::colDateFormat)->setText("");

    page.File()->setText(Q(Demo.Dir.File("c.xls")));
    page.Sheet()->setEditText("customers");
    grid->item(1, TColumnMapView::colDest)->setText("id");
    Messages().Clear();
    EXPECT_FALSE(page.Leave());
    EXPECT_EQ(Messages().Last(), "field #2 should not same as field #1 please change it.");
    grid->item(1, TColumnMapView::colDest)->setText("customer");
    Child<QPushButton>(&page.Page, "btnSelectNoneFields")->click();
    EXPECT_FALSE(page.Leave());
    EXPECT_EQ(Messages().Last(), "please select table fields.");
    Child<QPushButton>(&page.Page, "btnSelectAllFields")->click();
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
    SetOpenWithDesktopHook([&](const std::string& path) { opened.push_back(path); });
    TSinglePage page;
    page.File()->setText(Q(Demo.Dir.File("view.xlsx")));
    page.Dest().ViewOutput();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(Messages().Last().toStdString(), "\"" + Demo.Dir.File("view.xlsx") + "\" does not exist.");
    WriteFile(Demo.Dir.File("view.xlsx"), "x");
    page.Dest().ViewOutput();
    EXPECT_EQ(opened, (std::vector<std::string>{Demo.Dir.File("view.xlsx")}));
}

// ---- The set page ------------------------------------------------------------------

namespace {
struct TSetPage {
    std::unique_ptr<TConvertSession> Session = NewSession("TableSetToExcelSet");
    TSaveExcelSetEnhanceDlg Page;
    TExcelDestSetContainUIPackage Package;
    TFieldMapUIPackage FieldPackage;
    TExcelDestSetContainController Contain;
    TFileColumnMapController Fields;

    explicit TSetPage(const std::string& sessionFile = {}) {
        Contain.SetModel(Options());
        Fields.SetSourceOptions(Session->SourceSetOptions()->Source());
        Fields.SetDestOptions(Session->DestSetOptions()->DestOptions());
        Package.Bind(&Page);
        FieldPackage.Bind(&Page);
        Contain.SetUIPackage(&Package);
        Fields.SetUIPackage(&FieldPackage);
        if (sessionFile.empty()) return;
        Session->LoadFromFile(sessionFile);
        Contain.LoadAll();
        Fields.LoadAll();
    }
    TExcelDestSetContainOptions* Options() const {
        return dynamic_cast<TExcelDestSetContainOptions*>(
            dynamic_cast<TNItemDestSetOptions*>(Session->DestSetOptions())->Contain());
    }
};
}  // namespace

TEST_F(TargetPagesTest, SetPageStoreTypeFileTypeAndRecords) {
    TSetPage page;
    QWidget* p = &page.Page;
    // The documents folder's export_tables is made when the page is.
    EXPECT_EQ(Child<QLineEdit>(p, "edtDataFolder")->text().toStdString(), Demo.Documents() + "/export_tables");
    EXPECT_TRUE(DirectoryExists(Demo.Documents() + "/export_tables"));
    EXPECT_TRUE(Child<QRadioButton>(p, "rbOneTableOneFile")->isChecked());
    EXPECT_TRUE(Child<QLineEdit>(p, "edtDataFolder")->isEnabled());
    EXPECT_FALSE(Child<QLineEdit>(p, "edtFileName")->isEnabled());
    EXPECT_EQ(page.Options()->Look, WindowSheetLook());
    EXPECT_TRUE(Child<QCheckBox>(p, "chkAutoFilter")->isChecked());

    Child<QRadioButton>(p, "rbOneTableOneSheet")->setChecked(true);
    EXPECT_FALSE(Child<QLineEdit>(p, "edtDataFolder")->isEnabled());
    EXPECT_TRUE(Child<QLineEdit>(p, "edtFileName")->isEnabled());
    EXPECT_EQ(page.Options()->StoreType, "1 Table 1 Sheet");

    auto* file = Child<QLineEdit>(p, "edtFileName");
    auto* records = Child<QSpinBox>(p, "edtRecords");
    file->setText(Q(Demo.Dir.File("all.xls")));
    Child<QRadioButton>(p, "rbXlsx")->setChecked(true);
    EXPECT_EQ(file->text().toStdString(), Demo.Dir.File("all.xlsx"));
    EXPECT_EQ(records->value(), 1048576);
    EXPECT_EQ(page.Options()->FileType, "Xlsx (Excel 2007)");
    Child<QRadioButton>(p, "rbXls")->setChecked(true);
    EXPECT_EQ(file->text().toStdString(), Demo.Dir.File("all.xls"));
    EXPECT_EQ(records->value(), 65536);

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
        Messages().Clear();
        TypeRecords(records, c.Typed);
        EXPECT_EQ(records->value(), c.Kept) << c.File;
        EXPECT_EQ(Messages().Last().toStdString(), c.Message) << c.File;
        EXPECT_EQ(page.Options()->RecordLimit, c.Kept) << c.File;
    }
}

TEST_F(TargetPagesTest, SetPageChecksBeforeLeaving) {
    struct TCase {
        const char* Store;
        std::string Folder;
        std::string File;
        std::string Message;
        const char* Focus;
    };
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
        TSetPage page;
        page.Page.show();
        Child<QRadioButton>(&page.Page, c.Store)->setChecked(true);
        Child<QLineEdit>(&page.Page, "edtDataFolder")->setText(Q(c.Folder));
        Child<QLineEdit>(&page.Page, "edtFileName")->setText(Q(c.File));
        Messages().Clear();
        bool left = page.Contain.ValidateAll() && page.Fields.ValidateAll();
        EXPECT_EQ(left, c.Message.empty()) << c.Message;
        EXPECT_EQ(Messages().Last().toStdString(), c.Message);
        if (!c.Focus) continue;
        EXPECT_EQ(page.Page.focusWidget() ? page.Page.focusWidget()->objectName().toStdString() : "", c.Focus);
    }
}

TEST_F(TargetPagesTest, SetPageLoadsAFileAndMapsColumnsOnlyWhenAsked) {
    const std::string file = Demo.Dir.File("shop.ula");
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
    EXPECT_TRUE(page.Fields.ValidateAll());

    // Switched on over the first table of the set: the grid with its numeric marks.
    page.Session->SourceSetOptions()->SelectItem(0);
    page.Session->SourceSetOptions()->ConfigItem(0);
    page.Page.show();
    mapColumns->setChecked(true);
    auto* grid = Child<QTableWidget>(p, "grdFields");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(grid->isColumnHidden(TColumnMapView::colNumeric));
    ASSERT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->item(0, TColumnMapView::colNumeric)->checkState(), Qt::Checked);
    EXPECT_EQ(grid->item(1, TColumnMapView::colNumeric)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(page.Session->SourceSetOptions()->Source()->MapColumns);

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
    SetOpenWithDesktopHook([&](const std::string& path) { opened.push_back(path); });
    TSetPage page;
    page.Contain.ViewOutput();
    Child<QRadioButton>(&page.Page, "rbOneTableOneSheet")->setChecked(true);
    WriteFile(Demo.Dir.File("all.xls"), "x");
    Child<QLineEdit>(&page.Page, "edtFileName")->setText(Q(Demo.Dir.File("all.xls")));
    page.Contain.ViewOutput();
    EXPECT_EQ(opened, (std::vector<std::string>{Demo.Documents() + "/export_tables", Demo.Dir.File("all.xls")}));
}

// ---- The item map page --------------------------------------------------------------

TEST_F(TargetPagesTest, ItemMapListsTheChosenTablesAndStoresThem) {
    auto session = NewSession("TableSetToExcelSet");
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(set->Choice());
    choice->ItemsOptions().SelectedItems = {"customers", "orders", "products"};
    auto* map = dynamic_cast<TNToNItemMapOptions*>(session->ItemMapOptions());

    TItemMapDlg page;
    TItemMapUIPackage package;
    TNToNItemMapController controller;
    controller.SetConvertType(session->ConvertTypeOptions());
    controller.SetModel(map);
    package.Bind(&page);
    controller.SetUIPackage(&package);
    controller.LoadAll();
    controller.RefreshFromSource();

    QTableWidget* grid = Child<QTableWidget>(&page, "grdTables");
    ASSERT_EQ(grid->rowCount(), 3);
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
    controller.SaveAll();
    ASSERT_EQ(map->Items().size(), 3u);
    EXPECT_EQ(map->Items()[1], (TItemMapItem{true, "orders", ""}));
    EXPECT_TRUE(map->SourceColumnOptions()->IncludeAllSourceItems);

    // "..." opens the table in the data viewer.
    QString title;
    int rows = -1;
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
    controller.RefreshFromSource();
    Messages().Clear();
    EXPECT_FALSE(controller.ValidateAll());
    EXPECT_EQ(Messages().Last(), "please select items");
}

// ---- From the page to the file ------------------------------------------------------

TEST_F(TargetPagesTest, LeavingWithANewFileThenRunningWritesAWorkbookOverThePathTest) {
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

        TConvertSessionExecutor executor;
        TLogConvertOutputer outputer;
        outputer.LogFile = Demo.Dir.File("run.log");
        executor.SetSession(page.Session.get());
        executor.SetOutputer(&outputer);
        EXPECT_TRUE(executor.Execute());
        EXPECT_TRUE(executor.FailedItems().empty()) << ReadFile(Demo.Dir.File("run.log"));
        std::string out;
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
    const TCase cases[] = {
        {"orders.uld", "TableToExcel", "orders.xlsx", "orders",
         {"id", "customer_id", "product_id", "quantity", "ordered_at", "amount"}},
        {"top_customers.ulq", "QueryToExcel", "customers.xlsx", "Top customers",
         {"customer", "city", "card_number", "joined", "orders", "total"}},
        {"sales.uls", "TableSetToExcel", "sales.xlsx", "Sales", {"region", "quarter", "revenue", "units"}},
    };
    for (const auto& c : cases) {
        TSinglePage page(c.ConvertType, SourceDir() + "/examples/" + c.File);
        EXPECT_EQ(page.File()->text().toStdString(), c.DestFile) << c.File;
        EXPECT_EQ(page.Sheet()->currentText().toStdString(), c.Sheet) << c.File;
        // "RecordLimit=0": as many rows as the format takes.
        EXPECT_EQ(page.Records()->value(), 0) << c.File;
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

    TSetPage set(SourceDir() + "/examples/shop.ula");
    EXPECT_TRUE(Child<QRadioButton>(&set.Page, "rbOneTableOneSheet")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(&set.Page, "rbXlsx")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(&set.Page, "edtFileName")->text(), "shop.xlsx");
    EXPECT_EQ(Child<QLineEdit>(&set.Page, "edtDataFolder")->text(), "tables");
    EXPECT_FALSE(Child<QCheckBox>(&set.Page, "cbMapColumns")->isChecked());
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
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    PsqlRun(pg, "drop schema if exists pages_pg cascade; create schema pages_pg;"
                "create table pages_pg.\"Order Lines\" (id integer, shipped date, amount numeric(12,2), \"a.b\" text);"
                "insert into pages_pg.\"Order Lines\" values (1, '2024-03-05', 49.80, 'x'), (2, null, 6.50, 'y');");
    TWizardDb db(pg);
    {
        TSinglePage page;
        auto* source = dynamic_cast<TTableSourceOptions*>(page.Session->SourceSetOptions()->Source());
        source->SetSchema("pages_pg");
        ChooseTable(*page.Session, "Order Lines");
        page.Page.show();
        page.Fields.RefreshFromSource();
        page.Dest().RefreshFromSource(page.Session->SourceSetOptions());
        EXPECT_EQ(page.File()->text().toStdString(), Demo.Documents() + "/order lines.xls");
        QTableWidget* grid = page.Grid();
        ASSERT_EQ(grid->rowCount(), 4);
        EXPECT_EQ(grid->item(1, TColumnMapView::colDateFormat)->text(), "yyyy-mm-dd");
        EXPECT_EQ(grid->item(3, TColumnMapView::colDest)->text(), "a_b");
        page.Fields.SaveAll();
        EXPECT_EQ(page.Options()->NumericColumns, (std::vector<std::string>{"id", "amount"}));
    }

    auto session = NewSession("TableSetToExcelSet");
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
    auto* choice = dynamic_cast<TSchemaChoiceOptions*>(set->Choice());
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
    OnModal([&](QWidget* d) {
        if (auto* table = d->findChild<QTableView*>()) rows = table->model()->rowCount();
        d->close();
    });
    auto* grid = Child<QTableWidget>(&page, "grdTables");
    grid->cellWidget(0, TItemMapView::colSourceItem)->findChild<QToolButton*>("btnViewItem")->click();
    EXPECT_EQ(rows, 2) << Messages().Last().toStdString();
}
