// Text forms of Oracle's external data formats, checked on byte vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/Exception.h"
#include "db/oracle/OraValue.h"

namespace {

// An empty vector passes a size of 0, which must raise.
std::string Num(std::vector<unsigned char> bytes) { return OraNumberToText(bytes.data(), bytes.size()); }

}  // namespace

TEST(OraNumber, DocumentedExamples) {
    // The internal-format examples of the OCI programmer's guide.
    struct Case { std::vector<unsigned char> bytes; std::string text; };
    // A positive value stores 0xC1 plus the base-100 exponent, then each base-100 digit plus 1.
    // Example: C2 1C 44 has exponent 1 and digits 27 and 67, giving 2767. A negative value stores
    // the complemented exponent byte, digits as 101 minus the digit, and a terminating 0x66. The
    // single byte 0x80 is zero.
    const Case cases[] = {
        {{0x80}, "0"},
        {{0xC1, 0x06}, "5"},
        {{0x3E, 0x60, 0x66}, "-5"},
        {{0xC2, 0x1C, 0x44}, "2767"},
        {{0x3D, 0x4A, 0x22, 0x66}, "-2767"},
        {{0xC3, 0x0B}, "100000"},
        {{0xC4, 0x02, 0x18, 0x2E, 0x44}, "1234567"},
    };
    for (const Case& c : cases) EXPECT_EQ(Num(c.bytes), c.text);
}

TEST(OraNumber, FractionsKeepEveryDigitAndTheLeadingZero) {
    struct Case { std::vector<unsigned char> bytes; std::string text; };
    // A negative exponent places digits after the point. BF 0D has exponent -2 and digit 12,
    // giving 0.0012. FF gives exponent 62, so 100^62 = 1e124, and 0x81 gives -64, so 1e-128.
    const Case cases[] = {
        {{0xC0, 0x33}, "0.5"},                       // exponent -1, digit 50
        {{0x3F, 0x33, 0x66}, "-0.5"},
        {{0xC2, 0x02, 0x18, 0x2E}, "123.45"},
        {{0xBF, 0x0D}, "0.0012"},                    // 0.00|12
        {{0xC1, 0x02, 0x0B}, "1.1"},                 // trailing zero of 10 dropped
        {{0xC1, 0x0B}, "10"},
        {{0xBE, 0x02}, "0.000001"},
        {{0xFF, 0x02}, "1" + std::string(124, '0')}, // 1E+124, largest exponent
        {{0x80 | 1, 0x02}, "0." + std::string(127, '0') + "1"},  // 1E-128
        // 38 significant digits survive (a double would keep 17).
        {{0xD3, 0x0D, 0x23, 0x39, 0x4F, 0x5B, 0x0D, 0x23, 0x39, 0x4F, 0x5B, 0x0D, 0x23, 0x39, 0x4F, 0x5B, 0x0D, 0x23, 0x39, 0x4F},
         "12345678901234567890123456789012345678"},
        // A 20-digit negative carries no terminator byte.
        {{0x2C, 0x59, 0x43, 0x2D, 0x17, 0x0B, 0x59, 0x43, 0x2D, 0x17, 0x0B, 0x59, 0x43, 0x2D, 0x17, 0x0B, 0x59, 0x43, 0x2D, 0x17, 0x0B},
         "-12345678901234567890123456789012345678.9"},
        {{0xFF, 0x65}, "Infinity"},
        {{0x00}, "-Infinity"},
    };
    for (const Case& c : cases) EXPECT_EQ(Num(c.bytes), c.text);
}

TEST(OraNumber, VarNumAndInvalidBytes) {
    // A VARNUM's first byte is the length of the NUMBER bytes that follow it in a 22-byte buffer.
    const unsigned char varnum[22] = {3, 0xC2, 0x1C, 0x44};
    EXPECT_EQ(OraVarNumToText(varnum, sizeof varnum), "2767");
    EXPECT_THROW(Num({}), Exception);
    EXPECT_THROW(Num({0xC1, 0x00}), Exception);   // digit byte 0 is no digit
    EXPECT_THROW(Num({0xC1, 0x66}), Exception);   // 101 neither
    // A length of 9 runs past the four bytes given.
    const unsigned char tooLong[4] = {9, 0xC1, 2, 3};
    EXPECT_THROW(OraVarNumToText(tooLong, sizeof tooLong), Exception);
}

TEST(OraValue, DateTimestampBinaryAndFloats) {
    // Bytes are century+100, year+100, month, day, hour+1, minute+1 and second+1. Here 119 and 192
    // give 1992, and 16, 18 and 1 give 15:17:00.
    const unsigned char date[7] = {119, 192, 11, 30, 16, 18, 1};  // 1992-11-30 15:17:00
    EXPECT_EQ(OraDateToText(date), "1992-11-30 15:17:00");
    const unsigned char y2k[7] = {120, 100, 1, 1, 1, 1, 1};
    EXPECT_EQ(OraDateToText(y2k), "2000-01-01 00:00:00");
    // Before the common era both bytes carry the sign: Oracle's dump of 1 January 4712 BC
    // (its smallest date) is 53,88; 1 BC is 100,99; 101 BC is 99,99.
    struct DateCase { unsigned char bytes[7]; const char* text; };
    // 53 and 88 give -47 and -12 as century and year, which make -4712. 99 and 99 give -1 and -1,
    // which make -101.
    for (const DateCase& c : {DateCase{{53, 88, 1, 1, 1, 1, 1}, "-4712-01-01 00:00:00"},
                              DateCase{{100, 99, 12, 31, 24, 60, 60}, "-0001-12-31 23:59:59"},
                              DateCase{{99, 99, 6, 15, 1, 1, 1}, "-0101-06-15 00:00:00"},
                              DateCase{{199, 199, 12, 31, 1, 1, 1}, "9999-12-31 00:00:00"}})
        EXPECT_EQ(OraDateToText(c.bytes), c.text);

    struct TsCase { const char* in; const char* out; };
    // Trailing zeros of the fraction go, and the dot goes too when nothing is left. An offset of
    // whole hours shrinks to "+02", but "-05:30" stays. A leading blank year sign is dropped,
    // while "-" is kept.
    for (TsCase c : {TsCase{"2024-01-02 03:04:05.120000000", "2024-01-02 03:04:05.12"},
                     TsCase{"2024-01-02 03:04:05.000000", "2024-01-02 03:04:05"},
                     TsCase{"2024-01-02 03:04:05.500000+02:00", "2024-01-02 03:04:05.5+02"},
                     TsCase{"2024-01-02 03:04:05.000000-05:30", "2024-01-02 03:04:05-05:30"},
                     TsCase{"2024-01-02 03:04:05", "2024-01-02 03:04:05"},
                     // A signed year (SYYYY): a blank for the common era, "-" before it.
                     TsCase{" 2024-01-02 03:04:05.250000", "2024-01-02 03:04:05.25"},
                     TsCase{"-4712-01-01 00:00:00.000000", "-4712-01-01 00:00:00"},
                     TsCase{"-0044-03-15 12:00:00.500000+01:00", "-0044-03-15 12:00:00.5+01"}})
        EXPECT_EQ(TrimTimestampFraction(c.in), c.out);

    const unsigned char raw[] = {0x00, 0xAB, 0x10, 0xFF};
    EXPECT_EQ(HexText(raw, sizeof raw), "00AB10FF");
    EXPECT_EQ(HexText(raw, 0), "");

    EXPECT_EQ(BinaryDoubleText(0.1), "0.1");
    EXPECT_EQ(BinaryDoubleText(-2.5), "-2.5");
    // Shortest text for float precision: 0.1f prints as "0.1".
    EXPECT_EQ(BinaryFloatText(0.1f), "0.1");  // shortest for the float, not 0.100000001
    struct DCase { double v; const char* text; };
    // These are the same exponent thresholds as the double formatting: 1e14 prints plain, while
    // 1e15 and 1e-05 use exponents.
    for (DCase c : {DCase{1e20, "1e+20"}, DCase{1e15, "1e+15"}, DCase{1e14, "100000000000000"}, DCase{100, "100"},
                    DCase{1e-5, "1e-05"}, DCase{0.0001, "0.0001"}, DCase{0.1 + 0.2, "0.30000000000000004"},
                    DCase{1.5e300, "1.5e+300"}, DCase{0, "0"}, DCase{-12.375, "-12.375"}})
        EXPECT_EQ(BinaryDoubleText(c.v), c.text);
    EXPECT_EQ(BinaryDoubleText(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(BinaryFloatText(-std::numeric_limits<float>::infinity()), "-Infinity");
    EXPECT_EQ(BinaryDoubleText(std::nan("")), "NaN");
}
