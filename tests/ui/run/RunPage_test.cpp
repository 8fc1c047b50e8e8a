// The run page with its controller as the wizard runs them (copy the pages, BeginRun, Run,
// EndRun whatever happens): button states during and after a run that ends normally, by
// Stop or by an exception; Stop during a large run on SQLite and PostgreSQL leaves a valid
// file of the rows written so far; a failed connection check runs nothing.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Logger.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/GridDataConverter.h"
#include "platform/Folders.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/LogonDialog.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRunner.h"
#include "ui/run/ConvertExecuteUIPackage.h"
#include "ui/run/ConvertSessionExecuteController.h"
#include "ui/run/OutputAllDlg.h"
#include "ui/run/OutputDlg.h"
#include "ui/run/ProgressBatchOutputer.h"
#include "ui/run/ProgressConvertOutputer.h"
#include "ui/run/RunPageSupport.h"

using namespace testsupport;
using namespace uitest;

namespace {
struct TSource {
    TDBObjectFactory DB;
    TDBConvertObjectFactory Convert;
    TTablomirSessionObjectFactory Sessions;
    TSource(const std::string& type, const TNameValueList& values) : DB(type) {
        DB.GetLogon()->LogonFromParams(values);
        Convert.SetConnection(DB.Connection());
        SourceDBObjectFactory = &DB;
        SourceConvertObjectFactory = &Convert;
        SessionObjectFactory = &Sessions;
    }
    ~TSource() {
        SourceDBObjectFactory = nullptr;
        SourceConvertObjectFactory = nullptr;
        SessionObjectFactory = nullptr;
    }
};

TNameValueList SqliteValues(const std::string& file) {
    TNameValueList values;
    values.Add("database", file);
    return values;
}

// A run page with its package and controller, wired as the wizard wires them.
template <class Page, class Package, class Controller>
struct TRunPage {
    Page page;
    Package package;
    Controller controller;
    TConvertSession* session;
    explicit TRunPage(TConvertSession* s) : session(s) {
        package.Bind(&page);
        controller.SetSession(s);
        controller.SetConvertType(s->ConvertTypeOptions());
        controller.SetUIPackage(&package);
        page.OnStop = [this](TWizardDlg*) { controller.Stop(); };
        page.show();
    }
    // The wizard's run: BeginRun, Run, and EndRun whatever happens. The exception's text.
    std::string Run() {
        page.BeginRun();
        std::string failure;
        try {
            controller.Run();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        page.EndRun();
        return failure;
    }
    QPushButton* Button(const char* name) { return page.template findChild<QPushButton*>(name); }
    QPlainTextEdit* Memo() { return package.memOutput; }
    // "Back Stop Close Save Session View" with the enabled ones in capitals.
    std::string States() {
        std::string s;
        for (const char* name : {"btnBack", "btnStop", "btnClose", "btnSaveSession", "btnView"}) {
            QPushButton* b = Button(name);
            std::string text = b ? b->text().toStdString() : "?";
            for (auto& c : text) c = b && b->isEnabled() ? std::toupper(c) : std::tolower(c);
            s += (s.empty() ? "" : " ") + text;
        }
        return s;
    }
};
using TSinglePage = TRunPage<TOutputDlg, TConvertExecuteUIPackage, TConvertSessionExecuteController>;
using TSetPage = TRunPage<TOutputAllDlg, TNItemConvertExecuteUIPackage, TNItemConvertSessionExecuteController>;

const std::string kIdle = "BACK stop CLOSE SAVE SESSION VIEW";
const std::string kRunning = "back STOP close save session view";

// Calls action once from inside the run, at the row loop's first event processing.
void DuringRun(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

std::string TableSession(const std::string& file, const std::string& table, const std::string& target,
                         const std::string& extra = "") {
    WriteFile(file, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=" +
                        table + "\r\nDestFile=" + target + "\r\nSheetName=Data\r\nErrorsToAllow=0\r\n" + extra);
    return file;
}

// Rows of the sheet "Data" as openpyxl counts them ("-1" when the file does not open).
int SheetRows(const std::string& file) {
    std::string out;
    if (RunPython("import openpyxl,sys\nwb=openpyxl.load_workbook(sys.argv[1],read_only=True)\n"
                  "print(sum(1 for _ in wb['Data'].iter_rows()))\n",
                  {file}, &out) != 0)
        return -1;
    return std::atoi(out.c_str());
}
}  // namespace

TEST(RunPage, ButtonsWhileRunningAndAfterANormalRun) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table t (n integer); insert into t values (1), (2), (3);");
    TSource source("SQLite", SqliteValues(dir.File("s.db")));
    auto session = source.Sessions.OpenSession(TableSession(dir.File("s.uld"), "t", dir.File("t.xlsx")));
    TSinglePage p(session.get());
    EXPECT_EQ(p.States(), "BACK stop CLOSE SAVE SESSION view");  // nothing to view before a run
    EXPECT_EQ(p.Button("btnClose")->toolTip(), "Close wizard and see import results");
    EXPECT_FALSE(p.page.NextButton()->isVisible());
    EXPECT_FALSE(p.page.CancelButton()->isVisible());
    std::string during;
    DuringRun([&] { during = p.States(); });
    EXPECT_EQ(p.Run(), "");
    EXPECT_EQ(during, kRunning);
    EXPECT_EQ(p.States(), kIdle);
    QStringList memo = p.Memo()->toPlainText().split('\n');
    EXPECT_EQ(memo.first(), "Converting...");
    EXPECT_EQ(memo.last(), "End Convert");
    EXPECT_EQ(SheetRows(dir.File("t.xlsx")), 4);
}

TEST(RunPage, AnExceptionStillEndsTheRun) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table t (n integer); insert into t values (1);");
    TSource source("SQLite", SqliteValues(dir.File("s.db")));
    auto session = source.Sessions.OpenSession(TableSession(dir.File("s.uld"), "t", dir.File("t.xlsx")));
    // A log file that cannot be written (a session file may name one): the run fails at once.
    session->MiscOptions()->LogFile = dir.File("no/such/folder/run.log");
    TSinglePage p(session.get());
    EXPECT_NE(p.Run().find("Cannot open log file"), std::string::npos);
    EXPECT_EQ(p.States(), kIdle);
}

TEST(RunPage, FailedConnectionCheckRunsNothing) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table t (n integer); insert into t values (1);");
    TSource source("SQLite", SqliteValues(dir.File("s.db")));
    auto session = source.Sessions.OpenSession(TableSession(dir.File("s.uld"), "t", dir.File("t.xlsx")));
    std::vector<std::string> shown;
    source.DB.GetLogon()->OnShowMessage = [&](const std::string& m) { shown.push_back(m); };
    // The connection is gone and its database file with it: reconnecting fails.
    source.DB.GetLogon()->Disconnect();
    std::remove(dir.File("s.db").c_str());
    TSinglePage p(session.get());
    EXPECT_EQ(p.Run(), "");
    EXPECT_TRUE(p.Memo()->toPlainText().isEmpty());
    EXPECT_EQ(p.States(), kIdle);
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_FALSE(FileExists(dir.File("t.xlsx")));
}

namespace {
std::vector<std::string> gReports;
void RecordReport(const std::string& message, const std::string& details) { gReports.push_back(message + ": " + details); }
}  // namespace

TEST(RunPage, AFailedLogonBeforeAGoodRunIsNotTheRunsError) {
    TempDir dir;
    TTestApp app;
    CreateWindowModeLogs(dir.File("exceptions.log"));
    gReports.clear();
    SetErrorReportHook(&RecordReport);
    // The logon dialog fails on a file that is no database (and logs the error).
    app.ChangeSourceDBType("SQLite");
    {
        TLogonDialog dialog(SourceDBObjectFactory->GetLogon());
        dialog.show();
        WriteFile(dir.File("bad.db"), "this is not a database, but long enough to have a header........");
        dialog.findChild<QLineEdit*>("edtDatabaseFile")->setText(QString::fromStdString(dir.File("bad.db")));
        Messages().Clear();
        EXPECT_FALSE(dialog.Connect());
        EXPECT_TRUE(HasCapturedErrors());
    }
    MakeSqliteFile(dir.File("s.db"), "create table t (n integer); insert into t values (1), (2);");
    {
        TSource source("SQLite", SqliteValues(dir.File("s.db")));
        auto session = source.Sessions.OpenSession(TableSession(dir.File("s.uld"), "t", dir.File("t.xlsx")));
        TSinglePage p(session.get());
        EXPECT_EQ(p.Run(), "");
        EXPECT_EQ(SheetRows(dir.File("t.xlsx")), 3);
        EXPECT_TRUE(gReports.empty()) << gReports.front();
        // A run that fails still reports its own error, and only that.
        auto failing = source.Sessions.OpenSession(TableSession(dir.File("f.uld"), "no_such_table", dir.File("f.xlsx")));
        TSinglePage f(failing.get());
        f.Run();
        ASSERT_EQ(gReports.size(), 1u);
        EXPECT_EQ(gReports[0].rfind("Convert Has Exception.", 0), 0u) << gReports[0];
        EXPECT_NE(gReports[0].find("no_such_table"), std::string::npos) << gReports[0];
        EXPECT_EQ(gReports[0].find("not a database"), std::string::npos) << gReports[0];
    }
    FreeWindowModeLogs();
    InstallWindowHooks();
}

namespace {
// What the desktop appends to each window's title: the display name once one is set (an
// empty one appends nothing, the application's name alone is the unset default).
std::string TitleSuffix() {
    QString name = QGuiApplication::applicationDisplayName();
    return name == QCoreApplication::applicationName() ? "" : name.toStdString();
}

// Stops a run of `rows` rows from inside it; checks the page at the moment of Stop and the
// written file after it.
void StopLargeRun(TSource& source, const std::string& table, int rows, TempDir& dir, const std::string& extra = "") {
    auto session =
        source.Sessions.OpenSession(TableSession(dir.File("big.uld"), table, dir.File("big.xlsx"), extra));
    session->MiscOptions()->LogFile = dir.File("run.log");
    TSinglePage p(session.get());
    std::string atStop;
    int processedAtStop = -1;
    std::function<void()> stopWhenRowsFlow = [&] {
        TConvertStatus& status = p.controller.Executor().Converter().Status();
        if (status.Processed < 1000) {  // let some rows through first
            QTimer::singleShot(5, qApp, stopWhenRowsFlow);
            return;
        }
        QTest::mouseClick(p.Button("btnStop"), Qt::LeftButton);
        processedAtStop = status.Processed;
        atStop = p.States() + " | " + p.Memo()->toPlainText().split('\n').last().toStdString();
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), kStoppedTitle);
    };
    DuringRun(stopWhenRowsFlow);
    EXPECT_EQ(p.Run(), "");
    // Stopped: said and closable at once, before the run had wound down.
    EXPECT_EQ(atStop, "back stop CLOSE save session view | Stopped");
    EXPECT_EQ(p.States(), kIdle);
    QString memo = p.Memo()->toPlainText();
    EXPECT_EQ(memo.count("\nStopped\n"), 2) << memo.toStdString();  // the executor's and the page's
    // The page says what Stop left on disk.
    EXPECT_TRUE(memo.endsWith(kStopRule)) << memo.toStdString();
    EXPECT_EQ(p.Button("btnStop")->toolTip(), kStopRule);
    // Not a row more: the loop took Stop before its next row.
    int written = p.controller.Executor().TotalRows();
    EXPECT_EQ(written, processedAtStop);
    EXPECT_LT(written, rows);
    EXPECT_TRUE(memo.contains(QString("\nTotal Convert Records: %1\n").arg(written))) << memo.toStdString();
    // A valid workbook of the header and the rows written before the stop took effect.
    EXPECT_EQ(SheetRows(dir.File("big.xlsx")), written + 1);
    std::string log = ReadFile(dir.File("run.log"));
    EXPECT_NE(log.find("] Stopped\r\n"), std::string::npos);

    // The titles are what they were: nothing of the stop, and no name appended to them.
    EXPECT_EQ(TitleSuffix(), "");
    // The next run starts unstopped and writes every row.
    EXPECT_EQ(p.Run(), "");
    EXPECT_EQ(p.controller.Executor().TotalRows(), rows);
    EXPECT_EQ(TitleSuffix(), "");
}
}  // namespace

TEST(RunPage, StopDuringALargeSqliteRun) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table big as with recursive c(n) as (select 1 union all select n + 1 "
                                     "from c limit 200000) select n, 'row ' || n as t from c;");
    TSource source("SQLite", SqliteValues(dir.File("s.db")));
    StopLargeRun(source, "big", 200000, dir);
}

TEST(RunPage, StopDuringALargePostgresRun) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    ASSERT_EQ(testsupport::Run("psql -q -v ON_ERROR_STOP=1 " + ShellQuote(pg.Conn) + " -c " +
                               ShellQuote("drop table if exists run_big; create table run_big as select n, 'row ' || n "
                                          "as t from generate_series(1, 200000) n;") +
                               " 2>&1"),
              0);
    TNameValueList values;
    values.Add("server", pg.Host);
    values.Add("port", pg.Port);
    values.Add("database", pg.Db);
    values.Add("username", pg.User);
    values.Add("password", pg.Password);
    TSource source("PostgreSQL", values);
    TempDir dir;
    StopLargeRun(source, "run_big", 200000, dir, "SourceSchema=public\r\n");
}

TEST(RunPage, SetRunShowsTheProgressOverTheTables) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table a (n integer); insert into a values (1), (2);"
                                     "create table b (n integer); insert into b values (3);");
    WriteFile(dir.File("s.ula"), "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\n"
                                 "DestType=ExcelSet\r\nSelectedItems=a,b\r\nDestFolder=" + dir.File("out") +
                                     "\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 File\r\n");
    TSource source("SQLite", SqliteValues(dir.File("s.db")));
    auto session = source.Sessions.OpenSession(dir.File("s.ula"));
    TSetPage p(session.get());
    EXPECT_EQ(p.Run(), "");
    auto* bar = p.page.findChild<QProgressBar*>("pbBatch");
    EXPECT_EQ(bar->maximum(), 2);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(p.page.findChild<QLabel*>("lblBatchPercent")->text(), "100 %");
    QString items = p.page.findChild<QLabel*>("lblBatchMessage")->text();
    EXPECT_TRUE(items.startsWith("2 tables / 2 tables    Elapsed: ")) << items.toStdString();
    EXPECT_TRUE(items.endsWith("    Total Records: 3")) << items.toStdString();
    EXPECT_EQ(p.States(), kIdle);
}
