#include <gtest/gtest.h>

#include "app/RttiUtil.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DateFormatParser.h"

TEST(DateFormats, RecognitionTable) {
    TDateFormatDetector d;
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
    for (const auto& c : cases) EXPECT_EQ(d.Detect(c.value), c.format) << c.value;
}

TEST(DateFormats, ProposalsListAndNumbers) {
    TDateFormatParser p;
    ASSERT_EQ(p.FormatList().size(), 89u);
    EXPECT_EQ(p.FormatList()[0], "Auto Detect");
    EXPECT_EQ(p.FormatList()[1], "dd/mon/yyyy:hh24:mi:ss TZR");
    std::vector<std::vector<std::string>> rows = {{"2020-01-02", "1.5", "40963"}, {"", "N/A", "1"}, {"01/02/20", "-2", ""}};
    EXPECT_EQ(p.ProposeColumnFormat(rows, 0), "mm/dd/yy");
    EXPECT_EQ(p.ProposeColumnFormat(rows, 3), "CANNOT DETECT");
    EXPECT_EQ(p.ProposeColumnFormat({}, 0), "CANNOT DETECT");
    EXPECT_EQ(TDateFormatParser::ShownFormat(p.ProposeColumnFormat(rows, 2)), "");
    EXPECT_EQ(TDateFormatParser::ShownFormat("yyyymm"), "");
    EXPECT_EQ(TDateFormatParser::ShownFormat("yymmdd"), "yymmdd");
    EXPECT_TRUE(TDateFormatParser::IsNumericColumn(rows, 1));
    EXPECT_TRUE(TDateFormatParser::IsNumericColumn(rows, 2));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn(rows, 0));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn({{"1,5"}}, 0));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn({{""}, {"n/a"}}, 0));
    EXPECT_FALSE(TDateFormatParser::IsNumericColumn({}, 0));
}

TEST(DateFormats, ParsersByDatabaseType) {
    for (const char* type : {"Oracle", "PostgreSQL", "SQLite"}) {
        auto parser = TDBConvertObjectFactory::NewDateFormatParser(type);
        ASSERT_TRUE(parser) << type;
    }
    EXPECT_EQ(TRttiUtil::GetClassName(TDBConvertObjectFactory::NewDateFormatParser("Oracle").get()),
              "TOracleDateFormatParser");
    EXPECT_THROW(TDBConvertObjectFactory::NewDateFormatParser("DB2"), Exception);
}
