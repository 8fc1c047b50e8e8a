// A number cell holds the double it was given: the cell store keeps it, the .xlsx text
// reads back as it, the .xls record holds it, and openpyxl and xlrd read the same value.
#include <gtest/gtest.h>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSTypes.h"

using namespace testsupport;

namespace {

// Values that lost digits before: more than 15 significant digits, the ends of the
// double range, tiny and negative fractions.
const std::vector<double>& Hard() {
    static const std::vector<double> values = {
        1.2345678901234567e19, 0.30000000000000004, M_PI, 1.23456789e-7, -1.23456789e-7, DBL_MAX, -DBL_MAX,
        DBL_MIN, 5e-324, 2.2250738585072009e-308, 0.9876543210987654, -0.9876543210987654, 1.0 / 3,
        123456789012345.67, 9007199254740993.0, 45292.999999999985, 0.1, 1.23, -12345.6789, 1e15, 1e-5,
        99999999999999.99, 1234567.891, -7.0, 2147483648.5, 21474836.47, 214748.3647};
    return values;
}

std::vector<double> WithRandom() {
    std::vector<double> values = Hard();
    std::mt19937_64 gen(20261215);
    std::uniform_int_distribution<std::uint64_t> bits;
    while (values.size() < 400) {
        double v;
        std::uint64_t b = bits(gen);
        std::memcpy(&v, &b, sizeof v);
        if (std::isfinite(v)) values.push_back(v);
    }
    std::uniform_real_distribution<double> money(-1e6, 1e6);
    for (int i = 0; i < 200; ++i) values.push_back(money(gen));
    return values;
}

int SignificantDigits(const std::string& text) {
    std::string mantissa = text.substr(0, text.find_first_of("eE"));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9') digits += c;
    std::size_t first = digits.find_first_not_of('0');
    std::size_t last = digits.find_last_not_of('0');
    return first == std::string::npos ? 0 : static_cast<int>(last - first + 1);
}

}  // namespace

TEST(ExactNumbers, TextIsShortestAndReadsBackAsTheSameDouble) {
    for (double v : WithRandom()) {
        std::string text = XLSNumberText(v);
        double back = 0;
        auto r = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        EXPECT_EQ(back, v) << text;
        EXPECT_LE(SignificantDigits(text), 17) << text;
        // Shortest: one digit fewer does not read back (to_chars' own shortest form agrees).
        char shortest[40];
        auto s = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific);
        EXPECT_EQ(SignificantDigits(text), SignificantDigits(std::string(shortest, s.ptr))) << text;
    }
    EXPECT_EQ(XLSNumberText(DBL_MAX), "1.7976931348623157E308");
    EXPECT_EQ(XLSNumberText(1.2345678901234567e19), "1.2345678901234567E19");
    EXPECT_EQ(XLSNumberText(M_PI), "3.141592653589793");
    EXPECT_EQ(XLSNumberText(-1.23456789e-7), "-1.23456789E-7");
    EXPECT_EQ(XLSNumberText(5e-324), "5E-324");
}

TEST(ExactNumbers, CellStoreKeepsEveryDouble) {
    std::vector<double> values = WithRandom();
    TXLSDocument doc;
    TXLSWorksheet& s = doc.Items(0);
    for (std::size_t i = 0; i < values.size(); ++i) s.SetAsFloat(i % 5, static_cast<std::uint32_t>(i / 5), values[i]);
    // The batch path of the row writer as well.
    std::vector<TXLSWorksheet::TCellValue> batch;
    for (std::size_t i = 0; i < values.size(); ++i)
        batch.push_back({static_cast<std::uint32_t>(i % 5 + 5), static_cast<std::uint32_t>(i / 5), false, values[i], {}, 0});
    s.SetValues(batch.data(), batch.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        TXLSCell c;
        ASSERT_TRUE(s.GetCell(i % 5, static_cast<std::uint32_t>(i / 5), c));
        EXPECT_EQ(c.Number, values[i]) << XLSNumberText(values[i]);
        ASSERT_TRUE(s.GetCell(i % 5 + 5, static_cast<std::uint32_t>(i / 5), c));
        EXPECT_EQ(c.Number, values[i]) << XLSNumberText(values[i]);
    }
    // -0 may become 0, nothing else changes.
    s.SetAsFloat(0, 1000, -0.0);
    TXLSCell zero;
    ASSERT_TRUE(s.GetCell(0, 1000, zero));
    EXPECT_EQ(zero.Number, 0.0);
}

// Both formats written from one model, read by openpyxl and xlrd: every value is the
// double Python reads from its shortest text (repr), in both readers.
TEST(ExactNumbers, XlsxAndXlsAgreeWithEveryReader) {
    TempDir dir;
    std::vector<double> values = WithRandom();
    std::string expected;
    for (double v : values) expected += XLSNumberText(v) + "\n";
    WriteFile(dir.File("expected.txt"), expected);
    for (const char* name : {"n.xlsx", "n.xls"}) {
        TXLSDocument doc;
        doc.Filename = dir.File(name);
        doc.SetVersion(std::string(name).ends_with(".xls") ? xvExcel97 : xvExcel2007);
        for (std::size_t i = 0; i < values.size(); ++i)
            doc.Items(0).SetAsFloat(0, static_cast<std::uint32_t>(i), values[i]);
        doc.Write();
    }
    const char* script = R"PY(
import sys, openpyxl, xlrd
expected = [float(t) for t in open(sys.argv[1]).read().split()]
a = [r[0] for r in openpyxl.load_workbook(sys.argv[2]).active.iter_rows(values_only=True)]
s = xlrd.open_workbook(sys.argv[3]).sheet_by_index(0)
b = [s.cell_value(i, 0) for i in range(s.nrows)]
bad = [(repr(e), repr(x), repr(y)) for e, x, y in zip(expected, a, b) if not (float(x) == e and y == e)]
print(len(expected), len(a), len(b), bad[:5])
)PY";
    std::string out;
    ASSERT_EQ(RunPython(script, {dir.File("expected.txt"), dir.File("n.xlsx"), dir.File("n.xls")}, &out), 0) << out;
    std::string n = std::to_string(values.size());
    EXPECT_EQ(out, n + " " + n + " " + n + " []\n");
}
