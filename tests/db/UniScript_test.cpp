/*
 * Tests TUniScript in three ways: splitting script text into statements with and without the
 * Oracle rules, finding and expanding & macros, and running a script against an SQLite file. The
 * run test first checks the AfterExecute events and the query left open. It then reuses the same
 * script object and table for each OnError action, so the rows of table t carry over from one case
 * to the next.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include "base/Exception.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "support/TestSupport.h"

using Strings = std::vector<std::string>;

TEST(UniScript, SplitStatements) {
    // oracle selects the Oracle rules, under which a line holding only "/" ends a PL/SQL block and
    // the block keeps its own trailing ";". Without it, semicolons inside quotes, comments,
    // dollar-quoted bodies and trigger begin...end stay in the statement. Empty statements and a
    // trailing comment-only part yield nothing.
    struct Case { const char* text; bool oracle; Strings statements; };
    const Case cases[] = {
        {"select 1; select 2;", false, {"select 1", "select 2"}},
        {"  \n select ';' from t -- a; comment\n ; /* c; */ select \"a;b\" from u", false,
         {"select ';' from t -- a; comment", "/* c; */ select \"a;b\" from u"}},
        {"select 'it''s;' ;;; -- only a comment\n", false, {"select 'it''s;'"}},
        {"create function f() returns int as $body$ begin return 1; end; $body$ language plpgsql; select $1",
         false, {"create function f() returns int as $body$ begin return 1; end; $body$ language plpgsql", "select $1"}},
        {"create trigger tr after insert on t begin update t set a = case when 1 then 2 end; delete from u; end;"
         " select 1", false,
         {"create trigger tr after insert on t begin update t set a = case when 1 then 2 end; delete from u; end",
          "select 1"}},
        {"BEGIN; insert into t values(1); COMMIT;", false, {"BEGIN", "insert into t values(1)", "COMMIT"}},
        {"select 1 from dual;\nbegin\n  x := 1;\n  y := 2;\nend;\n/\nselect 2 from dual\n/\n", true,
         {"select 1 from dual", "begin\n  x := 1;\n  y := 2;\nend;", "select 2 from dual"}},
        {"create or replace package body p as\n procedure a is begin null; end;\nend p;\n  /  \nselect q'[a;\n/\n]' from dual;",
         true, {"create or replace package body p as\n procedure a is begin null; end;\nend p;", "select q'[a;\n/\n]' from dual"}},
        {"declare\n v number;\nbegin\n v := 10 / 2;\nend;", true, {"declare\n v number;\nbegin\n v := 10 / 2;\nend;"}},
        {"", false, {}},
    };
    // Streaming c.text names the failing case in the test output.
    for (const auto& c : cases) EXPECT_EQ(TUniScript::SplitStatements(c.text, c.oracle), c.statements) << c.text;
}

TEST(UniScript, Macros) {
    TUniScript s;
    s.SQL = "select &col, '&notmacro' from &Tab where a = &&col and b = 5&3 -- &comment\n and c = &tab";
    // Each name is listed once, in first-seen spelling: &&col counts as col, and &Tab and &tab
    // collapse to "Tab". Quoted text, comments and "5&3" (an & after a digit) give no macro.
    EXPECT_EQ(s.FindMacros(), (Strings{"col", "Tab"}));
    // Lookup ignores case, so "COL" serves &col and &&col, and "tab" serves &Tab and &tab.
    s.Macros["COL"] = "x";
    s.Macros["tab"] = "emp";
    EXPECT_EQ(s.ExpandMacros(s.SQL),
              "select x, '&notmacro' from emp where a = x and b = 5&3 -- &comment\n and c = emp");
    s.Macros.clear();
    // A macro with no value is left as written rather than emptied.
    EXPECT_EQ(s.ExpandMacros("select &a"), "select &a");
}

TEST(UniScript, RunsStatementsWithEvents) {
    testsupport::TempDir dir;
    std::string path = dir.File("s.db");
    // Opening and closing with sqlite3 creates the database file before the connection points at
    // it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_close(db);
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = path;
    c.Connect();

    TUniQuery q(&c);
    TUniScript s(&c);
    // The script runs its statements through this query, which is how the last row-returning
    // statement stays readable afterwards.
    s.DataSet = &q;
    std::vector<std::pair<std::string, std::int64_t>> after;
    Strings errors;
    // Each event receives the statement after macro expansion and its affected-row count.
    s.AfterExecute = [&](const std::string& sql, std::int64_t rows) { after.push_back({sql, rows}); };
    s.SQL = "create table t(a);\ninsert into t values(1),(2),(&v);\nselect a from t order by a;\nupdate t set a = a;";
    s.Macros["v"] = "3";
    s.Execute();
    ASSERT_EQ(after.size(), 4u);
    // &v has become 3, and the insert reports three rows.
    EXPECT_EQ(after[1], (std::pair<std::string, std::int64_t>{"insert into t values(1),(2),(3)", 3}));
    // The update touches all three rows of t.
    EXPECT_EQ(after[3].second, 3);
    // The last statement that returned rows stays open in the query.
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.SQL, "select a from t order by a");
    Strings values;
    for (; !q.Eof(); q.Next()) values.push_back(q.Fields(0).AsString());
    EXPECT_EQ(values, (Strings{"1", "2", "3"}));

    // Errors: fail raises, continue goes on, abort stops quietly.
    struct Case { TUniScript::TErrorAction action; bool raises; size_t statementsAfter; };
    // statementsAfter counts AfterExecute events. eaFail and eaAbort stop after the first insert,
    // while eaContinue also runs the delete. Only eaFail lets the exception out of Execute.
    const Case cases[] = {{TUniScript::eaFail, true, 1}, {TUniScript::eaContinue, false, 2},
                          {TUniScript::eaAbort, false, 1}};
    for (const auto& k : cases) {
        after.clear();
        errors.clear();
        s.SQL = "insert into t values(4); insert into nothere values(1); delete from t where a = 4";
        // CurrentStatement is the failing statement while OnError runs. Setting action chooses how
        // Execute goes on.
        s.OnError = [&](const std::string& message, TUniScript::TErrorAction& action) {
            errors.push_back(s.CurrentStatement() + " | " + message);
            action = k.action;
        };
        if (k.raises)
            EXPECT_THROW(s.Execute(), Exception);
        else
            EXPECT_NO_THROW(s.Execute());
        // The failing insert is the only error in every mode.
        EXPECT_EQ(errors, Strings{"insert into nothere values(1) | no such table: nothere"});
        EXPECT_EQ(after.size(), k.statementsAfter);
    }
}
