/*
 * Checks TIniFile's reading, writing and batching against real files in a temporary folder. Reads
 * find sections and keys in any case, trim blanks, strip matching quotes and take only the first
 * section of a name. Writes change just the affected lines and keep every other byte. Between
 * BeginUpdate and EndUpdate, writes stay in memory but reads already see them.
 */
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(IniFile, ReadSemantics) {
    TempDir dir;
    std::string f = dir.File("a.ini");
    // Line breaks are mixed on purpose. The later [main] differs only in case from [Main], so it
    // counts as a duplicate.
    WriteFile(f,
              "; comment\r\n"
              "[Main]\r\n"
              "Name =  Value with blanks  \r\n"
              "Quoted=\"  inner  \"\r\n"
              "Single='x'\n"
              "Half=\"x\n"
              "Hex=0x1F\n"
              "Neg=-12\n"
              "Bad=12abc\n"
              "Empty=\n"
              "[main]\n"
              "Name=second section of the same name is not read\n"
              "[Other]\n"
              "Name=other\n");
    TIniFile ini(f);
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"MAIN", "name", "Value with blanks"},
        {"Main", "Quoted", "  inner  "},
        {"Main", "Single", "x"},
        {"Main", "Half", "\"x"},
        {"Main", "Empty", ""},
        {"Other", "NAME", "other"},
        {"Main", "Missing", "dflt"},
        {"Nope", "Name", "dflt"},
    };
    for (const auto& c : cases) EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.key;
    // 0x1F is read as hex, 31. Trailing letters make the whole value invalid, so the default comes
    // back, as it does for an empty value.
    EXPECT_EQ(ini.ReadInteger("Main", "Hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Main", "Neg", 0), -12);
    EXPECT_EQ(ini.ReadInteger("Main", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Main", "Empty", 7), 7);
    // A nonzero integer is true; an unreadable value gives the default.
    EXPECT_TRUE(ini.ReadBool("Main", "Hex", false));
    EXPECT_FALSE(ini.ReadBool("Main", "Bad", false));
    // The duplicate [main] is not listed again; names keep the spelling of their first occurrence.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "Other"}));

    // A file that does not exist reads as empty: every lookup gives its default.
    TIniFile missing(dir.File("none.ini"));
    EXPECT_EQ(missing.ReadString("A", "B", "d"), "d");
    EXPECT_EQ(missing.ReadInteger("A", "B", 5), 5);
}

TEST(IniFile, WritesKeepEveryOtherByte) {
    TempDir dir;
    std::string f = dir.File("b.ini");
    const std::string original =
        "; keep me\n"
        "[First]\n"
        "a=1\n"
        "B = two \n"
        "\n"
        "[Second]\r\n"
        "x=y";  // no final line break
    WriteFile(f, original);
    TIniFile ini(f);
    // The key is found in any case. The line is rewritten as key=value, with the spelling given
    // here and without the old blanks.
    ini.WriteString("first", "b", "TWO");       // replaced in place
    // The new key goes after the section's last key, before the blank line, and ends in \r\n even
    // in a file of \n lines.
    ini.WriteString("First", "c", "3");         // appended at the end of its section
    // The last line had no break, so one is added before the appended key.
    ini.WriteString("Second", "z", "last");     // after a line without a break
    ini.WriteString("Third", "k", "v");         // new section at the end
    EXPECT_EQ(ReadFile(f),
              "; keep me\n"
              "[First]\n"
              "a=1\n"
              "b=TWO\n"
              "c=3\r\n"
              "\n"
              "[Second]\r\n"
              "x=y\r\n"
              "z=last\r\n"
              "[Third]\r\n"
              "k=v\r\n");
    TIniFile again(f);
    EXPECT_EQ(again.ReadString("FIRST", "B", ""), "TWO");
    EXPECT_EQ(again.ReadString("third", "K", ""), "v");
}

TEST(IniFile, BatchedWritesAndLongValues) {
    TempDir dir;
    std::string f = dir.File("c.ini");
    // 300 KiB with distinct first and last characters, so a value cut at either end shows up.
    std::string big(307200, 'x');
    big[0] = 'a';
    big.back() = 'z';
    {
        TIniFile ini(f);
        ini.BeginUpdate();
        ini.WriteString("S", "Big", big);
        ini.WriteInteger("S", "N", 42);
        // The file is not even created until EndUpdate writes the batch.
        EXPECT_FALSE(ini.Exists());  // nothing written before EndUpdate
        ini.EndUpdate();
        EXPECT_TRUE(ini.Exists());
    }
    TIniFile ini(f);
    EXPECT_EQ(ini.ReadString("S", "Big", ""), big);
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), 42);
    // Outside a batch each change reaches the file at once, as the fresh TIniFile objects confirm.
    ini.DeleteKey("S", "Big");
    EXPECT_FALSE(TIniFile(f).ValueExists("S", "Big"));
    ini.EraseSection("s");
    EXPECT_FALSE(TIniFile(f).SectionExists("S"));
}

// A file of many sections reads in linear time: every lookup used to scan the file, so
// 200,000 sections took minutes (the mutated-session runs timed out on them).
TEST(IniFile, ManySectionsReadInLinearTime) {
    TempDir dir;
    std::string f = dir.File("many.ini");
    const int n = 200000;
    std::string text;
    // The sum of 0 .. n-1 is n(n-1)/2, so the total is right only if every lookup, made in lower
    // case, finds its own value.
    for (int i = 0; i < n; ++i) text += "[S" + std::to_string(i) + "]\r\nK=" + std::to_string(i) + "\r\n";
    // A late duplicate of S7 must neither be read nor listed, as the next lines check.
    text += "[s7]\r\nK=duplicate, not read\r\n";
    WriteFile(f, text);
    TIniFile ini(f);
    long long sum = 0;
    for (int i = 0; i < n; ++i) sum += ini.ReadInteger("s" + std::to_string(i), "k", -1);
    EXPECT_EQ(sum, static_cast<long long>(n) * (n - 1) / 2);
    EXPECT_EQ(ini.ReadSections().size(), static_cast<size_t>(n));
    EXPECT_EQ(ini.ReadString("S7", "K"), "7");
    // The index follows writes that move lines.
    ini.BeginUpdate();
    ini.WriteString("S5", "New", "x");
    ini.EraseSection("S3");
    ini.DeleteKey("S9", "K");
    EXPECT_EQ(ini.ReadString("S5", "New"), "x");
    EXPECT_EQ(ini.ReadString("S6", "K"), "6");
    EXPECT_FALSE(ini.SectionExists("S3"));
    EXPECT_FALSE(ini.ValueExists("S9", "K"));
    // The last section is still found after every line before it has shifted.
    EXPECT_EQ(ini.ReadString("S199999", "K"), "199999");
    ini.EndUpdate();
    TIniFile again(f);
    EXPECT_EQ(again.ReadString("S5", "New"), "x");
    EXPECT_EQ(again.ReadString("S4", "K"), "4");
}
