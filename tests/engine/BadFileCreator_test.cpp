/*
 * Tests TBadFileCreator, which writes the current row of an attached TDataReader to a CSV file of
 * bad rows. TRowsReader keeps rows in memory with a 1-based current index that Value maps to a
 * vector slot. Each run follows the order reader Open, AttachReader, StartCreate, one WriteRow per
 * failed row, then Finish. The tests check quoting, the leading byte-order mark, CRLF row ends,
 * keeping an earlier file as ".bak", removing the file after a run with no bad rows, and falling
 * back to a folder under HOME when the target cannot be created.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/BadFileCreator.h"
#include "engine/DataReader.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Rows held in memory; the bad-row file only reads the current row.
class TRowsReader : public TDataReader {
public:
    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> Rows;
    std::string BadFile;
    // Open sets the index to 1, Value reads Rows[index - 1], and HasNext holds while the index
    // does not exceed the row count.
    void Open() override { FCurrentIndex = 1; }
    void Close() override {}
    void GotoIndex(int index) override { FCurrentIndex = index; }
    bool HasNext() override { return FCurrentIndex <= static_cast<int>(Rows.size()); }
    void Next() override { ++FCurrentIndex; }
    std::string FieldName(int i) override { return Names[static_cast<size_t>(i)]; }
    std::string Value(int i) override { return Rows[static_cast<size_t>(FCurrentIndex - 1)][static_cast<size_t>(i)]; }
    int RecordCount() override { return static_cast<int>(Rows.size()); }
    int FieldCount() override { return static_cast<int>(Names.size()); }
    std::string Description() override { return "rows"; }
    std::string BadFileName() override { return BadFile; }
};
}  // namespace

TEST(BadFileCreator, WritesQuotedRowsWithBomAndRemovesCleanRuns) {
    TempDir dir;
    TRowsReader r;
    r.Names = {"A", "B", "C"};
    // The expected output shows a quote doubled, CR LF replaced by a space, and an empty value
    // written as "".
    r.Rows = {{"a\"b\r\nc", "", "z"}, {"x", "", "z"}};
    // The "sub" folder does not exist yet; the creator makes it before writing.
    r.BadFile = dir.File("sub/t_bad.csv");
    TBadFileCreator bad;
    r.Open();
    bad.AttachReader(&r);
    bad.StartCreate();
    bad.WriteRow();
    r.Next();
    bad.WriteRow();
    EXPECT_TRUE(bad.HasBadRows());
    bad.Finish();
    EXPECT_EQ(ReadFile(r.BadFile), "\xEF\xBB\xBF\"a\"\"b c\",\"\",\"z\"\r\n\"x\",\"\",\"z\"\r\n");

    // A second failing run keeps the first file as ".bak".
    bad.StartCreate();
    bad.WriteRow();
    bad.Finish();
    EXPECT_EQ(ReadFile(r.BadFile), "\xEF\xBB\xBF\"x\",\"\",\"z\"\r\n");
    EXPECT_TRUE(FileExists(r.BadFile + ".bak"));

    // A clean run removes the file an earlier run left.
    bad.StartCreate();
    bad.Finish();
    EXPECT_FALSE(FileExists(r.BadFile));
}

TEST(BadFileCreator, FallsBackToDocumentsFolder) {
    TempDir dir;
    TempDir home;
    // HOME is saved and restored, and XDG_CONFIG_HOME is pointed inside the temporary home, so the
    // fallback folder is resolved there.
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() + "/.config").c_str(), 1);
    WriteFile(dir.File("file"), "x");
    TRowsReader r;
    r.Names = {"A"};
    r.Rows = {{"1"}};
    r.BadFile = dir.File("file/emp_bad.csv");  // under a regular file: cannot be created
    TBadFileCreator bad;
    r.Open();
    bad.AttachReader(&r);
    bad.StartCreate();
    bad.WriteRow();
    bad.Finish();
    // The fallback keeps the base name emp_bad.csv under Documents in the temporary home.
    EXPECT_EQ(bad.FileName(), home.Path() + "/Documents/Sheetmere/emp_bad.csv");
    EXPECT_EQ(ReadFile(bad.FileName()), "\xEF\xBB\xBF\"1\"\r\n");
    setenv("HOME", oldHome.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}
