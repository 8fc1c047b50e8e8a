// The examples of docs/command-line.md run as a user would paste them: every ```sh block,
// in order, in one folder with the shop.db the page speaks of, each line ending well.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "automation/ExportSupport.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Collects the body of every fenced block whose opener is exactly "```sh" plus a newline, in page
// order; fences of other languages never match this opener and are passed over.
std::vector<std::string> ShellBlocks(const std::string& markdown) {
    std::vector<std::string> blocks;
    size_t pos = 0;
    while ((pos = markdown.find("```sh\n", pos)) != std::string::npos) {
        // Six is the length of "```sh\n", so an opener found at 10 gives a body starting at 16,
        // the first character after the fence line.
        size_t start = pos + 6;
        size_t end = markdown.find("```", start);
        blocks.push_back(markdown.substr(start, end - start));
        // Searching resumes past the closing fence.
        pos = end + 3;
    }
    return blocks;
}
}  // namespace

TEST(Docs, CommandLineExamplesRun) {
    TempDir dir;
    // The page's examples expect this data: four orders give orders.xlsx a header and 4 rows, and
    // give the log its "Total Convert Records: 4".
    MakeSqliteFile(dir.File("shop.db"),
                   "create table customers (id integer primary key, name text);"
                   "insert into customers values (1, 'Ann'), (2, 'Bo');"
                   "create table orders (id integer primary key, customer integer, amount numeric(10,2));"
                   "insert into orders values (1, 1, 24.90), (2, 1, 150), (3, 2, 6.5), (4, 2, 320);");
    ForceDirectories(dir.File("bin"));
    // The examples call the program by name, so bin holds a link to the built executable and comes
    // first on PATH.
    ASSERT_EQ(::symlink(ExePath().c_str(), dir.File("bin/sheetmere").c_str()), 0);
    auto blocks = ShellBlocks(ReadFile(SourceDir() + "/docs/command-line.md"));
    // A floor on the block count keeps the test from passing with nothing run if the page's fences
    // stop matching.
    ASSERT_GE(blocks.size(), 7u);
    for (const auto& block : blocks) {
        std::string out;
        // env -i leaves only HOME and PATH, sh -e stops a block at its first failing line, and
        // 2>&1 puts stderr in out; every block runs in the same folder, so later blocks see files
        // earlier ones made.
        int code = testsupport::Run("cd " + ShellQuote(dir.Path()) + " && env -i HOME=" + ShellQuote(dir.Path()) +
                                        " PATH=" + ShellQuote(dir.File("bin")) + ":/usr/bin:/bin sh -e -c " +
                                        ShellQuote(block) + " 2>&1",
                                    &out);
        EXPECT_EQ(code, 0) << block << "\n" << out;
        // Any "warning" in the output fails the block even when it exits 0.
        EXPECT_EQ(out.find("warning"), std::string::npos) << block << "\n" << out;
    }
    using exportsupport::Dump;
    EXPECT_EQ(Dump(dir.File("orders.xlsx"))["orders"].size(), 5u);
    // One header row, three rows from the first run and two from the second.
    EXPECT_EQ(Dump(dir.File("big.xlsx"))["Big"].size(), 1u + 3u + 2u);  // two runs, the second added rows
    auto report = exportsupport::SheetOrder(dir.File("report.xlsx"));
    EXPECT_EQ(report, (std::vector<std::string>{"Customers", "orders"}));
    EXPECT_EQ(exportsupport::SheetOrder(dir.File("all.xlsx")), (std::vector<std::string>{"orders", "customers"}));
    EXPECT_NE(ReadFile(dir.File("orders.log")).find("] Total Convert Records: 4\r\n"), std::string::npos);
    EXPECT_NE(ReadFile(dir.File("nightly.log")).find("] [info]\tall.ula\r\n"), std::string::npos);
    EXPECT_TRUE(FileExists(dir.File("orders.sh")));
}
