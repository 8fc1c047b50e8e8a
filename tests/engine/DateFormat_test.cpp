/*
 * Checks date handling in the engine: the detector's format table against sample texts, the
 * parser's proposal list and per-column format and numeric checks, the factory's choice of parser
 * by database type, and turning a text in a given or detected format into a day-number serial with
 * a shape that picks the cell's number format. The cases go through the code directly, without a
 * database or file.
 */
#include <gtest/gtest.h>

#include "app/RttiUtil.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DateCellText.h"
#include "engine/DateFormatParser.h"

TEST(DateFormats, RecognitionTable) {
    TDateFormatDetector d;
    // The detector knows 88 formats; the parser's list at 262 has 89 because "Auto Detect" comes
    // first.
    ASSERT_EQ(d.Formats().size(), 88u);
    struct Case {
        const char* value;
        const char* format;
    } cases[] = {
        {"01/02/2020", "mm/dd/yyyy"},
        {"13/02/2020", "dd/mm/yyyy"},
        {"20200102", "yyyymmdd"},
        {"30200102", "Cannot Detect"},
        {"40963", "Excel Date"},
        {"0.25", "Excel Time"},
        {"40963.5", "Excel DateTime"},
        {"'2020-01-02'", "yyyy-mm-dd"},
        {"\"2020-01-02\"", "yyyy-mm-dd"},
        {"2020-01-02T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ"},
        {"2020-01-02t10:20:30z", "yyyy-mm-ddThh24:mi:ssZ"},
        {"01/02/20", "mm/dd/yy"},
        // Oracle's default texts and NLS forms.
        {"02-JAN-20", "dd-mon-yy"},
        {"2020-01-02 10:20:30", "yyyy-mm-dd hh24:mi:ss"},
        {"02.01.2020", "dd.mm.yyyy"},
        {"2020-01-02 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff"},
        {"02 JAN 2020", "dd mon yyyy"},
        // PostgreSQL texts.
        {"2020-01-02 10:20:30+01", "yyyy-mm-dd hh24:mi:ssTZR"},
        {"2020-01-02 10:20:30.123+05:30", "Cannot Detect"},
        {"10:20:30", "hh24:mi:ss"},
        {"2020-01-02 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f"},
        // SQLite texts.
        {"2020-01-02 10:20", "yyyy-mm-dd hh24:mi"},
        {"2020-01-02T10:20:30", "yyyy-mm-ddThh24:mi:ss"},
        {"2020-01-02T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff"},
        {"isodate(\"x\")", "ISODate"},
        {"Thu, 02 Jan 2020", "dy, dd mon yyyy"},
        {"202001", "yyyymm"},
        {"hello", "Cannot Detect"},
        {"  2020/01/02  ", "yyyy/mm/dd"},
    };
    // Detect gives the format name as text and "Cannot Detect" when none fits: "01/02/2020" reads
    // as month first, while "13/02/2020" can only be day first; quotes, surrounding spaces and
    // lower-case t/z are accepted; "40963" is an Excel date, "0.25" an Excel time, "40963.5" both.
    for (const auto& c : cases) EXPECT_EQ(d.Detect(c.value), c.format) << c.value;
}

TEST(DateFormats, ProposalsListAndNumbers) {
    TDateFormatParser p;
    ASSERT_EQ(p.FormatList().size(), 89u);
    EXPECT_EQ(p.FormatList()[0], "Auto Detect");
    EXPECT_EQ(p.FormatList()[1], "dd/mon/yyyy:hh24:mi:ss TZR");
    // Column 0 mixes two date forms and an empty text, column 1 numbers with an "N/A", column 2
    // numbers with an empty text.
    std::vector<std::vector<std::string>> rows = {{"2020-01-02", "1.5", "40963"}, {"", "N/A", "1"}, {"01/02/20", "-2", ""}};
    EXPECT_EQ(p.ProposeColumnFormat(rows, 0), "mm/dd/yy");
    // No column 3 and no rows both give the upper-case "CANNOT DETECT", unlike Detect's wording.
    EXPECT_EQ(p.ProposeColumnFormat(rows, 3), "CANNOT DETECT");
    EXPECT_EQ(p.ProposeColumnFormat({}, 0), "CANNOT DETECT");
    // Some formats, such as the one proposed for column 2 and "yyyymm", are shown as an empty
    // text, while "yymmdd" is shown as it is.
    EXPECT_EQ(TDateFormatParser::ShownFormat(p.ProposeColumnFormat(rows, 2)), "");
    EXPECT_EQ(TDateFormatParser::ShownFormat("yyyymm"), "");
    EXPECT_EQ(TDateFormatParser::ShownFormat("yymmdd"), "yymmdd");
    EXPECT_TRUE(TDateFormatParser::IsNumericColumn(rows, 1));
    EXPECT_TRUE(TDateFormatParser::IsNumericColumn(rows, 2));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn(rows, 0));
    // A comma decimal, a column of only an empty text and "n/a", and no rows at all are not
    // numeric.
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn({{"1,5"}}, 0));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn({{""}, {"n/a"}}, 0));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn({}, 0));
}

TEST(DateFormats, ParsersByDatabaseType) {
    // Oracle, PostgreSQL and SQLite each get a parser; any other type, like DB2, throws Exception.
    for (const char* type : {"Oracle", "PostgreSQL", "SQLite"}) {
        auto parser = TDBConvertObjectFactory::NewDateFormatParser(type);
        ASSERT_TRUE(parser) << type;
    }
    EXPECT_EQ(TRttiUtil::GetClassName(TDBConvertObjectFactory::NewDateFormatParser("Oracle").get()),
              "TOracleDateFormatParser");
    EXPECT_THROW(TDBConvertObjectFactory::NewDateFormatParser("DB2"), Exception);
}

// Texts in a column map's date format become date cells: weekday names are checked
// against the day, ISODate(...) and the "Excel ..." day numbers are read too.
TEST(DateFormats, FormattedTextsAsDateCells) {
    const double day = 45356;                            // 2024-03-05, a Tuesday
    // 9:15 is 33300 s, 33300 / 86400 = 0.3854166…, so at915 ≈ 45356.3854166 (the Excel DateTime
    // case below).
    const double at915 = day + (9 * 3600 + 15 * 60) / 86400.0;
    struct Case {
        const char* format;
        const char* text;
        bool ok;
        double serial;
        TDateShape shape;
    } cases[] = {
        {"dy, dd mon yyyy", "Tue, 05 Mar 2024", true, day, TDateShape::Date},
        {"dy, dd mon yyyy", "Wed, 05 Mar 2024", false, 0, TDateShape::Date},
        {"dy, dd mon yyyy hh24:mi:ss TZR", "Tue, 05 Mar 2024 09:15:00 +0100", true, at915, TDateShape::DateTime},
        {"dy mon dd yyyy hh24:mi:ss GMTTZR", "Tue Mar 05 2024 09:15:00 GMT+0100", true, at915, TDateShape::DateTime},
        {"dy mon dd hh24:mi:ss TZR yyyy", "TUE MAR 05 09:15:00 CET 2024", true, at915, TDateShape::DateTime},
        {"yyyy-mm-ddThh24:mi:ss", "2024-03-05T09:15:00", true, at915, TDateShape::DateTime},
        {"ISODate", "ISODate(\"2024-03-05T09:15:00.500Z\")", true, at915 + 0.5 / 86400, TDateShape::DateTimeFraction},
        {"ISODate", "ISODate('2024-03-05')", true, day, TDateShape::Date},
        {"ISODate", "ISODate(\"soon\")", false, 0, TDateShape::Date},
        {"Excel Date", "45356", true, day, TDateShape::Date},
        {"Excel Date", "45356.5", false, 0, TDateShape::Date},
        {"Excel Date", "12", false, 0, TDateShape::Date},  // before March 1900
        {"Excel DateTime", "45356.385416666664", true, 45356.385416666664, TDateShape::DateTime},
        {"Excel Time", "0.25", true, 0.25, TDateShape::Time},
        {"Excel Time", "1.25", false, 0, TDateShape::Time},
        {"hh24:mi:ss", "09:15:00", true, at915 - day, TDateShape::Time},
        {"hh24:mi:ss.fff", "23:59:59.999", true, 86399.999 / 86400, TDateShape::TimeFraction},
    };
    for (const auto& c : cases) {
        // -1 shows it if a successful call left the serial unset.
        double serial = -1;
        TDateShape shape = TDateShape::Date;
        bool ok = DateCellOfFormattedText(c.format, c.text, serial, shape);
        EXPECT_EQ(ok, c.ok) << c.format << " / " << c.text;
        // Failed or expected-to-fail cases skip the value and shape checks.
        if (!ok || !c.ok) continue;
        EXPECT_NEAR(serial, c.serial, 1e-9) << c.format << " / " << c.text;
        EXPECT_EQ(shape, c.shape) << c.format << " / " << c.text;
    }
    // A time of day with a fraction keeps it in its number format.
    double serial = -1;
    TDateShape shape = TDateShape::Date;
    // DateCellOfText takes no format and detects one itself.
    ASSERT_TRUE(DateCellOfText("23:59:59.999", serial, shape));
    EXPECT_NEAR(serial, 86399.999 / 86400, 1e-12);
    // A fraction of a second makes the shape's format keep milliseconds, "hh:mm:ss.000", and whole
    // seconds give "hh:mm:ss".
    EXPECT_STREQ(DateShapeFormat(shape), "hh:mm:ss.000");
    ASSERT_TRUE(DateCellOfText("23:59:59", serial, shape));
    EXPECT_STREQ(DateShapeFormat(shape), "hh:mm:ss");
}
