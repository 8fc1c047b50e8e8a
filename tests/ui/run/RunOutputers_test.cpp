// The run page's outputers on real runs over a SQLite file: the memo and the log file get
// the same lines, the bar, percent, message and notice follow the item, the item progress
// follows the tables of a set.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <gtest/gtest.h>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/DBConvertObjectFactory.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/run/ProgressBatchOutputer.h"
#include "ui/run/ProgressConvertOutputer.h"

using namespace testsupport;

namespace {
// Points the global source and session factories at one SQLite file for as long as the object
// lives. The destructor clears the globals, so a later test cannot reach factories that have been
// destroyed.
struct TSqliteSource {
    TDBObjectFactory DB{"SQLite"};
    TDBConvertObjectFactory Convert;
    TTablomirSessionObjectFactory Sessions;
    explicit TSqliteSource(const std::string& file) {
        TNameValueList values;
        values.Add("database", file);
        DB.GetLogon()->LogonFromParams(values);
        Convert.SetConnection(DB.Connection());
        SourceDBObjectFactory = &DB;
        SourceConvertObjectFactory = &Convert;
        SessionObjectFactory = &Sessions;
    }
    ~TSqliteSource() {
        SourceDBObjectFactory = nullptr;
        SourceConvertObjectFactory = nullptr;
        SessionObjectFactory = nullptr;
    }
};

// The output controls of a run page.
struct TOutputControls {
    // The controls are children of Page, so Qt deletes them along with it.
    QWidget Page;
    QProgressBar* Bar = new QProgressBar(&Page);
    QLabel* Message = new QLabel(&Page);
    QLabel* Percent = new QLabel(&Page);
    QLabel* Notice = new QLabel(&Page);
    QPlainTextEdit* Memo = new QPlainTextEdit(&Page);
    // Bind hands the bar and the three labels to the outputer's monitor and the memo to the
    // outputer itself.
    void Bind(TProgressConvertOutputer& o) {
        o.Monitor().Setup(Bar, Message, Percent, Notice);
        o.SetMemo(Memo);
    }
};

// Builds SQL that creates the table with columns n and t and inserts rows 1 to n, then appends
// extra. For example, Rows("t", 2) inserts (1, 'r1') and (2, 'r2').
std::string Rows(const char* table, int n, const char* extra = "") {
    std::string sql = std::string("create table ") + table + " (n integer, t text);";
    for (int i = 1; i <= n; ++i)
        sql += std::string("insert into ") + table + " values (" + std::to_string(i) + ", 'r" + std::to_string(i) + "');";
    return sql + extra;
}
}  // namespace

TEST(ProgressConvertOutputer, TableRunDrawsBarLabelsMemoAndLog) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), Rows("t", 250));
    WriteFile(dir.File("s.uld"), "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                 "SourceTable=t\r\nDestFile=" + dir.File("t.xlsx") + "\r\nSheetName=t\r\n");
    TSqliteSource source(dir.File("s.db"));
    auto session = source.Sessions.OpenSession(dir.File("s.uld"));
    TOutputControls c;
    TProgressConvertOutputer outputer;
    c.Bind(outputer);
    c.Memo->setPlainText("old run");
    c.Notice->setText("old notice");
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);
    outputer.LogFile = dir.File("run.log");
    // Reset clears the memo and the notice left from an earlier run, as the two checks below
    // confirm.
    outputer.Reset();
    EXPECT_TRUE(c.Memo->toPlainText().isEmpty());
    EXPECT_TRUE(c.Notice->text().isEmpty());
    // A line output before Execute becomes the first memo line, ahead of "Start Convert".
    outputer.Output("Converting...");
    ASSERT_TRUE(executor.Execute());

    EXPECT_EQ(outputer.Monitor().Step, 10);  // a total of 250 moves the display every 10 rows
    EXPECT_EQ(c.Bar->maximum(), 250);
    EXPECT_EQ(c.Bar->value(), 250);
    EXPECT_EQ(c.Percent->text(), "100 %");
    // The memo lines are expected in run order: the caller's line, the start line, the end
    // summary, the records total and the end line.
    QStringList memo = c.Memo->toPlainText().split('\n');
    ASSERT_GE(memo.size(), 5) << c.Memo->toPlainText().toStdString();
    EXPECT_EQ(memo[0], "Converting...");
    EXPECT_EQ(memo[1], "Start Convert");
    // "250 records,    Elapsed: 00:00:00.012.    <source>,    <target>.    "
    QString end = memo[2];
    EXPECT_TRUE(end.startsWith("250 records,    Elapsed: 00:00:")) << end.toStdString();
    EXPECT_TRUE(end.endsWith(".    ")) << end.toStdString();
    EXPECT_TRUE(end.contains(",    ")) << end.toStdString();
    EXPECT_EQ(c.Message->text(), end);
    EXPECT_EQ(c.Message->toolTip(), end);
    EXPECT_EQ(memo[3], "Total Convert Records: 250");
    EXPECT_EQ(memo[4], "End Convert");
    EXPECT_TRUE(c.Notice->text().isEmpty());
    // The log file holds the same lines, time-stamped.
    std::string log = ReadFile(dir.File("run.log"));
    // Each memo line must appear in the log right after a closing stamp bracket and a space, and
    // must end with CRLF.
    for (const QString& line : memo) EXPECT_NE(log.find("] " + line.toStdString() + "\r\n"), std::string::npos) << line.toStdString();
}

TEST(ProgressConvertOutputer, FailedItemReportsItsLinesInTheMemo) {
    // A row range that skips more rows than the table has fails the item before its rows.
    TempDir dir;
    // Five rows only, so skipping 9 makes the item fail.
    MakeSqliteFile(dir.File("s.db"), Rows("t", 5));
    WriteFile(dir.File("s.uld"), "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                 "SourceTable=t\r\nDestFile=" + dir.File("t.xlsx") + "\r\nSheetName=t\r\n"
                                 "LoadRowsType=Part\r\nSkipRows=9\r\nLoadRows=1\r\n");
    TSqliteSource source(dir.File("s.db"));
    auto session = source.Sessions.OpenSession(dir.File("s.uld"));
    TOutputControls c;
    TProgressConvertOutputer outputer;
    c.Bind(outputer);
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);
    outputer.Reset();
    executor.Execute();
    QString memo = c.Memo->toPlainText();
    // The failure lines appear in this order: the failure, then where it was raised, then the
    // error text with both row counts.
    EXPECT_TRUE(memo.contains("Convert Failed\nConvertSessionExecutor.Convert GridDataConverter.Execute Exception\n"
                              "Error: Skip rows (9) >= Total rows (5)"))
        << memo.toStdString();
}

TEST(ProgressConvertOutputer, EndOfAnItemWithErrorsShowsTheNotice) {
    TOutputControls c;
    TProgressConvertOutputer outputer;
    c.Bind(outputer);
    // The status is set by hand. Four of 10 processed gives 40 %, and with errors present ShowEnd
    // reports the failed rows and puts the status message after the notice text.
    TConvertStatus status;
    outputer.Status = &status;
    status.Total = 10;
    status.Processed = 4;
    status.Errors = 4;
    status.LastError = "Write Data Error, at:  Row 8";
    status.Message = "Maxinum error count (3) exceeded. ";
    outputer.ShowEnd();
    EXPECT_TRUE(c.Memo->toPlainText().startsWith("4 records,    Elapsed: 00:00:00.000.    4 rows can not convert."))
        << c.Memo->toPlainText().toStdString();
    EXPECT_EQ(c.Notice->text(), "Error, please see log.    Maxinum error count (3) exceeded. ");
    EXPECT_EQ(c.Percent->text(), "40 %");
}

TEST(GUIProgressMonitor, UnknownTotalGrowsTheBarAndShowsTheCount) {
    QWidget page;
    auto* bar = new QProgressBar(&page);
    auto* message = new QLabel(&page);
    auto* percent = new QLabel(&page);
    auto* notice = new QLabel(&page);
    TGUIProgressMonitor m;
    m.Setup(bar, message, percent, notice);
    // Starting the clock now keeps the elapsed time shown near zero.
    m.StartTime = TConvertStatus::Now();
    // A total of -1 is treated as unknown. The bar's maximum stays one past the count (7 gives 8),
    // the message reads "> 7", and no percent is shown.
    m.SetTotal(-1);
    m.Step = 1;
    m.Progress(7);
    EXPECT_EQ(bar->maximum(), 8);
    EXPECT_EQ(bar->value(), 7);
    EXPECT_TRUE(message->text().startsWith("7 records / > 7 records    Elapsed: 00:00:0")) << message->text().toStdString();
    EXPECT_TRUE(percent->text().isEmpty());
    // The notice text also becomes its tooltip, and AppendMessage adds its text after four spaces.
    m.SetNotice("n");
    m.AppendMessage("more");
    EXPECT_TRUE(message->text().endsWith("    more"));
    EXPECT_EQ(notice->toolTip(), "n");
    // Reset zeroes the bar and empties the message and the notice.
    m.Reset();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_TRUE(message->text().isEmpty() && notice->text().isEmpty());
}

TEST(ProgressBatchOutputer, ItemBarCountsConvertedTablesOfASet) {
    TempDir dir;
    // t2 cannot be read: its view names a table that is gone, so the item fails.
    MakeSqliteFile(dir.File("s.db"), Rows("t1", 3) + Rows("t3", 4) + "create table gone (n);"
                                         "create view t2 as select * from gone; drop table gone;");
    WriteFile(dir.File("s.ula"), "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\n"
                                 "DestType=ExcelSet\r\nSelectedItems=t1,t2,t3\r\nDestFolder=" + dir.File("out") +
                                     "\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 File\r\n");
    TSqliteSource source(dir.File("s.db"));
    auto session = source.Sessions.OpenSession(dir.File("s.ula"));
    TOutputControls c, items;
    TProgressConvertOutputer outputer;
    c.Bind(outputer);
    TProgressBatchOutputer batch;
    batch.Monitor().Setup(items.Bar, items.Message, items.Percent, items.Notice);
    // UnitWord replaces the counted word in the item message, here "tables".
    batch.Monitor().UnitWord = "tables";
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);
    executor.SetBatchOutputer(&batch);
    outputer.Reset();
    // Execute still succeeds when one table of the set fails; the failure is listed in the memo.
    ASSERT_TRUE(executor.Execute());
    // Two of three tables convert, so 2/3 rounds to 67 %, and the records total is 3 + 4 = 7.
    EXPECT_EQ(batch.CountedItems(), 2);
    EXPECT_EQ(items.Bar->maximum(), 3);
    EXPECT_EQ(items.Bar->value(), 2);
    EXPECT_EQ(items.Percent->text(), "67 %");
    EXPECT_TRUE(items.Message->text().startsWith("2 tables / 3 tables    Elapsed: ")) << items.Message->text().toStdString();
    EXPECT_TRUE(items.Message->text().endsWith("    Total Records: 7")) << items.Message->text().toStdString();
    EXPECT_TRUE(c.Memo->toPlainText().contains("Failed (partly) tables:\nt2")) << c.Memo->toPlainText().toStdString();
}
