/*
 * Checks the rules the engine's writers share: which cell texts become numbers, which field kinds
 * get number cells, which file names are treated as xlsx, how date placeholders in file names are
 * filled, how sheet names and long cell texts are cut, and how progress is counted and shown. Each
 * test calls a free function or a small object directly and compares against fixed expected
 * values, so none of them needs a database or a written file.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "engine/ConvertOutputer.h"
#include "engine/DataWriter.h"
#include "engine/ExcelWriter.h"
#include "engine/ProgressMonitor.h"

TEST(WriterRules, NumbersAreParsedWithPointAndKeepTheirDigits) {
    struct Case {
        std::string text;
        bool number;
        double value;
    };
    // From the cases, only a point separates the fraction, and a leading plus, leading blank, hex,
    // inf and nan all stay text. An integer is a number only up to 15 significant digits, and
    // leading zeros are not counted, so eighteen characters with two significant digits still give
    // 12.
    const Case cases[] = {
        {"12", true, 12},           {"-3.25", true, -3.25},        {"1e3", true, 1000},
        {"0.5", true, 0.5},         {".5", true, 0.5},             {"12,5", false, 0},
        {"", false, 0},             {"abc", false, 0},             {"12abc", false, 0},
        {"inf", false, 0},          {"nan", false, 0},             {"0x10", false, 0},
        {" 12", false, 0},          {"+12", false, 0},             {"-", false, 0},
        {"123456789012345", true, 123456789012345.0},
        {"1234567890123456", false, 0},         // 16 digits: kept as text
        {"-9223372036854775807", false, 0},     // a 64-bit key
        {"000000000000000012", true, 12},       // leading zeros are not significant
        {"3.14159265358979323846", true, 3.14159265358979323846},
        {"0.30000000000000004", true, 0.30000000000000004},
    };
    for (const auto& c : cases) {
        // v is preset so that a parse that wrongly succeeds cannot pass unnoticed; it is compared
        // only when the case expects a number.
        double v = -1;
        EXPECT_EQ(ParseCellNumber(c.text, v), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(WriterRules, FractionsAreNumbersLongIntegersStayText) {
    double v;
    EXPECT_TRUE(ParseCellNumber("12345.67", v));
    EXPECT_TRUE(ParseCellNumber("0.000123456789012345", v));
    EXPECT_TRUE(ParseCellNumber("1.500000000000000000000", v));
    // Exact equality with the compiler's reading of the same literal: the parser must give the
    // nearest double, not merely a close one.
    EXPECT_TRUE(ParseCellNumber("1234567890.1234567", v));
    EXPECT_EQ(v, 1234567890.1234567);
    EXPECT_TRUE(ParseCellNumber("0.33333333333333333333", v));
    EXPECT_EQ(v, 1.0 / 3);
    // A 19-digit integer part with real fraction digits is still a number. Compare the last case
    // below, where a fraction of zeros does not rescue a long integer.
    EXPECT_TRUE(ParseCellNumber("4115226300411522630.14444444444444444444", v));
    EXPECT_EQ(v, 4115226300411522630.14444444444444444444);
    EXPECT_TRUE(ParseCellNumber("999999999999999", v));  // 15 digits
    // Integers past 15 digits keep their digits as text, also with a fraction of zeros.
    EXPECT_FALSE(ParseCellNumber("1234567890123456", v));
    // The sign is not a digit, but twenty digits exceed the limit all the same.
    EXPECT_FALSE(ParseCellNumber("-12345678901234567890", v));
    EXPECT_FALSE(ParseCellNumber("12345678901234567890.000", v));
}

TEST(WriterRules, NumberCellsOnlyForNumericKinds) {
    for (TFieldType t : {ftSmallint, ftInteger, ftWord, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint, ftShortint})
        EXPECT_TRUE(IsNumberCellType(t)) << FieldTypeName(t);
    // Kinds a provider does not give to plain numbers stay text, whatever they hold.
    for (TFieldType t : {ftFMTBcd, ftByte, ftLongWord, ftExtended, ftSingle, ftString, ftMemo, ftDateTime, ftBoolean})
        EXPECT_FALSE(IsNumberCellType(t)) << FieldTypeName(t);
}

TEST(WriterRules, XlsxExtensionIgnoresCase) {
    // Both xlsx and xlsm count, in any case. The extension must end the last path component, so a
    // folder named like a workbook does not count.
    EXPECT_TRUE(TExcelWriter::IsXlsxFileName("/a/b.xlsx"));
    EXPECT_TRUE(TExcelWriter::IsXlsxFileName("REPORT.XLSX"));
    EXPECT_TRUE(TExcelWriter::IsXlsxFileName("x.Xlsm"));
    EXPECT_FALSE(TExcelWriter::IsXlsxFileName("x.xls"));
    EXPECT_FALSE(TExcelWriter::IsXlsxFileName("x."));
    EXPECT_FALSE(TExcelWriter::IsXlsxFileName("dir.xlsx/x"));
}

TEST(WriterRules, DatePlaceholders) {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char expect[64];
    // tm_year counts from 1900 and tm_mon from zero, hence the corrections.
    std::snprintf(expect, sizeof expect, "sales_%04d%02d%02d.xlsx", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    EXPECT_EQ(FillDatePlaceholders("sales_#yyyy##MM##dd#.xlsx"), expect);
    // A lone # that starts no known placeholder is left as it is.
    EXPECT_EQ(FillDatePlaceholders("plain#name.xlsx"), "plain#name.xlsx");
    std::string hms = FillDatePlaceholders("#HH#-#mi#-#ss#");
    // HH, mi and ss each give two digits; with the two dashes that makes 8 characters.
    EXPECT_EQ(hms.size(), 8u);
}

TEST(WriterRules, SheetNames) {
    // Each of / [ ] : * ? becomes an underscore; the other characters stay.
    EXPECT_EQ(CleanSheetName("HR/EMP[1]:*?"), "HR_EMP_1____");
    // 40000 single-byte characters are cut to 32767.
    EXPECT_EQ(CutCellText(std::string(40000, 'a')).size(), 32767u);
    // Cut by characters, not bytes.
    std::string wide;
    // Each character here takes two bytes, so 32767 kept characters are 65534 bytes.
    for (int i = 0; i < 40000; ++i) wide += "\xC3\xA9";
    EXPECT_EQ(CutCellText(wide).size(), 32767u * 2);
}

TEST(ProgressRules, StepRule) {
    struct Case {
        int total, step;
    };
    // By the table, every record counts below 100 (including 0 and the unknown total -1). From 100
    // to 999 the step is 10, and from 1000 to 10000 it is 100. Above that the step is about a
    // hundredth of the total, rounded up (10001 gives 101), and never more than the second
    // argument (2,000,000 gives 1000).
    const Case cases[] = {{-1, 1}, {0, 1}, {99, 1}, {100, 10}, {250, 10}, {999, 10}, {1000, 100},
                          {9999, 100}, {10000, 100}, {10001, 101}, {50000, 500}, {2000000, 1000}};
    for (const auto& c : cases) EXPECT_EQ(ProgressStep(c.total, 1000), c.step) << c.total;
}

TEST(ProgressRules, MonitorRedrawsAtSteps) {
    TProgressMonitor m;
    m.SetTotal(250);
    m.Step = ProgressStep(250, 1000);
    // 251 calls from 0 to 250 with step 10 redraw at 0, 10, ..., 250, which is 26 times.
    for (int i = 0; i <= 250; ++i) m.Progress(i);
    EXPECT_EQ(m.Redraws, 26);
    EXPECT_EQ(m.Percent, "100 %");
    EXPECT_EQ(m.Message.substr(0, 30), "250 records / 250 records    E");

    TProgressMonitor u;
    // With an unknown total the bar is kept one past the position (7 gives a maximum of 8), and
    // the message shows the total as "> 7".
    u.SetTotal(-1);
    u.Progress(7);
    EXPECT_EQ(u.BarMax, 8);
    EXPECT_EQ(u.BarPosition, 7);
    EXPECT_EQ(u.Message.substr(0, 25), "7 records / > 7 records  ");
}

TEST(ProgressRules, Durations) {
    EXPECT_EQ(FormatDurationMs(3723004), "01:02:03.004");
    // 3723600 ms is 3723.6 s, which is rounded to 3724 (01:02:04) rather than cut.
    EXPECT_EQ(FormatDurationSec(3723600), "01:02:04");
}
