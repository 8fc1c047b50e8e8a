/*
 * Tests the value-text helpers: shortest round-trip formatting of doubles, conversion between
 * bytes and hex text, and parsing of date and time text into day serial numbers counted from
 * 1899-12-30, with the time of day as a fraction.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/ValueText.h"

namespace {
// FormatDouble writes into a buffer of kNumberTextSize bytes and returns the count of characters
// written.
std::string D(double v) {
    char b[kNumberTextSize];
    return std::string(b, FormatDouble(v, b));
}
}  // namespace

TEST(ValueText, DoublesAreShortestAndReadBack) {
    struct Case { double value; const char* text; };
    // Integers print without a fraction. Exponent form starts at 1e-05 and at 1e+15 and always
    // shows a sign and at least two exponent digits. The sign of negative zero is kept.
    const Case cases[] = {
        {0.0, "0"}, {-0.0, "-0"}, {1.0, "1"}, {100.0, "100"}, {-2.5, "-2.5"}, {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"}, {1.0 / 3, "0.3333333333333333"}, {0.0001, "0.0001"},
        {0.00001, "1e-05"}, {123456789012345.0, "123456789012345"}, {1e15, "1e+15"},
        {1.5e300, "1.5e+300"}, {-1234.5678, "-1234.5678"}, {5e-324, "5e-324"},
        {NAN, "NaN"}, {INFINITY, "Infinity"}, {-INFINITY, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(D(c.value), c.text) << c.text;
    // Any double reads back the same.
    unsigned long long bits = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        // This is a 64-bit linear congruential step whose unsigned overflow wraps. Its states,
        // read as raw bits, yield doubles across all exponents and signs.
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // NaN never compares equal to itself, so non-finite patterns are skipped.
        if (!std::isfinite(v)) continue;
        std::string t = D(v);
        EXPECT_EQ(std::strtod(t.c_str(), nullptr), v) << t;
    }
}

TEST(ValueText, Hex) {
    std::string out;
    const unsigned char bytes[] = {0x0A, 0xFF, 0x00, 0x7b};
    // The output uses upper-case hex with two digits for every byte, including zero.
    BytesToHex(bytes, 4, out);
    EXPECT_EQ(out, "0AFF007B");
    std::string back;
    // The length argument counts characters. Either letter case is accepted.
    EXPECT_TRUE(HexToBytes("0aff007B", 8, back));
    EXPECT_EQ(back, std::string("\x0A\xFF\x00\x7B", 4));
    EXPECT_FALSE(HexToBytes("0g", 2, back));
}

TEST(ValueText, DateTimeTexts) {
    struct Case { const char* text; bool ok; double serial; };
    // Examples: 06:00 adds 6/24, giving 45293.25. A time alone is a fraction of day 0. Dates
    // before 1899-12-30 are negative. A zone offset or Z is accepted but leaves the local clock
    // value unchanged.
    const Case cases[] = {
        {"1899-12-30", true, 0}, {"1900-01-01", true, 2}, {"2024-01-02", true, 45293},
        {"2024-01-02 06:00:00", true, 45293.25}, {"2024-01-02T18:00:00.5", true, 45293.75 + 0.5 / 86400},
        {"2024-01-02 03:04:05+05:30", true, 45293 + (3 * 3600 + 4 * 60 + 5) / 86400.0},
        {"2024-01-02 00:00:00Z", true, 45293}, {"12:00:00", true, 0.5}, {"1800-01-01", true, -36522},
        {"2024-13-01", false, 0}, {"2024-01-02 x", false, 0}, {"abc", false, 0}, {"", false, 0},
    };
    for (const auto& c : cases) {
        double v = -1;
        EXPECT_EQ(ParseDateTimeText(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // A tolerance of 1e-9 day, about 86 microseconds, absorbs rounding of the fraction.
            EXPECT_NEAR(v, c.serial, 1e-9) << c.text;
        }
    }
}
