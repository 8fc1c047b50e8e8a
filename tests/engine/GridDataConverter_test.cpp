/*
 * Drives TGridDataConverter through in-memory fakes and checks what a run leaves behind.
 * TRowsReader serves a list of string rows, TKeepWriter keeps the rows it accepts, and TLoop wires
 * both, with a TBadFileCreator, into the converter's TParts and records the error, message and end
 * callbacks. Each test fills the reader's rows, calls Execute, then checks the status counts, the
 * kept rows, the notices, the bad-row file and the debug log. The last test calls SetParts again
 * on one converter to run several items that share one target.
 */
#include <gtest/gtest.h>

#include "app/Logger.h"
#include "app/Settings.h"
#include "engine/BadFileCreator.h"
#include "engine/DataReader.h"
#include "engine/DataWriter.h"
#include "engine/GridDataConverter.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Positions are 1-based: Open sets FCurrentIndex to 1, Value reads Rows[FCurrentIndex - 1], and
// HasNext holds while the index is at most Rows.size(), so three rows are read at indexes 1, 2 and
// 3.
class TRowsReader : public TDataReader {
public:
    std::vector<std::string> Names{"A", "B"};
    std::vector<std::vector<std::string>> Rows;
    // RecordCount returns any value but -2 as it is, so a test can claim fewer rows than Rows
    // holds (3) or an unknown count (-1).
    int Count = -2;  // -2: the number of rows
    std::string BadFile;
    bool Closed = false;
    void Open() override { FCurrentIndex = 1; Closed = false; }
    void Close() override { Closed = true; }
    void GotoIndex(int index) override { FCurrentIndex = index; }
    bool HasNext() override { return FCurrentIndex <= static_cast<int>(Rows.size()); }
    void Next() override { ++FCurrentIndex; }
    std::string FieldName(int i) override { return Names[static_cast<size_t>(i)]; }
    std::string Value(int i) override { return Rows[static_cast<size_t>(FCurrentIndex - 1)][static_cast<size_t>(i)]; }
    int RecordCount() override { return Count == -2 ? static_cast<int>(Rows.size()) : Count; }
    int FieldCount() override { return static_cast<int>(Names.size()); }
    std::string Description() override { return "From Table: T"; }
    std::string BadFileName() override { return BadFile; }
};

// Keeps the rows it is given; values "bad" are refused, rows with "nowrite" fail in Write.
class TKeepWriter : public TDataWriter {
public:
    std::vector<std::string> Names{"A", "B"};
    std::vector<std::vector<std::string>> Rows;
    std::vector<std::string> Current;
    int BeforeWorks = 0, AfterWorks = 0;
    const std::vector<std::string>& FieldNames() const override { return Names; }
    void BeforeWork() override { ++BeforeWorks; }
    void AfterWork() override { ++AfterWorks; }
    void BeginRecord() override { Current.clear(); }
    // SetValue throws on "bad" before pushing, and Write throws on any row holding "nowrite", so
    // Rows gets only rows that pass both.
    void SetValue(int, const std::string& text) override {
        if (text == "bad") throw Exception("refused");
        Current.push_back(text);
    }
    void Write() override {
        for (auto& v : Current)
            if (v == "nowrite") throw Exception("write failed");
        Rows.push_back(Current);
    }
    std::string Description() override { return "To File: x.xlsx"; }
};

// Keeps every part beside the converter so the pointers placed in TParts stay valid while it runs;
// the callbacks capture this, so they append to this object's vectors.
struct TLoop {
    TRowsReader reader;
    TKeepWriter writer;
    TBadFileCreator bad;
    TGridDataConverter loop;
    std::vector<std::string> errors, notices;
    int ends = 0;
    explicit TLoop(int errorLimit, const std::string& badFile) {
        reader.BadFile = badFile;
        TGridDataConverter::TParts p;
        p.Reader = &reader;
        p.Writer = &writer;
        p.BadFile = &bad;
        p.ErrorsToAllow = errorLimit;
        loop.SetParts(p);
        loop.Status().OnError = [this](TConvertStatus& s) { errors.push_back(s.LastError); };
        loop.Status().OnMessage = [this](TConvertStatus& s) { notices.push_back(s.Message); };
        loop.Status().OnEnd = [this](TConvertStatus&) { ++ends; };
    }
};
}  // namespace

TEST(GridDataConverter, ErrorLimitStopsAfterTheErrorPastIt) {
    TempDir dir;
    TLoop t(3, dir.File("t_bad.csv"));
    // Even rows (i = 0, 2, 4, 6) are kept and odd ones (1, 3, 5, 7) refused; the fourth refusal,
    // at 1-based row 8, passes the limit of 3 and the run stops, so i = 8 is never written.
    for (int i = 0; i < 10; ++i) t.reader.Rows.push_back({std::to_string(i), i % 2 ? "bad" : "ok"});
    t.loop.Execute();
    // Rows 1..8 pass through; the fourth error (row 8) exceeds the limit of 3.
    EXPECT_EQ(t.loop.Status().Errors, 4);
    EXPECT_EQ(t.writer.Rows.size(), 4u);
    ASSERT_EQ(t.notices.size(), 1u);
    EXPECT_EQ(t.notices[0], "Maxinum error count (3) exceeded. ");
    // The first refused value is at i = 1, which the message reports as row 2, column 1 named B.
    EXPECT_EQ(t.errors[0], "Set Value Error, at  Row 2, Col: 1 [B], Value: bad\r\nrefused");
    // The item's last error names the bad-row file, which holds the four refused rows.
    EXPECT_EQ(t.errors.back(), "On record index 9, Please see the Bad File: " + dir.File("t_bad.csv") + ".");
    // The bad-row file holds the four refused rows in read order, each field quoted and each line
    // ended by CRLF.
    EXPECT_EQ(ReadFile(dir.File("t_bad.csv")),
              "\xEF\xBB\xBF\"1\",\"bad\"\r\n\"3\",\"bad\"\r\n\"5\",\"bad\"\r\n\"7\",\"bad\"\r\n");
    // The reader is closed and OnEnd fires once even when the error limit ends the run.
    EXPECT_TRUE(t.reader.Closed);
    EXPECT_EQ(t.ends, 1);
}

TEST(GridDataConverter, WriteErrorsAndCounts) {
    TempDir dir;
    // With a limit of 0 the run does not stop on errors: all 30 failed writes are counted and the
    // 31st row is still processed.
    TLoop t(0, dir.File("t_bad.csv"));
    for (int i = 0; i < 30; ++i) t.reader.Rows.push_back({std::to_string(i), "nowrite"});
    t.reader.Rows.push_back({"x", " y "});
    ClearDebugLog();
    t.loop.Execute();
    EXPECT_EQ(t.loop.Status().Errors, 30);
    EXPECT_EQ(t.loop.Status().Processed, 1);
    EXPECT_EQ(t.errors[0], "Write Data Error, at:  Row 1\r\nCol: 0  Value: 0  Length: 1\r\nCol: 1  Value: nowrite  Length: 7\r\n\r\nwrite failed");
    std::string log = GetDebugLogText();
    size_t lines = 0, pos = 0;
    while ((pos = log.find("DataWriter.Write  Row", pos)) != std::string::npos) ++lines, ++pos;
    // Only 20 of the 30 failed writes get their own log line; after that a single line notes the
    // count passed 20.
    EXPECT_EQ(lines, 20u);
    EXPECT_NE(log.find("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"), std::string::npos);
    // Each phase of a run leaves its own line; CalcTotalRows reports 31, the 30 failing rows plus
    // the good one.
    for (const char* step : {"TGridDataConverter.Init DataReader.Open", "CalcTotalRows: 31",
                             "TGridDataConverter.StartConvert DataWriter.BeforeWork",
                             "TGridDataConverter.StartConvert Done", "TGridDataConverter.EndConvert DataWriter.AfterWork",
                             "TGridDataConverter.EndConvert Done", "TGridDataConverter.SetupNeedDebugOnRecordLevel: -1"})
        EXPECT_NE(log.find(step), std::string::npos) << step;
}

TEST(GridDataConverter, StopsAtTheCountedRowsAndSkipsEmptySources) {
    TempDir dir;
    {
        TLoop t(0, dir.File("t_bad.csv"));
        for (int i = 0; i < 5; ++i) t.reader.Rows.push_back({"a", "b"});
        // RecordCount bounds the run: HasNext is still true after row 3, yet only 3 rows are
        // written and processed.
        t.reader.Count = 3;  // the reader delivers more rows than it counted
        t.loop.Execute();
        EXPECT_EQ(t.writer.Rows.size(), 3u);
        EXPECT_EQ(t.loop.Status().Processed, 3);
    }
    {
        TLoop t(0, dir.File("t_bad.csv"));
        for (int i = 0; i < 5; ++i) t.reader.Rows.push_back({"a", "b"});
        // A count of -1 is treated as unknown, so the run reads until HasNext fails and Total ends
        // at the 5 rows read.
        t.reader.Count = -1;  // an uncountable query runs to the reader's end
        t.loop.Execute();
        EXPECT_EQ(t.writer.Rows.size(), 5u);
        EXPECT_EQ(t.loop.Status().Total, 5);
    }
    {
        // A bad-row file left from before; the skipped empty run below removes it.
        WriteFile(dir.File("t_bad.csv"), "old");
        TLoop t(0, dir.File("t_bad.csv"));
        // A shared setting: it is reset straight after Execute so later tests see the default.
        NotCreateEmptyExportFile = true;
        // Processed is reset to 0 even though the empty source makes the run skip the writer.
        t.loop.Status().Processed = 77;  // left from an earlier item
        t.loop.Execute();
        NotCreateEmptyExportFile = false;
        EXPECT_EQ(t.writer.BeforeWorks, 0);
        EXPECT_EQ(t.writer.AfterWorks, 0);
        EXPECT_EQ(t.loop.Status().Processed, 0);
        EXPECT_FALSE(FileExists(dir.File("t_bad.csv")));
        EXPECT_TRUE(t.reader.Closed);
    }
    {
        TLoop t(0, dir.File("t_bad.csv"));
        // Without NotCreateEmptyExportFile an empty source still begins and finishes the target
        // once.
        t.loop.Execute();  // 0 rows without the setting: the target is still written
        EXPECT_EQ(t.writer.BeforeWorks, 1);
        EXPECT_EQ(t.writer.AfterWorks, 1);
    }
}

// Items sharing one target: the first that writes begins it, none but the last finishes
// it; a run stopped before the last leaves it to FinishSharedTarget, which saves it once.
TEST(GridDataConverter, SharedTargetBegunOnceAndFinishedAfterAStop) {
    TempDir dir;
    TLoop t(0, dir.File("t_bad.csv"));
    // Each call reuses the same reader and writer and changes only the item flags, so the writer's
    // counts add up across items.
    auto item = [&](bool first, bool last) {
        TGridDataConverter::TParts p;
        p.Reader = &t.reader;
        p.Writer = &t.writer;
        p.IsNTo1Target = true;
        p.IsFirstItem = first;
        p.IsLastItem = last;
        t.loop.SetParts(p);
    };
    // The first item's source is empty and skipped: the second begins the target.
    NotCreateEmptyExportFile = true;
    item(true, false);
    t.loop.Execute();
    NotCreateEmptyExportFile = false;
    EXPECT_EQ(t.writer.BeforeWorks, 0);
    EXPECT_FALSE(t.loop.FinishSharedTarget());  // nothing begun, nothing to save
    for (int i = 0; i < 3; ++i) t.reader.Rows.push_back({"a", "b"});
    // Not the first item, yet it calls BeforeWork, because no earlier item began the target.
    item(false, false);
    t.loop.Execute();
    EXPECT_EQ(t.writer.BeforeWorks, 1);
    EXPECT_EQ(t.writer.AfterWorks, 0);
    // The third (not the last) is stopped after its first row.
    t.loop.ProcessMessages = nullptr;
    t.writer.Rows.clear();
    item(false, false);
    // Calling Stop from the progress callback ends the run after its first row while the reader
    // still has two more.
    t.loop.Status().OnProgress = [&](TConvertStatus&) { t.loop.Stop(); };
    t.loop.Execute();
    t.loop.Status().OnProgress = nullptr;
    EXPECT_EQ(t.writer.Rows.size(), 1u);
    EXPECT_EQ(t.writer.BeforeWorks, 1);
    EXPECT_EQ(t.writer.AfterWorks, 0);
    // Finishing a stopped shared target calls AfterWork once and returns true; the next call finds
    // nothing left to save.
    EXPECT_TRUE(t.loop.FinishSharedTarget());
    EXPECT_EQ(t.writer.AfterWorks, 1);
    EXPECT_FALSE(t.loop.FinishSharedTarget());  // saved once
    EXPECT_EQ(t.writer.AfterWorks, 1);
}
