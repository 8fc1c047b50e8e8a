/*
 * Checks the per-database helpers that quote names and strings, limit a query's rows and tell
 * whether its records can be counted. Oracle is checked on its own. PostgreSQL and SQLite go
 * through the shared TDBHelper pointer and must agree except where their dialects differ. The last
 * test gives all three helpers names built to close the quoted identifier early.
 */
#include <gtest/gtest.h>

#include "db/DBTypes.h"
#include "db/oracle/OracleDBHelper.h"
#include "db/postgres/PostgresDBHelper.h"
#include "db/sqlite/SqliteDBHelper.h"

TEST(DBHelper, Oracle) {
    TOracleDBHelper h;
    EXPECT_EQ(h.QuoteName("EMP"), "\"EMP\"");
    // A name already wrapped in double quotes is kept as it is.
    EXPECT_EQ(h.QuoteName("\"Mixed\""), "\"Mixed\"");
    // Both parts are trimmed, and an empty or blank schema leaves only the quoted table.
    EXPECT_EQ(h.QualifyName("", " EMP "), "\"EMP\"");
    EXPECT_EQ(h.QualifyName("  ", "EMP"), "\"EMP\"");
    EXPECT_EQ(h.QualifyName(" SCOTT ", "EMP"), "\"SCOTT\".\"EMP\"");
    EXPECT_EQ(h.QuoteNameList({"A", "B c"}), "\"A\",\"B c\"");
    EXPECT_EQ(h.GetTestSql(), "select sysdate from dual");
    // A query with no WHERE clause just gets the ROWNUM condition appended.
    EXPECT_EQ(h.LimitRows("select * from \"EMP\"", 50), "select * from \"EMP\" where ROWNUM <= 50");
    // "where" inside a name is no clause; a real clause is kept whole by wrapping the text.
    EXPECT_EQ(h.LimitRows("select * from \"S\".\"NOWHERE\"", 10), "select * from \"S\".\"NOWHERE\" where ROWNUM <= 10");
    // The "where" sits inside a line comment, so it is no clause. The comment's newline ends it
    // before the appended condition, which therefore takes effect.
    EXPECT_EQ(h.LimitRows("select * from T -- where\n", 10), "select * from T -- where\n where ROWNUM <= 10");
    // Appending "and ROWNUM <= 10" here would bind only to the b = 'x' branch, since AND binds
    // tighter than OR.
    EXPECT_EQ(h.LimitRows("select * from T WHERE a = 1 or b = 'x'", 10),
              "select * from (select * from T WHERE a = 1 or b = 'x') where ROWNUM <= 10");
    EXPECT_EQ(h.GetBlobTypeName(), "BLOB");
    EXPECT_EQ(h.GetClobTypeName(), "CLOB");
    struct Case {
        std::string sql;
        bool countable;
    } cases[] = {
        {"select * from t PIVOT (sum(x) for y in (1))", false},
        {"select * from t\n Unpivot (x for y in (a))", false},
        {"select x_pivot from t", true},
        {"select pivot_col from t", false},  // a blank before "pivot" is enough
        {"select * from t_pivot", true},
    };
    // Matching looks for "pivot" after a blank, not as a whole word. So x_pivot and t_pivot pass,
    // while " pivot_col" does not.
    for (const auto& c : cases) EXPECT_EQ(h.CanCountRecords(c.sql), c.countable) << c.sql;
    EXPECT_EQ(h.QuoteString("it's"), "'it''s'");
}

TEST(DBHelper, PostgresAndSqlite) {
    TPostgresDBHelper pg;
    TSqliteDBHelper lite;
    for (const TDBHelper* h : {static_cast<const TDBHelper*>(&pg), static_cast<const TDBHelper*>(&lite)}) {
        EXPECT_EQ(h->QuoteName("Emp"), "\"Emp\"");
        EXPECT_EQ(h->QuoteName("a\"b"), "\"a\"\"b\"");
        EXPECT_EQ(h->QuoteName("\"done\""), "\"done\"");
        EXPECT_EQ(h->QualifyName("public", "t"), "\"public\".\"t\"");
        // The trailing semicolon is dropped and a newline ends the inner text, so a trailing line
        // comment could not take in the closing parenthesis.
        EXPECT_EQ(h->LimitRows("select * from t order by 1;", 10),
                  "select * from (select * from t order by 1\n) limited_rows limit 10");
        // Of the three helpers, only Oracle's treats pivot as uncountable.
        EXPECT_TRUE(h->CanCountRecords("select * from t pivot"));
    }
    EXPECT_EQ(pg.GetTestSql(), "select 1");
    // SQLite gives no test statement, only an empty text.
    EXPECT_EQ(lite.GetTestSql(), "");
    // PostgreSQL gets an E-string, where backslash is an escape, so the backslash is doubled as
    // well as the single quote. SQLite below keeps it single.
    EXPECT_EQ(pg.QuoteString("it's \\x"), "E'it''s \\\\x'");
    EXPECT_EQ(lite.QuoteString("it's \\x"), "'it''s \\x'");
    EXPECT_EQ(pg.GetBlobTypeName(), "BYTEA");
    EXPECT_EQ(lite.GetClobTypeName(), "TEXT");
}

// A name never ends its identifier: inner double quotes are doubled unless the whole name is
// already one correctly quoted identifier (or a dotted chain of them), as stored files hold.
TEST(DBHelper, NamesNeverEndTheIdentifier) {
    TOracleDBHelper ora;
    TPostgresDBHelper pg;
    TSqliteDBHelper lite;
    struct Case {
        const char* name;
        const char* quoted;
    } cases[] = {
        {"q\"; drop table victim; select * from \"q", "\"q\"\"; drop table victim; select * from \"\"q\""},
        {"\"q\"; drop table victim; select * from \"q\"", "\"\"\"q\"\"; drop table victim; select * from \"\"q\"\"\""},
        {"\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
        {"\"", "\"\"\"\""},
        {"\"a\"\"b\"", "\"a\"\"b\""},
        {"\"SCOTT\".\"EMP\"", "\"SCOTT\".\"EMP\""},
        {"\"SCOTT\".EMP", "\"\"\"SCOTT\"\".EMP\""},
        {"Emp", "\"Emp\""},
    };
    // Every case must give the same text from all three helpers. A chain of correctly quoted parts
    // is kept, but a partly quoted one such as "SCOTT".EMP is quoted whole, with its inner quotes
    // doubled.
    for (const TDBHelper* h : {static_cast<const TDBHelper*>(&ora), static_cast<const TDBHelper*>(&pg),
                               static_cast<const TDBHelper*>(&lite)})
        for (const auto& c : cases) EXPECT_EQ(h->QuoteName(c.name), c.quoted) << c.name;
}
