// The four export wizards driven end to end as a user would: against the demo SQLite
// database (the PostgreSQL server in PostgresWizards_test.cpp), choose the source, the target, the columns and
// the rows, run, save the session, and compare the written workbook with the one the
// command line writes from that session. Also: Back and Next keep every value, Cancel ends
// the wizard, and each example session opens on the summary page with its values.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/GridDataConverter.h"
#include "ui/run/ConvertSessionExecuteController.h"
#include "ui/run/SessionSaveDlg.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/ViewConfiguration.h"
#include "ui/MainForm.h"
#include "ui/wizard/WizardTestSupport.h"
#include "ui/wizard/WizardTest.h"

using namespace uitest;
using namespace testsupport;
using namespace wizardtest;


// For each convert type, the step captions must match the page window titles by position, and the
// wizard must start on its first page with no usable Back. A Cancel click must finish the wizard
// and leave no current page. Only TableSetToExcelSet adds a Map step.
TEST(Wizards, EveryConvertTypeBuildsItsPagesAndStepsAndCancelEndsIt) {
    TempDir dir;
    TWizardDb db(DemoDatabase(dir));
    TWizardTest t(db);
    struct TCase {
        const char* ConvertType;
        QStringList Steps;
    };
    const TCase cases[] = {
        {"TableToExcel", {"Source", "Target", "Summary", "Convert"}},
        {"QueryToExcel", {"Source", "Target", "Summary", "Convert"}},
        {"TableSetToExcel", {"Open Source", "Target", "Summary", "Convert"}},
        {"TableSetToExcelSet", {"Open Source", "Target", "Map", "Summary", "Convert"}},
    };
    for (const auto& c : cases) {
        TConvertWizard* w = t.Start(c.ConvertType);
        QStringList steps;
        for (const auto& s : w->Steps()) steps << QString::fromStdString(s.Caption);
        EXPECT_EQ(steps, c.Steps) << c.ConvertType;
        // This is an ASSERT because the loop below reads Pages()[i] against Steps by the same
        // index.
        ASSERT_EQ(w->Pages().size(), static_cast<std::size_t>(c.Steps.size()));
        for (std::size_t i = 0; i < w->Pages().size(); ++i)
            EXPECT_EQ(w->Pages()[i]->windowTitle(), c.Steps[static_cast<int>(i)]) << c.ConvertType;
        EXPECT_EQ(w->CurrentPage(), w->Pages().front().get());
        // Nothing comes before the first page.
        QPushButton* back = w->Pages().front()->BackButton();
        // The first page may have a Back button; it fails only if it is both shown and enabled.
        EXPECT_FALSE(back->isVisible() && back->isEnabled()) << c.ConvertType;
        QTest::mouseClick(w->CurrentPage()->CancelButton(), Qt::LeftButton);
        EXPECT_TRUE(w->Finished());
        EXPECT_EQ(w->CurrentPage(), nullptr);
    }
}

// A table export that leaves out product_id, renames amount, skips one row and takes four. The
// workbook must show all of this, and the saved session run from the command line must write the
// same file.
TEST(Wizards, TableExportRunsAndItsSavedSessionWritesTheSameFromTheCommandLine) {
    TempDir dir;
    std::string db = DemoDatabase(dir);
    TWizardDb source(db);
    TWizardTest t(source);
    TConvertWizard* w = t.Start("TableToExcel");

    // Source: the orders table.
    t.Choose(t.Control<QComboBox>("cbbSourceTable"), "orders");
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->DestPage());
    // Target: the file, a sheet name, and the columns: leave product_id out, rename amount.
    std::string xlsx = dir.File("out/orders.xlsx");
    // The target goes into a subfolder, which is made before its path is typed in.
    QDir().mkpath(QString::fromStdString(dir.File("out")));
    t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
    // Events are processed so the page sees the new file name before the sheet and column edits.
    ProcessEvents(1);
    t.Control<QComboBox>("cbbSheetName")->setCurrentText("Orders 2024");
    auto* fields = t.Control<QTableWidget>("grdFields");
    // orders has six columns. In the grid, column 0 holds the tick, column 1 the source name and
    // column 2 the target name; row 2 is product_id and row 5 is amount.
    ASSERT_EQ(fields->rowCount(), 6);
    EXPECT_EQ(fields->item(2, 1)->text(), "product_id");
    fields->item(2, 0)->setCheckState(Qt::Unchecked);
    fields->item(5, 2)->setText("Amount");
    ProcessEvents(1);
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->SummaryPage());
    // Rows: skip one, take four.
    t.Choose(t.Control<QComboBox>("cbbConvertRows"), "Part");
    // Part with 4 rows and 1 skipped drops the first order (1001) and writes the next four, which
    // the dump checks below confirm.
    t.Control<QSpinBox>("edtConvertRows")->setValue(4);
    t.Control<QSpinBox>("edtSkipRows")->setValue(1);
    t.Control<QLineEdit>("edtLogFile")->setText(QString::fromStdString(dir.File("wizard.log")));
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->RunPage());
    EXPECT_TRUE(t.Control<QPushButton>("btnClose")->isEnabled());
    // Next returns with Close enabled, so the run has ended before the output is read.
    std::string memo = S(t.Control<QPlainTextEdit>("memOutput")->toPlainText());
    EXPECT_NE(memo.find("Converting..."), std::string::npos) << memo;

    std::string session = dir.File("orders.uld");
    // On a failed save, the last message is printed to explain why.
    t.SaveSession(session);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(session))) << Messages().Last().toStdString();
    std::string dump = Dump(xlsx);
    EXPECT_NE(dump.find("# Orders 2024"), std::string::npos) << dump;
    EXPECT_NE(dump.find("'id'|'customer_id'|'quantity'|'ordered_at'|'Amount'"), std::string::npos) << dump;
    // Six newlines: the sheet title line, the header and four rows. This proves that exactly four
    // rows were taken after the skip.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 6) << dump;  // title, header, four rows
    EXPECT_NE(dump.find("1002|"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("1001|"), std::string::npos) << dump;
    // Runs the saved session from the command line against the same SQLite file and compares that
    // workbook with this one.
    CompareWithCommandLine(session, {xlsx}, {"dbtype=SQLite", "database=" + db}, dir);
}

TEST(Wizards, QueryExportRunsAndItsSavedSessionWritesTheSameFromTheCommandLine) {
    TempDir dir;
    std::string db = DemoDatabase(dir);
    TWizardDb source(db);
    TWizardTest t(source);
    TConvertWizard* w = t.Start("QueryToExcel");
    t.Control<QPlainTextEdit>("edtSql")->setPlainText(
        "select c.name as customer, c.city,\n  count(o.id) as orders, sum(o.amount) as total\n"
        "from customers c left join orders o on o.customer_id = c.id\ngroup by c.id order by c.id");
    // btnGetFields runs the query into grdData; the demo data gives five rows.
    t.Click("btnGetFields");
    EXPECT_EQ(t.Control<QTableWidget>("grdData")->rowCount(), 5);
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->DestPage());
    // The suggestion follows the query: "data" in the documents folder.
    EXPECT_TRUE(t.Control<QLineEdit>("edtFileName")->text().endsWith("/data.xls"))
        << t.Control<QLineEdit>("edtFileName")->text().toStdString();
    std::string xlsx = dir.File("customers.xlsx");
    t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
    t.Control<QComboBox>("cbbSheetName")->setCurrentText("Top customers");
    ProcessEvents(1);
    t.Next();
    // Two Next clicks: target to summary, then summary to run.
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->RunPage());
    std::string session = dir.File("top.ulq");
    t.SaveSession(session);
    std::string text = ReadFile(session);
    // The session stores the multi-line SQL on one line, with each newline written as {<br>}.
    EXPECT_NE(text.find("Sql=select c.name as customer, c.city,{<br>}  count(o.id)"), std::string::npos) << text;
    std::string dump = Dump(xlsx);
    // The city and the order count follow the name, in select-list order.
    EXPECT_NE(dump.find("'Ada Lovelace'|'London'|2|"), std::string::npos) << dump;
    CompareWithCommandLine(session, {xlsx}, {"dbtype=SQLite", "database=" + db}, dir);
}

TEST(Wizards, SimilarTablesIntoOneSheetAndItsSavedSession) {
    TempDir dir;
    std::string db = DemoDatabase(dir);
    TWizardDb source(db);
    TWizardTest t(source);
    TConvertWizard* w = t.Start("TableSetToExcel");
    // Select None clears every tick, so only the two ticked sales tables are exported.
    t.Click("btnSelectNone");
    // Tick finds the names in column 1 of the table list.
    t.Tick(t.Control<QTableWidget>("grdTableList"), 1, {"sales_2023", "sales_2024"});
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->DestPage());
    std::string xlsx = dir.File("sales.xlsx");
    t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
    t.Control<QComboBox>("cbbSheetName")->setCurrentText("Sales");
    ProcessEvents(1);
    t.Next();
    // If the target page refuses to move on, the last message says why.
    ASSERT_EQ(w->CurrentPage(), w->SummaryPage()) << Messages().Last().toStdString();
    std::string summary = S(t.Control<QPlainTextEdit>("memSummary")->toPlainText());
    EXPECT_NE(summary.find("From : "), std::string::npos) << summary;
    EXPECT_NE(summary.find("To : "), std::string::npos) << summary;
    t.Next();
    std::string session = dir.File("sales.uls");
    t.SaveSession(session);
    std::string dump = Dump(xlsx);
    EXPECT_NE(dump.find("# Sales"), std::string::npos) << dump;
    // Rows of both tables are written into the one Sales sheet.
    EXPECT_NE(dump.find("'North'|1|12500.5|410"), std::string::npos) << dump;
    EXPECT_NE(dump.find("'South'|2|11005.9|362"), std::string::npos) << dump;
    CompareWithCommandLine(session, {xlsx}, {"dbtype=SQLite", "database=" + db}, dir);
}

TEST(Wizards, TablesEachIntoItsOwnSheetAndEachIntoItsOwnFile) {
    TempDir dir;
    std::string db = DemoDatabase(dir);
    TWizardDb source(db);
    // The same source runs twice: first every table into its own sheet of one file, then each
    // table into its own file in a folder.
    for (bool ownFiles : {false, true}) {
        // Each round gets a new TWizardTest and its own wizard.
        TWizardTest t(source);
        TConvertWizard* w = t.Start("TableSetToExcelSet");
        t.Click("btnSelectNone");
        t.Tick(t.Control<QTableWidget>("grdTableList"), 1, {"customers", "products", "orders"});
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->DestPage());
        std::string folder = dir.File(ownFiles ? "tables" : "sheets");
        QDir().mkpath(QString::fromStdString(folder));
        t.Control<QRadioButton>("rbXlsx")->setChecked(true);
        if (ownFiles) {
            t.Control<QRadioButton>("rbOneTableOneFile")->setChecked(true);
            t.Control<QLineEdit>("edtDataFolder")->setText(QString::fromStdString(folder));
        } else {
            t.Control<QRadioButton>("rbOneTableOneSheet")->setChecked(true);
            t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(folder + "/shop.xlsx"));
        }
        ProcessEvents(1);
        t.Next();
        // Only TNToNWizard has a map page, hence the cast. Its grid lists one row per ticked
        // table, three here.
        ASSERT_EQ(w->CurrentPage(), static_cast<TNToNWizard*>(w)->MapPage());
        EXPECT_EQ(t.Control<QTableWidget>("grdTables")->rowCount(), 3);
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->SummaryPage());
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->RunPage());
        EXPECT_EQ(t.Control<QPushButton>("btnView")->text(), "View Last");
        std::string session = dir.File(ownFiles ? "files.ula" : "sheets.ula");
        t.SaveSession(session);
        std::vector<std::string> files;
        if (ownFiles) {
            // In the own-files case each table is written to the chosen folder as <table>.xlsx.
            for (const char* n : {"customers", "products", "orders"}) files.push_back(folder + "/" + n + ".xlsx");
        } else {
            files.push_back(folder + "/shop.xlsx");
            std::string dump = Dump(files[0]);
            // In the one-file case each table gets its own sheet, titled with the table name.
            EXPECT_NE(dump.find("# customers\n"), std::string::npos) << dump;
            EXPECT_NE(dump.find("# products\n"), std::string::npos) << dump;
            EXPECT_NE(dump.find("# orders\n"), std::string::npos) << dump;
        }
        CompareWithCommandLine(session, files, {"dbtype=SQLite", "database=" + db}, dir);
    }
}

TEST(Wizards, BackAndNextKeepEveryValue) {
    TempDir dir;
    TWizardDb source(DemoDatabase(dir));
    TWizardTest t(source);
    TConvertWizard* w = t.Start("TableToExcel");
    t.Choose(t.Control<QComboBox>("cbbSourceTable"), "orders");
    t.Next();
    std::string xlsx = dir.File("keep.xlsx");
    t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
    t.Control<QComboBox>("cbbSheetName")->setCurrentText("Kept");
    t.Control<QCheckBox>("chkReplaceExistFile")->setChecked(false);
    t.Control<QTableWidget>("grdFields")->item(1, 0)->setCheckState(Qt::Unchecked);
    t.Control<QTableWidget>("grdFields")->item(0, 2)->setText("Order");
    ProcessEvents(1);
    t.Next();
    t.Choose(t.Control<QComboBox>("cbbConvertRows"), "Part");
    t.Control<QSpinBox>("edtConvertRows")->setValue(3);
    t.Control<QSpinBox>("edtSkipRows")->setValue(2);
    t.Control<QSpinBox>("edtErrorsToAllow")->setValue(7);
    ProcessEvents(1);

    // Two rounds of Back, Back, Next, Next. Each time, the target page must show its edits, the
    // first page its table, and the summary its row choices.
    for (int round = 0; round < 2; ++round) {
        t.Back();
        ASSERT_EQ(w->CurrentPage(), w->DestPage());
        EXPECT_EQ(S(t.Control<QLineEdit>("edtFileName")->text()), xlsx);
        EXPECT_EQ(t.Control<QComboBox>("cbbSheetName")->currentText(), "Kept");
        EXPECT_FALSE(t.Control<QCheckBox>("chkReplaceExistFile")->isChecked());
        EXPECT_EQ(t.Control<QTableWidget>("grdFields")->item(1, 0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(t.Control<QTableWidget>("grdFields")->item(0, 2)->text(), "Order");
        t.Back();
        ASSERT_EQ(w->CurrentPage(), w->Pages().front().get());
        EXPECT_EQ(t.Control<QComboBox>("cbbSourceTable")->currentText(), "orders");
        t.Next();
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->SummaryPage()) << Messages().Last().toStdString();
        EXPECT_EQ(t.Control<QComboBox>("cbbConvertRows")->currentText(), "Part");
        EXPECT_EQ(t.Control<QSpinBox>("edtConvertRows")->value(), 3);
        EXPECT_EQ(t.Control<QSpinBox>("edtSkipRows")->value(), 2);
        EXPECT_EQ(t.Control<QSpinBox>("edtErrorsToAllow")->value(), 7);
    }
    // And the session holds them.
    w->ViewConfiguration()->FormToSession();
    std::string saved = dir.File("keep.uld");
    w->Session()->SaveToFile(saved);
    std::string text = ReadFile(saved);
    // ReplaceExistFile=0 records the unticked box. LoadRowsType=Part, LoadRows=3 and SkipRows=2
    // record the row choice.
    for (const char* key : {"SourceTable=orders", "SheetName=Kept", "ReplaceExistFile=0", "LoadRowsType=Part",
                            "LoadRows=3", "SkipRows=2", "ErrorsToAllow=7"})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
}

TEST(Wizards, QueryTextSurvivesBackAndNext) {
    TempDir dir;
    TWizardDb source(DemoDatabase(dir));
    TWizardTest t(source);
    TConvertWizard* w = t.Start("QueryToExcel");
    const QString sql = "select name,\n  city from customers";
    t.Control<QPlainTextEdit>("edtSql")->setPlainText(sql);
    t.Next();  // no "Show Data": leaving the page tells the target page all the same
    ASSERT_EQ(w->CurrentPage(), w->DestPage());
    // The two select columns reach the field grid even though Show Data was never clicked.
    EXPECT_EQ(t.Control<QTableWidget>("grdFields")->rowCount(), 2);
    t.Back();
    // Back brings the query text back unchanged, newline included.
    EXPECT_EQ(t.Control<QPlainTextEdit>("edtSql")->toPlainText(), sql);
}

// Each example session, beside the demo database, opens on the summary page; Back shows
// its values on the earlier pages.
TEST(Wizards, ExampleSessionsOpenOnTheSummaryWithTheirValues) {
    TempDir dir;
    TWizardDb source(DemoDatabase(dir));
    struct TCase {
        const char* File;
        std::function<void(TWizardTest&)> Check;  // on the first page
        const char* DestFile;                     // on the target page ("" for the set page)
    };
    // Each case names an example session, a check run on its first page, and the end of the target
    // file name. The set-to-set session has no single file and checks its radio buttons instead.
    const TCase cases[] = {
        {"orders.uld", [](TWizardTest& t) { EXPECT_EQ(t.Control<QComboBox>("cbbSourceTable")->currentText(), "orders"); },
         "orders.xlsx"},
        {"top_customers.ulq",
         [](TWizardTest& t) {
             EXPECT_TRUE(t.Control<QPlainTextEdit>("edtSql")->toPlainText().startsWith(
                 "select c.name as customer, c.city, c.card_number, c.joined,\n"));
         },
         "customers.xlsx"},
        {"sales.uls",
         [](TWizardTest& t) {
             auto* grid = t.Control<QTableWidget>("grdTableList");
             QStringList ticked;
             for (int r = 0; r < grid->rowCount(); ++r)
                 if (grid->item(r, 0)->checkState() == Qt::Checked) ticked << grid->item(r, 1)->text();
             EXPECT_EQ(ticked, QStringList({"sales_2023", "sales_2024"}));
         },
         "sales.xlsx"},
        {"shop.ula",
         [](TWizardTest& t) {
             auto* grid = t.Control<QTableWidget>("grdTableList");
             QStringList ticked;
             for (int r = 0; r < grid->rowCount(); ++r)
                 if (grid->item(r, 0)->checkState() == Qt::Checked) ticked << grid->item(r, 1)->text();
             // shop.ula ticks three tables, read in grid order.
             EXPECT_EQ(ticked, QStringList({"customers", "orders", "products"}));
         },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        std::string file = dir.File(c.File);
        // The example is copied into the temp folder beside demo.db.
        WriteFile(file, ReadFile(SourceDir() + "/examples/" + c.File));
        TWizardTest t(source);
        // The wizard type is taken from the session file itself, not from a chosen convert type.
        t.Wizard = t.Factory.NewWizard(TConvertTypeOptions::FromSessionFile(file));
        TConvertWizard* w = t.Wizard.get();
        // Messages are cleared so that any message raised while opening the session fails the
        // check below.
        Messages().Clear();
        w->OpenSession(file);
        ProcessEvents(2);
        ASSERT_EQ(w->CurrentPage(), w->SummaryPage());
        EXPECT_TRUE(Messages().Texts.empty()) << Messages().Last().toStdString();
        std::string summary = S(t.Control<QPlainTextEdit>("memSummary")->toPlainText());
        // rfind from position 0 checks that the summary starts with "From : ".
        EXPECT_EQ(summary.rfind("From : ", 0), 0u) << summary;
        EXPECT_NE(summary.find("\nTo : "), std::string::npos) << summary;
        // All four examples are expected to hold 50 errors allowed and All rows.
        EXPECT_EQ(t.Control<QSpinBox>("edtErrorsToAllow")->value(), 50);
        EXPECT_EQ(t.Control<QComboBox>("cbbConvertRows")->currentText(), "All");
        t.Back();
        // Set-to-set wizards step back through the map page (three tables) to a target page set to
        // one sheet per table, xlsx, in shop.xlsx.
        if (auto* map = dynamic_cast<TNToNWizard*>(w)) {
            ASSERT_EQ(w->CurrentPage(), map->MapPage());
            EXPECT_EQ(t.Control<QTableWidget>("grdTables")->rowCount(), 3);
            t.Back();
            ASSERT_EQ(w->CurrentPage(), w->DestPage());
            EXPECT_TRUE(t.Control<QRadioButton>("rbOneTableOneSheet")->isChecked());
            EXPECT_TRUE(t.Control<QRadioButton>("rbXlsx")->isChecked());
            EXPECT_TRUE(t.Control<QLineEdit>("edtFileName")->text().endsWith("shop.xlsx"));
        } else {
            ASSERT_EQ(w->CurrentPage(), w->DestPage());
            EXPECT_TRUE(t.Control<QLineEdit>("edtFileName")->text().endsWith(c.DestFile))
                << t.Control<QLineEdit>("edtFileName")->text().toStdString();
        }
        t.Back();
        ASSERT_EQ(w->CurrentPage(), w->Pages().front().get());
        c.Check(t);
        // Walking back through the pages must raise no message either.
        EXPECT_TRUE(Messages().Texts.empty()) << Messages().Last().toStdString();
    }
}

// A session's relative names (target file, target folder) mean its own folder, in the
// window as on the command line, whatever folder the program runs in; saved again, they
// stay relative.
TEST(Wizards, ExampleSessionsResolveTheirNamesAgainstTheirOwnFolder) {
    TempDir dir;
    const std::string db = DemoDatabase(dir);
    TWizardDb source(db);
    // The sessions sit in one folder and the program runs in another. A name resolved against the
    // working directory would land in elsewhere.
    const std::string sessions = dir.File("sessions"), elsewhere = dir.File("elsewhere");
    // tables is made beforehand because shop.ula's DestFolder names it.
    QDir().mkpath(QString::fromStdString(sessions + "/tables"));
    QDir().mkpath(QString::fromStdString(elsewhere));
    struct TCase {
        const char* File;
        const char* Written;   // relative to the session's folder
        const char* Relative;  // the line that stays as it was when saved
    };
    const TCase cases[] = {
        {"orders.uld", "orders.xlsx", "DestFile=orders.xlsx"},
        {"top_customers.ulq", "customers.xlsx", "DestFile=customers.xlsx"},
        {"sales.uls", "sales.xlsx", "DestFile=sales.xlsx"},
        {"shop.ula", "shop.xlsx", "DestFolder=tables"},
    };
    // The starting directory is kept so each case can restore it.
    const auto started = std::filesystem::current_path();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        std::string file = sessions + "/" + c.File;
        WriteFile(file, ReadFile(SourceDir() + "/examples/" + c.File));
        // Running from elsewhere means relative names would go wrong if resolved against the
        // working directory.
        std::filesystem::current_path(elsewhere);
        {
            // The block scope destroys the wizard before the working directory is checked below.
            TWizardTest t(source);
            t.Wizard = t.Factory.NewWizard(TConvertTypeOptions::FromSessionFile(file));
            TConvertWizard* w = t.Wizard.get();
            Messages().Clear();
            w->OpenSession(file);
            ProcessEvents(2);
            ASSERT_EQ(w->CurrentPage(), w->SummaryPage());
            // Back to the target page and on again: its checks find the session's folder.
            t.Back();
            // Set-to-set wizards have a map page between target and summary, so they take one step
            // more each way.
            bool map = dynamic_cast<TNToNWizard*>(w) != nullptr;
            if (map) t.Back();
            ASSERT_EQ(w->CurrentPage(), w->DestPage());
            t.Next();
            if (map) t.Next();
            // Re-entering the target page reruns its checks, which must find the session's folder.
            ASSERT_EQ(w->CurrentPage(), w->SummaryPage()) << Messages().Last().toStdString();
            EXPECT_TRUE(Messages().Texts.empty()) << Messages().Last().toStdString();
            t.Next();
            ASSERT_EQ(w->CurrentPage(), w->RunPage());
            EXPECT_TRUE(QFile::exists(QString::fromStdString(sessions + "/" + c.Written)))
                << S(t.Control<QPlainTextEdit>("memOutput")->toPlainText());
            // Nothing may be written relative to the working directory.
            EXPECT_FALSE(QFile::exists(QString::fromStdString(elsewhere + "/" + c.Written)));
            t.SaveSession(file);
            // The saved line keeps the relative name, followed by CRLF as the file writes its
            // lines.
            EXPECT_NE(ReadFile(file).find(std::string(c.Relative) + "\r\n"), std::string::npos) << ReadFile(file);
        }
        // The program's folder is its own again once the wizard is gone.
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(elsewhere));
        // The starting folder is restored before the command-line comparison.
        std::filesystem::current_path(started);
        CompareWithCommandLine(file, {sessions + "/" + c.Written}, {"dbtype=SQLite", "database=" + db}, dir);
    }
}

// Stop in a large run through the whole wizard: once rows flow, the run ends "Stopped" with
// Close enabled and a valid file of the rows written so far; at once in the next run (while
// the target is backed up, before the first row) it ends with the file as it was.
TEST(Wizards, StopDuringALargeRunThroughTheWizard) {
    TempDir dir;
    // A recursive CTE makes 200000 rows of n and 'row n', so the run is still going when Stop is
    // clicked.
    MakeSqliteFile(dir.File("big.db"), "create table big as with recursive c(n) as (select 1 union all select n + 1 "
                                       "from c limit 200000) select n, 'row ' || n as t from c;");
    TWizardDb source(dir.File("big.db"));
    TWizardTest t(source);
    TConvertWizard* w = t.Start("TableToExcel");
    t.Choose(t.Control<QComboBox>("cbbSourceTable"), "big");
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->DestPage());
    const std::string xlsx = dir.File("out/big.xlsx");
    QDir().mkpath(QString::fromStdString(dir.File("out")));
    t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
    ProcessEvents(1);
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->SummaryPage());
    t.Control<QLineEdit>("edtLogFile")->setText(QString::fromStdString(dir.File("run.log")));
    // The run controller comes from the view configuration. Its executor's converter status counts
    // the processed rows.
    auto* execute = dynamic_cast<TConvertSessionExecuteController*>(w->ViewConfiguration()->ExecuteController());
    ASSERT_NE(execute, nullptr);
    TConvertStatus& status = execute->Executor().Converter().Status();

    struct TAtStop {
        bool Clicked = false, CloseEnabled = false;
        int Processed = -1;
    } atStop;
    // stop re-arms itself every 5 ms until the run page shows and at least 1000 rows have gone
    // through. Then it clicks Stop and records Close and the row count at that moment.
    std::function<void()> stop = [&] {
        if (!w->RunPage()->isVisible() || status.Processed < 1000) {  // let some rows through first
            QTimer::singleShot(5, qApp, stop);
            return;
        }
        QTest::mouseClick(t.Control<QPushButton>("btnStop"), Qt::LeftButton);
        atStop = {true, t.Control<QPushButton>("btnClose")->isEnabled(), status.Processed};
    };
    // The timer is armed before Next because Next runs the conversion. The timer fires from the
    // event loop while the run is going.
    QTimer::singleShot(0, qApp, stop);
    t.Next();  // runs
    ASSERT_EQ(w->CurrentPage(), w->RunPage());
    ASSERT_TRUE(atStop.Clicked);
    EXPECT_TRUE(atStop.CloseEnabled);
    EXPECT_TRUE(t.Control<QPushButton>("btnClose")->isEnabled());
    QString memo = t.Control<QPlainTextEdit>("memOutput")->toPlainText();
    EXPECT_TRUE(memo.contains("\nStopped\n")) << memo.toStdString();
    const int written = execute->Executor().TotalRows();
    // The executor's total equals the count seen at the Stop click, so no row was written after
    // it.
    EXPECT_EQ(written, atStop.Processed);
    EXPECT_LT(written, 200000);
    // A valid workbook of the header and the rows written.
    std::string out;
    // openpyxl reads back every row and prints the row count (header included) and the last row's
    // second cell.
    ASSERT_EQ(RunPython("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1], read_only=True).worksheets[0]\n"
                        "rows = list(ws.iter_rows(values_only=True))\nprint(len(rows), rows[-1][1])",
                        {xlsx}, &out),
              0)
        << out;
    // For example, with 1234 rows written the script prints "1235 row 1234".
    EXPECT_EQ(out, std::to_string(written + 1) + " row " + std::to_string(written) + "\n");

    // Run again from the run page's Back and the summary's Next, stopping at the first
    // chance: the item ends before its first row, the file stays as it was.
    const std::string before = ReadFile(xlsx);
    t.Back();
    ASSERT_EQ(w->CurrentPage(), w->SummaryPage());
    atStop = {};
    // This time Stop is clicked on the first timer tick, before any row is written.
    QTimer::singleShot(0, qApp, [&] {
        QTest::mouseClick(t.Control<QPushButton>("btnStop"), Qt::LeftButton);
        atStop = {true, t.Control<QPushButton>("btnClose")->isEnabled(), status.Processed};
    });
    t.Next();
    ASSERT_EQ(w->CurrentPage(), w->RunPage());
    ASSERT_TRUE(atStop.Clicked);
    EXPECT_TRUE(atStop.CloseEnabled);
    // Zero processed and zero written show the stop came before the first row.
    EXPECT_EQ(atStop.Processed, 0);
    EXPECT_EQ(execute->Executor().TotalRows(), 0);
    memo = t.Control<QPlainTextEdit>("memOutput")->toPlainText();
    EXPECT_TRUE(memo.contains("\nStopped\n")) << memo.toStdString();
    EXPECT_TRUE(t.Control<QPushButton>("btnClose")->isEnabled());
    EXPECT_TRUE(ReadFile(xlsx) == before) << "the target changed";
    // The previous file is unchanged: no backup of it is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("out")))
        EXPECT_TRUE(entry.path().filename() == "big.xlsx") << entry.path();
}

TEST(Wizards, TheMainWindowStartsWizardsAndOpensSessionsOnTheirSummary) {
    TempDir dir;
    TWizardDb source(DemoDatabase(dir));
    TWizardTest t(source);
    TTestApp app;
    TMainForm window(app);
    std::string seen;
    // cancel handles each modal wizard. It records whether the wizard opened on its first or
    // summary page, adds the wizard class, then clicks Cancel.
    auto cancel = [&](QWidget* d) {
        TConvertWizard* w = window.Wizard();
        if (!w) return;
        if (d == w->Pages().front().get()) seen = "first";
        if (d == w->SummaryPage()) seen = "summary";
        seen += std::string(" ") + TRttiUtil::GetClassName(w);
        QTest::mouseClick(static_cast<TWizardDlg*>(d)->CancelButton(), Qt::LeftButton);
    };
    // The handler is set again before each command that opens a modal wizard.
    OnModal(cancel);
    window.RunExport("QueryToExcel");
    // QueryToExcel opens a T1To1Wizard on its first page.
    EXPECT_EQ(seen, "first T1To1Wizard");
    // After Cancel the window holds no wizard.
    EXPECT_EQ(window.Wizard(), nullptr);

    // A session opens in the wizard of its own type, whichever open command named it.
    std::string file = dir.File("shop.ula");
    WriteFile(file, ReadFile(SourceDir() + "/examples/shop.ula"));
    seen.clear();
    OnModal(cancel);
    // The TableToExcel command is given a set-to-set session, and it must still open a
    // TNToNWizard, on its summary.
    window.OpenSessionFile("TableToExcel", QString::fromStdString(file));
    EXPECT_EQ(seen, "summary TNToNWizard");
}
