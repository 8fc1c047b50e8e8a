/*
 * Checks that the case-insensitive comparisons and case changes treat only ASCII letters, and
 * checks the trimming helpers. Then it checks that AppendUtf8 writes code points on each side of
 * the one-, two-, three- and four-byte limits. CompareText, SameText and TTextLess must all agree
 * on every pair.
 */
#include <gtest/gtest.h>

#include "base/StrUtil.h"

TEST(StrUtil, CaseRulesAreAsciiOnly) {
    struct Case {
        const char* a;
        const char* b;
        int order;  // sign of CompareText(a, b); 0 means SameText
    } cases[] = {
        {"Replace", "rePLACE", 0}, {"", "", 0},       {"a", "B", -1},        {"b", "A", 1},
        {"abc", "ABCD", -1},       {"Z", "a", 1},      {"\xC3\x84", "\xC3\xA4", -1},  // Ä, ä: bytes, not letters
        {"[", "a", -1},  // '[' sorts before letters as strcasecmp has it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        int order = CompareText(c.a, c.b);
        // Only the sign of CompareText is compared, reduced to -1, 0 or 1. For example, a result
        // of 7 gives (1) - (0) = 1.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        EXPECT_EQ(SameText(c.a, c.b), c.order == 0);
        EXPECT_EQ(TTextLess()(c.a, c.b), c.order < 0);
    }
    EXPECT_TRUE(StartsWithText("xl/Worksheets/sheet1.xml", "XL/worksheets/"));
    EXPECT_FALSE(StartsWithText("xl", "xl/"));
    EXPECT_EQ(LowerCase("MiXed \xC3\x84"), "mixed \xC3\x84");
    EXPECT_EQ(UpperCase("MiXed"), "MIXED");
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    // TrimSpace leaves the control byte 0x01 on both ends, while Trim above removes tab, CR and
    // LF.
    EXPECT_EQ(TrimSpace("\x01 a \x01"), "\x01 a \x01");
}

TEST(StrUtil, AppendUtf8CoversEveryLength) {
    struct Case {
        std::uint32_t cp;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},           {0x7F, "\x7F"},          {0x80, "\xC2\x80"},         {0xFF, "\xC3\xBF"},
        {0x100, "\xC4\x80"},   {0x7FF, "\xDF\xBF"},     {0x800, "\xE0\xA0\x80"},    {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"}, {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    // The code points pair up across each length limit: 0x7F/0x80, 0x7FF/0x800 and 0xFFFF/0x10000,
    // up to 0x10FFFF. For example, 0x80 splits into 00010 and 000000, which gives 110-00010 = 0xC2
    // and 10-000000 = 0x80.
    for (const auto& c : cases) {
        // Starting from "x" shows that AppendUtf8 appends to the string and does not overwrite it.
        std::string out = "x";
        AppendUtf8(out, c.cp);
        EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << c.cp;
    }
}
