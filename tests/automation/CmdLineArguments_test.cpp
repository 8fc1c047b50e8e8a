// The one reader of the arguments: GNU forms, switches, values as every reader sees them.
#include <gtest/gtest.h>

#include "automation/CmdLineArguments.h"

// Bare name=value pairs pass unchanged. --name=value and --name value become name=value, and -q or
// --quiet becomes quiet=1. Only the first = splits, so the query keeps a=b. Unknown names are kept
// and warned about, with the nearest known name when one is close. A bare word is kept with a
// warning. A trailing --out with no value is dropped.
TEST(CmdLineArguments, FormsBecomeNameValuePairsAndUnknownNamesAreNamed) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> pairs;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {{"session=a.uld", "LogFile=run.log"}, {"session=a.uld", "LogFile=run.log"}, {}},
        {{"--session=a.uld", "--logfile", "run.log"}, {"session=a.uld", "logfile=run.log"}, {}},
        {{"-q", "--quiet", "--query", "select 1"}, {"quiet=1", "quiet=1", "query=select 1"}, {}},
        {{"query=select a=b from t"}, {"query=select a=b from t"}, {}},
        {{"sesion=a.uld"}, {"sesion=a.uld"}, {"unknown argument 'sesion' (did you mean 'session'?)"}},
        {{"--databse", "shop.db"}, {"databse=shop.db"}, {"unknown argument 'databse' (did you mean 'database'?)"}},
        {{"frobnicate=1"}, {"frobnicate=1"}, {"unknown argument 'frobnicate'"}},
        {{"session"}, {"session"}, {"argument 'session' is not name=value; ignored (write session=VALUE)"}},
        {{"--out"}, {}, {"argument '--out' needs a value"}},
    };
    for (const auto& c : cases) {
        TParsedArguments r = ParseArguments(c.given);
        EXPECT_EQ(r.Pairs, c.pairs) << c.given[0];
        EXPECT_EQ(r.Warnings, c.warnings) << c.given[0];
    }
    EXPECT_TRUE(ParseArguments({"session=a", "--help"}).Help);
    EXPECT_TRUE(ParseArguments({"--version"}).Version);
}

// Names match ignoring case, blanks around name and value are trimmed, and the first occurrence
// wins: orders.uld, not other.uld. A bare entry gives "". CanonicalDBType also trims and ignores
// case, maps Postgres to PostgreSQL, and gives "" for a type it does not know.
TEST(CmdLineArguments, EveryReaderTrimsAndTakesTheFirstOccurrence) {
    std::vector<std::string> pairs = {" session = orders.uld ", "SESSION=other.uld", "dbtype= sqlite", "bare"};
    EXPECT_EQ(ArgumentValue(pairs, "session"), "orders.uld");
    EXPECT_EQ(ArgumentValue(pairs, "DBType"), "sqlite");
    EXPECT_EQ(ArgumentValue(pairs, "bare"), "");
    EXPECT_TRUE(HasArgumentValue(pairs, "Session"));
    EXPECT_EQ(CanonicalDBType(" sqlite"), "SQLite");
    EXPECT_EQ(CanonicalDBType("Postgres"), "PostgreSQL");
    EXPECT_EQ(CanonicalDBType("ORACLE"), "Oracle");
    EXPECT_EQ(CanonicalDBType("mysql"), "");
}
