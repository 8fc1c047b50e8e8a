// The session executor on real sessions over a SQLite file: results per item, stopping,
// the summary block and the batch outputer's reports.
#include <gtest/gtest.h>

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
    TConvertSessionExecutor* Executor = nullptr;
    int StopInItem = -1;
    int Starts = 0;
    void ShowStart() override {
        ++Starts;
        TLogConvertOutputer::ShowStart();
    }
    void ShowProgress() override {
        if (Starts == StopInItem && Status->Processed >= 1) Executor->Stop();
    }
};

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
}  // namespace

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
    outputer.StopInItem = 2;
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);
    executor.SetBatchOutputer(&batch);
    EXPECT_TRUE(executor.Execute());
    std::string log = ReadFile(dir.File("run.log"));
    for (const char* line : {"] Stopped\r\n", "] Total 3 tables\r\n", "] Converted 2 tables\r\n",
                             "] Succeeded 1 tables\r\n", "] Failed (partly) 1 tables\r\n", "] Failed (partly) tables:\r\n",
                             "] t2\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_FALSE(executor.StopRequested());
    EXPECT_EQ(batch.Calls[0], "reset");
    EXPECT_EQ(batch.Calls[1], "count 3");
    EXPECT_EQ(batch.Calls[2], "start t1");
    EXPECT_EQ(batch.Calls[3], "result Success");
    EXPECT_EQ(batch.Calls[4], "rows 5");
    EXPECT_EQ(batch.Calls[5], "target t1.xlsx");
    EXPECT_EQ(batch.Calls[7], "result Partly");
    EXPECT_EQ(batch.Calls.back(), "finish " + std::to_string(executor.TotalRows()));

    // The next run starts unstopped and converts all three.
    outputer.StopInItem = -1;
    std::remove(dir.File("run.log").c_str());
    EXPECT_TRUE(executor.Execute());
    log = ReadFile(dir.File("run.log"));
    EXPECT_NE(log.find("] Converted 3 tables\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Total Convert Records: 15\r\n"), std::string::npos) << log;
    EXPECT_TRUE(executor.FailedItems().empty());
}
