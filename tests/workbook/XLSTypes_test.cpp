// The value texts of .xlsx parts as the readers take them apart.
#include <gtest/gtest.h>

#include "workbook/XLSTypes.h"

namespace {

// Results are zero-based: "B7" gives column 1 and row 6, and the outputs start at 99 so that a
// call which wrote nothing would show.
TEST(XLSValueText, CellReferences) {
    std::uint32_t col = 99, row = 99;
    EXPECT_TRUE(XLSParseCellRef("B7", col, row));
    EXPECT_EQ(col, 1u);
    EXPECT_EQ(row, 6u);
    // Lower-case letters and $ markers are accepted; XFD and 1048576 are the largest column and
    // row, so they map to the last index below each limit.
    EXPECT_TRUE(XLSParseCellRef("$xfd$1048576", col, row));
    EXPECT_EQ(col, XLSX_MAX_COLS - 1);
    EXPECT_EQ(row, XLSX_MAX_ROWS - 1);
    EXPECT_TRUE(XLSParseCellRef("A1:C10", col, row));   // the first corner of a range
    EXPECT_EQ(col, 0u);
    EXPECT_EQ(row, 0u);
    // Refused, in order: empty, no row, no column, row 0, a column past XFD, a row past the limit,
    // four letters, too many digits, a trailing space, digits first and a doubled $.
    for (const char* bad : {"", "A", "7", "A0", "XFE1", "A1048577", "ABCD1", "A12345678", "A1 ", "1A", "$$A1"})
        EXPECT_FALSE(XLSParseCellRef(bad, col, row)) << bad;
    EXPECT_EQ(col, 0u);   // untouched by the refusals
}

TEST(XLSValueText, UnsignedNumbers) {
    std::uint64_t v = 7;
    EXPECT_TRUE(XLSParseUInt("0", v));
    EXPECT_EQ(v, 0u);
    EXPECT_TRUE(XLSParseUInt("18446744073709551615", v));
    EXPECT_EQ(v, UINT64_MAX);
    EXPECT_TRUE(XLSParseUInt("0000000000000000000042", v));
    EXPECT_EQ(v, 42u);
    v = 7;
    // Signs, spaces and UINT64_MAX + 1 are all refused without touching v.
    for (const char* bad : {"", "-1", "+1", " 1", "x", "18446744073709551616"}) EXPECT_FALSE(XLSParseUInt(bad, v)) << bad;
    EXPECT_EQ(v, 7u);
    EXPECT_FALSE(XLSParseUInt("12abc", v));   // as std::from_chars: the leading digits are taken
    EXPECT_EQ(v, 12u);
}

TEST(XLSValueText, Numbers) {
    double d = 0;
    EXPECT_TRUE(XLSParseNumber("12", d));
    EXPECT_EQ(d, 12);
    EXPECT_TRUE(XLSParseNumber("-0.125", d));
    EXPECT_EQ(d, -0.125);
    EXPECT_TRUE(XLSParseNumber("0.1", d));
    EXPECT_EQ(d, 0.1);
    EXPECT_TRUE(XLSParseNumber("1.5E-7", d));
    EXPECT_EQ(d, 1.5e-7);
    EXPECT_TRUE(XLSParseNumber("12345678901234567890", d));
    EXPECT_EQ(d, 12345678901234567890.0);
    EXPECT_TRUE(XLSParseNumber("+1", d));
    EXPECT_EQ(d, 1);
    EXPECT_FALSE(XLSParseNumber("", d));
    EXPECT_FALSE(XLSParseNumber("x", d));
}

// 1900-03-01 is serial 61, not 60, because the day count keeps a 29 February 1900 as day 60.
TEST(XLSValueText, IsoDates) {
    double s = 0;
    EXPECT_TRUE(XLSParseIsoDate("2024-03-05", s));
    EXPECT_EQ(s, 45356);
    EXPECT_TRUE(XLSParseIsoDate("1900-03-01", s));
    EXPECT_EQ(s, 61);
    EXPECT_TRUE(XLSParseIsoDate("2024-03-05T12:00:00Z", s));
    EXPECT_EQ(s, 45356.5);
    // 06:00 adds 6/24 = 0.25 and the half second adds 0.5/86400; the +02:00 offset does not move
    // the value.
    EXPECT_TRUE(XLSParseIsoDate("2024-03-05 06:00:00.5+02:00", s));
    EXPECT_NEAR(s, 45356.25 + 0.5 / 86400, 1e-9);
    EXPECT_TRUE(XLSParseIsoDate("18:00", s));
    EXPECT_EQ(s, 0.75);
    for (const char* bad : {"", "2023-02-29", "2024-13-01", "2024-03-05T", "25:00", "2024-03-05X10:00", "10:00:00."})
        EXPECT_FALSE(XLSParseIsoDate(bad, s)) << bad;
}

TEST(XLSValueText, EscapedCharacters) {
    EXPECT_EQ(XLSXDecodeText("plain"), "plain");
    EXPECT_EQ(XLSXDecodeText("a_x000D_b"), "a\rb");
    // A surrogate pair written as two escapes becomes one four-byte UTF-8 character.
    EXPECT_EQ(XLSXDecodeText("_xD83D__xDE00_"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(XLSXDecodeText("_xD83D_!"), "_xD83D_!");   // a lone surrogate stays as written
    EXPECT_EQ(XLSXDecodeText("_x12G4_"), "_x12G4_");
}

}  // namespace
