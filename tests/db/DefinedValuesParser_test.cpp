/*
 * Checks the parser for DEFINE lines in a script. It splits a line into words the way a command
 * line does, puts each defined value in place of its &&name uses, reports the names still without
 * a value, and blanks DEFINE lines before a script goes to the server. It also checks the free
 * functions that sort SQL text into query or script, decide when a row count is refused, and
 * recognise count and invalid-expression failures by their message. Most tests are tables of
 * inputs and expected outputs run in a loop.
 */
#include <gtest/gtest.h>

#include "db/DefinedValuesParser.h"
#include "db/SqlRunText.h"
#include "db/UniScript.h"

using Strings = std::vector<std::string>;

TEST(DefinedValuesParser, SplitsWordsLikeACommandLine) {
    struct Case { const char* line; Strings words; };
    // Quotes only group words and are dropped, so an empty quoted word vanishes and x="a"b"c d"
    // joins into the single word x=abc d; an empty line gives no words at all.
    const Case cases[] = {
        {"DEFINE a=1 b=2", {"DEFINE", "a=1", "b=2"}},
        {"  DEFINE\tname=\"two words\"  ", {"DEFINE", "name=two words"}},
        {"DEFINE \"\" x=1", {"DEFINE", "x=1"}},
        {"DEFINE x=\"a\"b\"c d\"", {"DEFINE", "x=abc d"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TDefinedValuesParser::SplitWords(c.line), c.words) << c.line;
}

TEST(DefinedValuesParser, PutsDefinedValuesInPlaceOfTheirUses) {
    struct Case { const char* text; const char* result; Strings open; };
    const Case cases[] = {
        // Blanks around "=" are dropped; the DEFINE line stays in the text.
        {"DEFINE n = 5\nselect * from t where id = &&n", "DEFINE n = 5\nselect * from t where id = 5", {}},
        // Names compare without case; a use of an undefined name is left for the prompt.
        {"DEFINE Tab=orders x=\"a b\"\nselect '&&x' from &&TAB where k = &&k",
         "DEFINE Tab=orders x=\"a b\"\nselect 'a b' from orders where k = &&k", {"k"}},
        // A longer name is not eaten by a shorter one.
        {"DEFINE n=5\nselect &&n, &&nn", "DEFINE n=5\nselect 5, &&nn", {"nn"}},
        // Without definitions nothing changes, and a lower-case define is no definition.
        {"define n=5\nselect &&n", "define n=5\nselect &&n", {"n"}},
    };
    for (const auto& c : cases) {
        TUniScript script;
        script.SQL = c.text;
        // The parser edits the script it is given, so the result is read back from script.SQL
        // after Parse.
        TDefinedValuesParser parser(script);
        parser.Parse();
        EXPECT_EQ(script.SQL, c.result) << c.text;
        // OpenPlaceholders names each use left unresolved, spelled as at the use, such as k in the
        // second case, where TAB found the definition Tab.
        EXPECT_EQ(parser.OpenPlaceholders(), c.open) << c.text;
    }
}

TEST(DefinedValuesParser, DefineLinesAreNotSentToTheServer) {
    // Each DEFINE line, an indented one too, becomes an empty line, so the remaining lines keep
    // their line numbers; the \r of a \r\n ending goes with it, and DEFINED is not taken as the
    // keyword.
    EXPECT_EQ(TDefinedValuesParser::WithoutDefineLines("DEFINE n=5\n  DEFINE m=1\r\nselect 5\nDEFINED x"),
              "\n\nselect 5\nDEFINED x");
}

TEST(SqlRunText, QueryOrScriptCountingAndRetries) {
    EXPECT_TRUE(IsQueryText("  \n SELECT * from t"));
    EXPECT_TRUE(IsQueryText("pragma table_info(t)"));
    EXPECT_FALSE(IsQueryText("with a as (select 1) select * from a"));
    EXPECT_FALSE(IsQueryText("update t set a = 1"));
    EXPECT_TRUE(CountingRefused("PRAGMA user_version"));
    EXPECT_TRUE(CountingRefused("select * from t PIVOT (x)"));
    // PIVOT refuses counting only as a whole word, so a column named x_pivot does not.
    EXPECT_FALSE(CountingRefused("select x_pivot from t"));
    EXPECT_TRUE(IsCountFailure("23000 constraint"));
    EXPECT_TRUE(IsCountFailure("Cannot access field 'count(*)' as type Integer"));
    EXPECT_FALSE(IsCountFailure("no such table: t"));
    // Blanks and a line end around the message are ignored, but any further words make it another
    // message.
    EXPECT_TRUE(IsInvalidExpression(" Invalid expression\r\n"));
    EXPECT_FALSE(IsInvalidExpression("Invalid expression here"));
}
