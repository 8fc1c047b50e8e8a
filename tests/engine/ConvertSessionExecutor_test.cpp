// The session executor on real sessions over a SQLite file: results per item, stopping,
// the summary block and the batch outputer's reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/Logger.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/BatchOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/GridDataConverter.h"
#include "engine/LogConvertOutputer.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/SourceOptions.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Stops the run when the given item has converted its first row, as the Stop button would.
class TStoppingOutputer : public TLogConvertOutputer {
public:
    // Set before Execute: ShowProgress calls Stop on it once the watched item has a row, so it
    // must point at the executor that runs.
    TConvertSessionExecutor* Executor = nullptr;
    // Matched against Starts, so 2 means the second item started in the run; -1 is never reached
    // and so never stops.
    int StopInItem = -1;
    // Counts ShowStart calls and is never reset, so it keeps counting into the second run; that
    // run sets StopInItem to -1 instead of relying on the count.
    int Starts = 0;
    void ShowStart() override {
        ++Starts;
        TLogConvertOutputer::ShowStart();
    }
    void ShowProgress() override {
        // Processed >= 1 makes the stop land after the item's first row, so the item is left part
        // done rather than not begun.
        if (Starts == StopInItem && Status->Processed >= 1) Executor->Stop();
    }
};

// Each batch call is kept as one text line, in call order, so the test can check the sequence by
// index.
class TRecordingBatchOutputer : public TBatchOutputer {
public:
    std::vector<std::string> Calls;
    void StartItem(const std::string& s) override { Calls.push_back("start " + s); }
    void SetItemResult(const std::string& r) override { Calls.push_back("result " + r); }
    void SetItemRows(int n) override { Calls.push_back("rows " + std::to_string(n)); }
    void SetItemTarget(const std::string& t) override { Calls.push_back("target " + t); }
    void Reset() override { Calls.push_back("reset"); }
    void SetItemCount(int n) override { Calls.push_back("count " + std::to_string(n)); }
    void Finish(int n) override { Calls.push_back("finish " + std::to_string(n)); }
    void Notice(const std::string& t) override { Calls.push_back("notice " + t); }
};

// Points the global source, convert and session factories at one SQLite file while the object
// lives; the destructor body runs before the members die, so the globals are cleared before they
// could dangle.
struct TSqliteSource {
    TDBObjectFactory DB{"SQLite"};
    TDBConvertObjectFactory Convert;
    TTablomirSessionObjectFactory Sessions;
    explicit TSqliteSource(const std::string& file) {
        TNameValueList values;
        values.Add("database", file);
        // The "database" value is the SQLite file path.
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
}  // namespace

// Three tables of five rows each (n = 0..4), with the run stopped inside the second.
TEST(ConvertSessionExecutor, StopDuringSecondOfThreeItems) {
    TempDir dir;
    std::string sql;
    for (const char* t : {"t1", "t2", "t3"}) {
        sql += std::string("create table ") + t + " (n integer);";
        for (int i = 0; i < 5; ++i) sql += std::string("insert into ") + t + " values (" + std::to_string(i) + ");";
    }
    MakeSqliteFile(dir.File("s.db"), sql);
    WriteFile(dir.File("s.ula"), "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\n"
                                 "DestType=ExcelSet\r\nSelectedItems=t1,t2,t3\r\nDestFolder=" +
                                     dir.File("out") + "\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 File\r\n");
    TSqliteSource source(dir.File("s.db"));
    auto session = source.Sessions.OpenSession(dir.File("s.ula"));
    TConvertSessionExecutor executor;
    TStoppingOutputer outputer;
    TRecordingBatchOutputer batch;
    outputer.LogFile = dir.File("run.log");
    outputer.Executor = &executor;
    // Stop after t2's first row: t1 succeeds, t2 counts as converted but partly failed, t3 is
    // never started, hence Total 3, Converted 2, Succeeded 1, Failed (partly) 1.
    outputer.StopInItem = 2;
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);
    executor.SetBatchOutputer(&batch);
    // A stopped run still returns true.
    EXPECT_TRUE(executor.Execute());
    std::string log = ReadFile(dir.File("run.log"));
    for (const char* line : {"] Stopped\r\n", "] Total 3 tables\r\n", "] Converted 2 tables\r\n",
                             "] Succeeded 1 tables\r\n", "] Failed (partly) 1 tables\r\n", "] Failed (partly) tables:\r\n",
                             "] t2\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    // The stop request is cleared by the end of Execute, so the next run is not stopped at once.
    EXPECT_FALSE(executor.StopRequested());
    // Per run: reset, then the item count, then for each item start, result, rows and target in
    // that order.
    EXPECT_EQ(batch.Calls[0], "reset");
    EXPECT_EQ(batch.Calls[1], "count 3");
    EXPECT_EQ(batch.Calls[2], "start t1");
    EXPECT_EQ(batch.Calls[3], "result Success");
    EXPECT_EQ(batch.Calls[4], "rows 5");
    EXPECT_EQ(batch.Calls[5], "target t1.xlsx");
    // Index 6 is "start t2", so index 7 is t2's result.
    EXPECT_EQ(batch.Calls[7], "result Partly");
    // The closing call carries the executor's row total for the run.
    EXPECT_EQ(batch.Calls.back(), "finish " + std::to_string(executor.TotalRows()));

    // The next run starts unstopped and converts all three.
    outputer.StopInItem = -1;
    // Removing the log means the lines searched below can only come from the second run.
    std::remove(dir.File("run.log").c_str());
    EXPECT_TRUE(executor.Execute());
    log = ReadFile(dir.File("run.log"));
    EXPECT_NE(log.find("] Converted 3 tables\r\n"), std::string::npos) << log;
    // 3 tables × 5 rows = 15.
    EXPECT_NE(log.find("] Total Convert Records: 15\r\n"), std::string::npos) << log;
    // The failed list is rebuilt per run: t2 from the first run is no longer in it.
    EXPECT_TRUE(executor.FailedItems().empty());
}

// Stop taken in the steps around the rows, through the pulse that reading and saving the
// workbook give (the window's message hook): before the first row the item ends with the
// target as it was; during the save the save is finished and the item is whole.
TEST(ConvertSessionExecutor, StopOutsideTheRows) {
    struct TCase {
        const char* Ext;
        const char* StopAfter;  // the log line after which the first pulse takes Stop
        bool Saved;             // the second run's rows reach the file
    };
    // The first three cases stop before any row reaches the file and expect Partly, 0 rows and the
    // target byte-for-byte as before; the last two stop during the save and expect Success with
    // all 5000 rows.
    const TCase cases[] = {
        {".xlsx", "TGridDataConverter.Init ConvertItem.Prepare", false},  // copying the backup
        {".xlsx", "TGridDataConverter.StartConvert DataWriter.BeforeWork", false},  // reading the target
        {".xls", "TGridDataConverter.StartConvert DataWriter.BeforeWork", false},
        {".xlsx", "TGridDataConverter.EndConvert DataWriter.AfterWork", true},  // saving
        {".xls", "TGridDataConverter.EndConvert DataWriter.AfterWork", true},
    };
    // Log appender that arms on the first appended text containing Line and stays armed from then
    // on.
    struct TWatch : TLogAppender {
        std::string Line;
        bool Armed = false;
        void Append(const std::string& text) override { Armed = Armed || text.find(Line) != std::string::npos; }
    };
    TempDir dir;
    // 5000 rows: more than the 4096 rows between two pulses of a sheet read or written.
    MakeSqliteFile(dir.File("s.db"), "create table t (n integer, s text);"
                                     "insert into t with recursive c(i) as (select 1 union all select i + 1 from c "
                                     "where i < 5000) select i, 'text ' || i from c;");
    TSqliteSource source(dir.File("s.db"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Ext) + " " + c.StopAfter);
        // The case's index (&c - cases) keeps each case in its own folder, e.g. "out.xls2" for the
        // third case.
        std::string folder = dir.File(std::string("out") + c.Ext + std::to_string(&c - cases));
        std::string target = folder + "/t" + c.Ext;
        WriteFile(dir.File("s.uld"), "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                     "SourceTable=t\r\nDestFile=" + target + "\r\nSheetName=T\r\n");
        auto session = source.Sessions.OpenSession(dir.File("s.uld"));
        TConvertSessionExecutor executor;
        TRecordingBatchOutputer batch;
        executor.SetSession(session.get());
        executor.SetBatchOutputer(&batch);
        // A first, unstopped run makes the target that the stopped run is compared with.
        ASSERT_TRUE(executor.Execute());  // the target as it was: 5000 rows
        std::string before = ReadFile(target);
        ASSERT_FALSE(before.empty());

        TWatch watch;
        watch.Line = c.StopAfter;
        // The watch is registered only for the second run and removed straight after it, before
        // any ASSERT could leave this iteration with a local still in the global log.
        GlobalLog().AddAppender(&watch);
        auto& loop = executor.Converter();
        // With the interval at 0 the hook below is called at the pulses the test relies on.
        loop.MessagePumpInterval = 0;
        int pumpsAfterStop = -1;
        // The first pulse after the watched line takes Stop; each later pulse raises the counter,
        // which shows whether the step went on.
        loop.ProcessMessages = [&] {
            if (pumpsAfterStop >= 0) ++pumpsAfterStop;
            if (watch.Armed && pumpsAfterStop < 0) {
                executor.Stop();
                pumpsAfterStop = 0;
            }
        };
        // Drops the first run's calls so find_if sees the second run's result.
        batch.Calls.clear();
        EXPECT_TRUE(executor.Execute());
        GlobalLog().RemoveAppender(&watch);
        // The hook captures this iteration's locals, so it is cleared before they go.
        loop.ProcessMessages = nullptr;
        EXPECT_TRUE(watch.Armed);
        auto result = std::find_if(batch.Calls.begin(), batch.Calls.end(),
                                   [](const std::string& s) { return s.rfind("result ", 0) == 0; });
        ASSERT_NE(result, batch.Calls.end());
        EXPECT_EQ(*result, c.Saved ? "result Success" : "result Partly");
        // 0 rows when stopped before the rows were saved, all 5000 when the save was finished.
        EXPECT_EQ(executor.TotalRows(), c.Saved ? 5000 : 0);
        // Nothing half-made beside the target: only the target and, once it was copied, its backup.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // Only the target or its .bak may be in the folder.
            std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "t" + std::string(c.Ext) || name == "t" + std::string(c.Ext) + ".bak") << name;
        }
        if (!c.Saved) {
            EXPECT_EQ(pumpsAfterStop, 0) << "the step went on after Stop";
            EXPECT_TRUE(ReadFile(target) == before) << "the target changed";
            continue;
        }
        std::string out;
        // .xls is read with xlrd (zero-based row 5000), .xlsx with openpyxl (B5001): both name the
        // last data row's text.
        ASSERT_EQ(RunPython(std::string(c.Ext) == ".xls"
                                ? "import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_name('T')\n"
                                  "print(s.nrows, s.cell_value(5000, 1))"
                                : "import sys, openpyxl\ns = openpyxl.load_workbook(sys.argv[1])['T']\n"
                                  "print(s.max_row, s['B5001'].value)",
                            {target}, &out),
                  0)
            << out;
        // 5001 rows = 1 header + 5000 data rows.
        EXPECT_EQ(out, "5001 text 5000\n");
    }
}
