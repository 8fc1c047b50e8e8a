// The export wizards against the test PostgreSQL server: a table in a schema, a query and
// a table set, each run and its saved session compared with the command line's files.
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


// The test needs the PostgreSQL test server; Found() false skips it instead of failing it, and the
// skip comes before any schema is touched.
TEST(Wizards, PostgresTableExportAndItsSavedSession) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    // The schema is dropped if it exists before it is created, so a schema left by an earlier run
    // that stopped at a failed ASSERT does not break the create; the rows hold a null numeric, a
    // null timestamp and a text with double quotes, so the comparison below covers those values
    // too.
    PsqlRun(pg, "drop schema if exists wiz_e2e cascade; create schema wiz_e2e;"
                "create table wiz_e2e.shipments (id integer primary key, carrier text, weight numeric(8,3),"
                " shipped timestamp);"
                "insert into wiz_e2e.shipments values (1, 'Posten', 1.250, '2024-05-01 08:30:00'),"
                " (2, 'DHL', null, '2024-05-02 17:00:00'), (3, 'UPS \"Air\"', 12.5, null);");
    TempDir dir;
    TWizardDb source(pg);
    // TWizardTest points HOME at a temporary folder and installs its own session manager until it
    // is destroyed.
    TWizardTest t(source);
    TConvertWizard* w = t.Start("TableToExcel");
    // The schema is chosen first because the table list shows the tables of the chosen schema, and
    // "shipments" exists only in wiz_e2e.
    t.Choose(t.Control<QComboBox>("cbbSourceSchema"), "wiz_e2e");
    t.Choose(t.Control<QComboBox>("cbbSourceTable"), "shipments");
    // The data grid previews the chosen table: the three rows inserted above.
    EXPECT_EQ(t.Control<QTableWidget>("grdData")->rowCount(), 3);
    t.Next();
    std::string xlsx = dir.File("shipments.xlsx");
    t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
    // The events are processed so the new file name reaches the page before Next reads it.
    ProcessEvents(1);
    // Two Next clicks go from the destination page to the summary page and then to the run page.
    t.Next();
    t.Next();
    // The checks below read the workbook right after the session is saved, with no other step in
    // between.
    ASSERT_EQ(w->CurrentPage(), w->RunPage());
    std::string session = dir.File("shipments.uld");
    t.SaveSession(session);
    // The saved session is text with key=value lines, and the chosen schema must be among them.
    EXPECT_NE(ReadFile(session).find("SourceSchema=wiz_e2e"), std::string::npos);
    std::string dump = Dump(xlsx);
    // Dump prints each cell with Python's repr, so a text cell appears in single quotes.
    EXPECT_NE(dump.find("'Posten'"), std::string::npos) << dump;
    // The logon is passed on the command line so the command-line run reads the same database as
    // the wizard did.
    CompareWithCommandLine(session, {xlsx},
                           {"dbtype=PostgreSQL", "server=" + pg.Host, "port=" + pg.Port, "database=" + pg.Db,
                            "username=" + pg.User, "password=" + pg.Password},
                           dir);
    // The schema is dropped only when every assertion has passed; the drop at the start covers the
    // runs that end earlier.
    PsqlRun(pg, "drop schema wiz_e2e cascade;");
}

// The query and the two table-set wizards against PostgreSQL (tables of another schema),
// each compared with the command line's run of the session it saved.
TEST(Wizards, PostgresQueryAndTableSetExportsAndTheirSavedSessions) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    PsqlRun(pg, "drop schema if exists wiz_sets cascade; create schema wiz_sets;"
                "create table wiz_sets.east (region text, amount numeric(10,2), sold date);"
                "create table wiz_sets.west (region text, amount numeric(10,2), sold date);"
                "insert into wiz_sets.east values ('Oslo', 120.50, '2024-01-31'), ('Bergen', 80.25, null);"
                "insert into wiz_sets.west values ('Stavanger', 99.95, '2024-02-29');");
    // One logon list serves all three command-line comparisons below.
    const std::vector<std::string> logon = {"dbtype=PostgreSQL", "server=" + pg.Host, "port=" + pg.Port,
                                            "database=" + pg.Db, "username=" + pg.User, "password=" + pg.Password};
    TempDir dir;
    // One source database serves every run, while each TWizardTest lives in its own scope, so HOME
    // and the session manager are put back before the next wizard starts.
    TWizardDb source(pg);
    {
        SCOPED_TRACE("query");
        TWizardTest t(source);
        TConvertWizard* w = t.Start("QueryToExcel");
        // The union returns all three rows sorted by amount, highest first: 120.50 (Oslo), 99.95,
        // then 80.25.
        t.Control<QPlainTextEdit>("edtSql")->setPlainText(
            "select region, amount, sold from wiz_sets.east\nunion all select region, amount, sold from wiz_sets.west\n"
            "order by amount desc");
        // "Show Data" runs the query and fills the preview grid; typing the SQL alone does not.
        t.Click("btnGetFields");
        EXPECT_EQ(t.Control<QTableWidget>("grdData")->rowCount(), 3);
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->DestPage());
        std::string xlsx = dir.File("regions.xlsx");
        t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(xlsx));
        ProcessEvents(1);
        t.Next();
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->RunPage());
        std::string session = dir.File("regions.ulq");
        t.SaveSession(session);
        std::string dump = Dump(xlsx);
        // The numeric 120.50 comes back from the workbook as 120.5, and Oslo's row comes first
        // because of the order by.
        EXPECT_NE(dump.find("'Oslo'|120.5|"), std::string::npos) << dump;
        CompareWithCommandLine(session, {xlsx}, logon, dir);
    }
    // The same steps run for both table-set types: one workbook with one sheet, or a file of its
    // own for each table.
    for (const char* convertType : {"TableSetToExcel", "TableSetToExcelSet"}) {
        SCOPED_TRACE(convertType);
        const bool ownFiles = std::string(convertType) == "TableSetToExcelSet";
        TWizardTest t(source);
        TConvertWizard* w = t.Start(convertType);
        t.Choose(t.Control<QComboBox>("cbbSourceSchema"), "wiz_sets");
        // Every table starts out ticked, so all are cleared first and then only east and west are
        // ticked; column 1 of the list holds the names.
        t.Click("btnSelectNone");
        t.Tick(t.Control<QTableWidget>("grdTableList"), 1, {"east", "west"});
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->DestPage());
        std::vector<std::string> files;
        if (ownFiles) {
            std::string folder = dir.File("regions");
            // The folder is made before the wizard writes into it, and one file per table, named
            // after the table, is expected in it: east first, then west.
            QDir().mkpath(QString::fromStdString(folder));
            t.Control<QRadioButton>("rbXlsx")->setChecked(true);
            t.Control<QRadioButton>("rbOneTableOneFile")->setChecked(true);
            t.Control<QLineEdit>("edtDataFolder")->setText(QString::fromStdString(folder));
            files = {folder + "/east.xlsx", folder + "/west.xlsx"};
        } else {
            files = {dir.File("sales.xlsx")};
            t.Control<QLineEdit>("edtFileName")->setText(QString::fromStdString(files[0]));
            // The single workbook gets one sheet, named Sales.
            t.Control<QComboBox>("cbbSheetName")->setCurrentText("Sales");
        }
        ProcessEvents(1);
        t.Next();
        if (ownFiles) {
            // Only the file-per-table wizard has a map page between the destination and the
            // summary.
            ASSERT_EQ(w->CurrentPage(), static_cast<TNToNWizard*>(w)->MapPage());
            t.Next();
        }
        // If the wizard stays on an earlier page, the last message it showed is printed and tells
        // why.
        ASSERT_EQ(w->CurrentPage(), w->SummaryPage()) << Messages().Last().toStdString();
        t.Next();
        ASSERT_EQ(w->CurrentPage(), w->RunPage());
        std::string session = dir.File(ownFiles ? "regions.ula" : "sales.uls");
        t.SaveSession(session);
        EXPECT_NE(ReadFile(session).find("SourceSchema=wiz_sets"), std::string::npos) << ReadFile(session);
        // The last file holds west's rows: the single workbook, or west.xlsx when each table has
        // its own file.
        std::string dump = Dump(files.back());
        EXPECT_NE(dump.find("'Stavanger'|99.95|"), std::string::npos) << dump;
        CompareWithCommandLine(session, files, logon, dir);
    }
    PsqlRun(pg, "drop schema wiz_sets cascade;");
}

