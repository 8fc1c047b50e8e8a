// What a log keeps of a script: string literals masked, the rest as written.
#include <gtest/gtest.h>

#include "db/SqlRunText.h"

// Each case pairs a script with the text the log should keep, one case per way of writing a
// literal: a plain quote, a doubled quote, an E'' escape, a dollar-quoted body, and a literal left
// open at the end.
TEST(SqlRunText, StringLiteralsAreMaskedForTheLog) {
    const struct {
        const char* sql;
        const char* logged;
    } cases[] = {
        {"alter role bob password 'hunter2';", "alter role bob password '***';"},
        {"insert into t values ('it''s', 2, 'x')", "insert into t values ('***', 2, '***')"},
        {"select E'a\\'b' from t", "select E'***' from t"},
        {"do $body$ begin perform 'x'; end $body$; select $$s$$", "do $body$***$body$; select $$***$$"},
        {"-- it's a comment\nselect \"o'name\" from v$session", "-- it's a comment\nselect \"o'name\" from v$session"},
        {"/* don't */ select 1", "/* don't */ select 1"},
        {"select 'unterminated", "select '***'"},
    };
    // Streaming c.sql after the check names the failing script, since every case shares this one
    // assertion.
    for (const auto& c : cases) EXPECT_EQ(MaskStringLiterals(c.sql), c.logged) << c.sql;
}
