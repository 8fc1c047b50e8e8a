/*
 * Checks that TThreadedReadCursor, which reads a provider cursor ahead on a worker thread in
 * batches, gives the same values as the plain cursor on SQLite and PostgreSQL, including when a
 * read fails partway through. ReadAll records every accessor's answer for each row into a TRead.
 * ExpectSameRead compares one TRead from the plain cursor with threaded reads under several batch
 * limits, each with its own TConnectionGate. The later tests go through TUniConnection and
 * TUniQuery: other uses of the connection between rows, closing or disconnecting mid-stream, and a
 * server session ended from a second connection. The PostgreSQL parts run only when a test server
 * is configured.
 */
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "db/ConnectionGate.h"
#include "db/DBErrors.h"
#include "db/ThreadedReadCursor.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/postgres/PostgresUniProvider.h"
#include "db/sqlite/SqliteUniProvider.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// An unset variable gives "", so an unset port reaches atoi as "" and becomes 0.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Without a configured server the caller skips its test, except in CI, where the missing server is
// also recorded as a failure.
bool HavePostgres() {
    if (!testsupport::PostgresConnInfo().empty()) return true;
    if (testsupport::InCI()) ADD_FAILURE() << "PostgreSQL test server is missing";
    return false;
}

// The same variables as PostgresParams, set on a TUniConnection rather than on parameters for a
// provider.
void UsePostgres(TUniConnection& c) {
    c.ProviderName = "PostgreSQL";
    c.Server = Env("SHEETMERE_TEST_PG_HOST");
    c.Port = std::atoi(Env("SHEETMERE_TEST_PG_PORT").c_str());
    c.Database = Env("SHEETMERE_TEST_PG_DB");
    c.Username = Env("SHEETMERE_TEST_PG_USER");
    c.Password = Env("SHEETMERE_TEST_PG_PASSWORD");
}

TConnectParams PostgresParams() {
    TConnectParams p;
    p.Server = Env("SHEETMERE_TEST_PG_HOST");
    p.Port = std::atoi(Env("SHEETMERE_TEST_PG_PORT").c_str());
    p.Database = Env("SHEETMERE_TEST_PG_DB");
    p.Username = Env("SHEETMERE_TEST_PG_USER");
    p.Password = Env("SHEETMERE_TEST_PG_PASSWORD");
    return p;
}

// Everything a reader can ask of a row, in the order an export asks it.
struct TValue {
    bool Null = false;
    // Kind is a TNativeValue kind. Integer and Float stay 0 unless Kind matches, so == compares
    // only the meaningful field.
    int Kind = 0;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string NativeText, Text, Bytes;
    std::string Row;  // the value as the whole row's NativeRow gave it: "same" as Native, or what differed
    bool operator==(const TValue&) const = default;
};

struct TRead {
    std::vector<std::vector<TValue>> Rows;
    std::string Error;  // what ended the rows ("" at their end)
    // Set only when an EDBFatalReadError ended the rows.
    bool Fatal = false;
    bool operator==(const TRead&) const = default;
};

// Fetches until Fetch returns false or throws. The error text is kept rather than passed on, so a
// plain read and a threaded read can be compared even when both fail.
TRead ReadAll(TProviderCursor& c) {
    TRead r;
    int n = static_cast<int>(c.Fields().size());
    for (;;) {
        try {
            if (!c.Fetch()) break;
        } catch (const EDBFatalReadError& e) {
            r.Error = e.what();
            r.Fatal = true;
            break;
        } catch (const std::exception& e) {
            r.Error = e.what();
            break;
        }
        // n default values, one per field, filled in below.
        auto& row = r.Rows.emplace_back(n);
        std::vector<TNativeValue> whole(static_cast<std::size_t>(n));
        std::string rowError;
        try {
            // A throw from NativeRow does not end the read. It is written into every value's Row
            // instead, so it still shows up in the comparison.
            c.NativeRow(whole.data(), n);
        } catch (const std::exception& e) {
            rowError = std::string("raised ") + e.what();
        }
        for (int i = 0; i < n; ++i) {
            TValue& v = row[i];
            v.Null = c.IsNull(i);
            TNativeValue native;
            c.Native(i, native);
            const TNativeValue& w = whole[static_cast<std::size_t>(i)];
            // Floats are compared by their bytes, so NaN equals NaN and -0 differs from 0. The
            // PostgreSQL query returns both NaN and -0.
            bool same = w.Kind == native.Kind && (native.Kind != TNativeValue::nvInteger || w.Integer == native.Integer) &&
                        (native.Kind != TNativeValue::nvFloat || std::memcmp(&w.Float, &native.Float, sizeof w.Float) == 0) &&
                        (native.Kind != TNativeValue::nvText || w.Text == native.Text);
            v.Row = !rowError.empty() ? rowError : same ? "same" : "different";
            v.Kind = native.Kind;
            v.Integer = native.Kind == TNativeValue::nvInteger ? native.Integer : 0;
            v.Float = native.Kind == TNativeValue::nvFloat ? native.Float : 0;
            // Text may have no data, hence the empty view. Text left over from a kind other than
            // text is then cleared, so it cannot cause a mismatch.
            v.NativeText = std::string(native.Text.data() ? native.Text : std::string_view());
            if (native.Kind != TNativeValue::nvText) v.NativeText.clear();
            v.Text = std::string(c.Text(i));
            v.Bytes = c.Bytes(i);
        }
    }
    return r;
}

// Where two reads part, for the failure's message.
std::string Difference(const TRead& got, const TRead& expected) {
    // Reports the first difference in a fixed order: how the rows ended, then the row count, then
    // the first value that differs. Texts are cut to 40 characters because some values are 40000
    // long.
    if (got.Error != expected.Error || got.Fatal != expected.Fatal)
        return "\nended by \"" + got.Error + "\" instead of \"" + expected.Error + "\"";
    if (got.Rows.size() != expected.Rows.size())
        return "\n" + std::to_string(got.Rows.size()) + " rows instead of " + std::to_string(expected.Rows.size());
    for (size_t r = 0; r < got.Rows.size(); ++r)
        for (size_t i = 0; i < got.Rows[r].size(); ++i) {
            const TValue &a = got.Rows[r][i], &b = expected.Rows[r][i];
            if (a == b) continue;
            return "\nrow " + std::to_string(r + 1) + " column " + std::to_string(i) + ": null " +
                   std::to_string(a.Null) + "/" + std::to_string(b.Null) + ", kind " + std::to_string(a.Kind) + "/" +
                   std::to_string(b.Kind) + ", text \"" + a.Text.substr(0, 40) + "\"/\"" + b.Text.substr(0, 40) +
                   "\", native text \"" + a.NativeText.substr(0, 40) + "\"/\"" + b.NativeText.substr(0, 40) +
                   "\", bytes " + std::to_string(a.Bytes.size()) + "/" + std::to_string(b.Bytes.size()) + ", row " +
                   a.Row + "/" + b.Row;
        }
    return {};
}

// The same statement read plainly and through the threaded cursor, batches of every size.
void ExpectSameRead(const std::function<std::unique_ptr<TProviderCursor>()>& open, const TRead& expected) {
    // Rows per batch of 1, 7 and 1024, each with a large byte limit. The last pairs 1000 rows with
    // only 100 bytes.
    const TThreadedReadCursor::TLimits limits[] = {{1, 1u << 20, 2}, {7, 1u << 20, 3}, {1024, 1u << 20, 4},
                                                   {1000, 100, 2}};
    for (const auto& l : limits) {
        // A new gate and a new open() for each limit, so every threaded read runs the statement
        // from the start.
        TConnectionGate gate;
        TThreadedReadCursor threaded(open(), gate, l);
        TRead got = ReadAll(threaded);
        EXPECT_TRUE(got == expected) << "batches of " << l.Rows << " rows, " << l.Bytes << " bytes" << Difference(got, expected);
    }
}

std::string SqliteFile(const TempDir& dir) {
    std::string path = dir.File("t.db");
    // Table t has 2500 rows, with nulls and types that change from row to row: r is null every 5th
    // row, d holds 12.5, 'n/a' or null, s is 40000 characters where i % 500 = 1, and the untyped x
    // cycles through the largest int64, 1e20, a blob and text. Table big has 300,000 short rows.
    testsupport::MakeSqliteFile(path,
        "create table t(i INTEGER, r REAL, d DECIMAL(10,2), s TEXT, c CHAR(5), b BLOB, x);"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2500)"
        " insert into t select i, case when i % 5 = 0 then null else i / 7.0 end,"
        " case i % 3 when 0 then 12.5 when 1 then 'n/a' else null end,"
        " case when i % 11 = 0 then null when i % 500 = 1 then printf('%.*c', 40000, 'y') else 'héllo ' || i end,"
        " 'ab ', case when i % 4 = 0 then randomblob(i % 37) when i % 4 = 1 then x'' else null end,"
        " case i % 4 when 0 then 9223372036854775807 when 1 then 1e20 when 2 then x'00ff' else 'text' end from n;"
        "create table big(i INTEGER, s TEXT);"
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 300000)"
        " insert into big select i, 'row ' || i from n;");
    return path;
}

}  // namespace

TEST(ThreadedReadCursor, SameValuesAsThePlainCursorSqlite) {
    TempDir dir;
    TConnectParams params;
    params.Database = SqliteFile(dir);
    TSqliteUniProvider p;
    p.Connect(params);
    TCursorOptions options;
    options.TrimFixedChar = true;
    options.ReadAhead = true;
    auto open = [&] { return p.Execute("select t.*, i * 2 as e from t", options); };
    TRead plain = ReadAll(*open());
    ASSERT_EQ(plain.Rows.size(), 2500u);
    // Row 1 has i % 500 = 1, so its s (column 3) is the 40000-character string.
    EXPECT_EQ(plain.Rows[0][3].Text.size(), 40000u);
    ExpectSameRead(open, plain);

    // A step that fails at row 777 ends the rows there, with the library's message.
    auto failing = [&] {
        return p.Execute(
            "select i, json(case when i = 777 then 'not json' else '[' || i || ']' end) from t", options);
    };
    plain = ReadAll(*failing());
    EXPECT_EQ(plain.Rows.size(), 776u);
    EXPECT_TRUE(plain.Fatal);
    EXPECT_NE(plain.Error.find("JSON"), std::string::npos) << plain.Error;
    ExpectSameRead(failing, plain);
}

TEST(ThreadedReadCursor, SameValuesAsThePlainCursorPostgres) {
    if (!HavePostgres()) GTEST_SKIP() << "no PostgreSQL test server (SHEETMERE_TEST_PG)";
    TPostgresUniProvider p;
    p.Connect(PostgresParams());
    TCursorOptions options;
    options.ReadAhead = true;
    options.FetchRows = 50;
    auto open = [&] {
        return p.Execute(
            "select i::int2 as a, i as b, i::int8 * 1000000007 as c, (i / 7.0)::float4 as d, (i * 1e11 / 3)::float8 as e,"
            " (i * 1000000007.125)::numeric(30,3) as f, (i / 4.0)::money as g, i % 2 = 0 as h,"
            " case when i % 500 = 1 then repeat('x', 40000) else 'héllo ' || i end as j, 'ab'::char(5) as k,"
            " date '2024-01-01' + i as l, time '10:00' + i * interval '1 second' as m,"
            " timestamp '2024-01-01' + i * interval '1 minute' as n, timestamptz '2024-01-01 00:00+00' as o,"
            " i * interval '1 hour' as q, case when i % 3 = 0 then ''::bytea else decode(md5(i::text), 'hex') end as r,"
            " md5(i::text)::uuid as s, case when i % 7 = 0 then null else i end as t,"
            // Floats pass as numbers: their text is still the server's, at every exponent.
            " case i % 3 when 0 then 1.5 * 10::float8 ^ (i % 40 - 20) when 1 then '-0'::float8 else 'NaN' end as u"
            " from generate_series(1, 2500) i",
            options);
    };
    TRead plain = ReadAll(*open());
    ASSERT_EQ(plain.Rows.size(), 2500u);
    // Row 2 has i % 3 ≠ 0, so column r (index 15) is decode of an md5 digest, giving 16 bytes.
    EXPECT_EQ(plain.Rows[1][15].Bytes.size(), 16u);  // bytea: raw bytes apart from the hex text
    ExpectSameRead(open, plain);

    // A division by zero at row 1500: the FETCH that meets it fails, wherever its batch began.
    auto failing = [&] { return p.Execute("select i, 1 / (i - 1500) from generate_series(1, 3000) i", options); };
    plain = ReadAll(*failing());
    EXPECT_TRUE(plain.Fatal);
    EXPECT_NE(plain.Error.find("division by zero"), std::string::npos) << plain.Error;
    // The rows of the batch holding row 1500 are lost along with it, so fewer than 1500 arrive.
    EXPECT_LT(plain.Rows.size(), 1500u);
    ExpectSameRead(failing, plain);
}

// The access layer's part: export cursors read on their thread; anything else on the
// same connection between their rows (another statement, a count, the version, a
// transaction) parks it, and the rows go on unharmed. Closing mid-stream, the worker
// busy, leaves the connection usable.
TEST(ThreadedReadCursor, OtherUsesOfTheConnectionBetweenRows) {
    TempDir dir;
    std::string file = SqliteFile(dir);
    struct TCase {
        const char* Provider;
        std::string Rows;  // 300,000 rows: i, 'row ' || i
    };
    const TCase cases[] = {
        {"SQLite", "select i, s from big order by i"},
        {"PostgreSQL", "select i, 'row ' || i as s from generate_series(1, 300000) i"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Provider);
        TUniConnection c;
        if (std::string(k.Provider) == "SQLite") {
            c.ProviderName = "SQLite";
            c.Database = file;
        } else {
            if (!HavePostgres()) continue;
            UsePostgres(c);
        }
        c.Connect();
        TUniQuery q(&c);
        // ReadAhead makes Open choose the threaded cursor, as the check below confirms.
        // QueryRecCount makes RecordCount report the full count while rows are still being read.
        q.ReadAhead = true;
        q.QueryRecCount = true;
        q.SQL = k.Rows;
        q.Open();
        ASSERT_NE(dynamic_cast<TThreadedReadCursor*>(q.Cursor()), nullptr);
        std::int64_t rows = 0;
        for (; !q.Eof(); q.Next()) {
            ++rows;
            ASSERT_EQ(q.Fields(0).AsInteger(), rows);
            ASSERT_EQ(q.Fields(1).AsString(), "row " + std::to_string(rows));
            // This body runs at rows 1, 60001, 120001, 180001 and 240001, five times in all.
            if (rows % 60000 != 1) continue;
            TUniQuery other(&c);
            // Counts the rows up to the current one, so the expected count is rows itself.
            other.SQL = "select count(*) from (" + k.Rows + ") a where i <= " + std::to_string(rows);
            other.Open();
            EXPECT_EQ(dynamic_cast<TThreadedReadCursor*>(other.Cursor()), nullptr);  // a plain query stays plain
            EXPECT_EQ(other.Fields(0).AsInteger(), rows);
            EXPECT_EQ(q.RecordCount(), 300000);
            EXPECT_FALSE(c.GetServerVersion().empty());
            c.Provider()->StartTransaction();
            c.Provider()->Rollback();
        }
        EXPECT_EQ(rows, 300000);

        // Reopening restarts the read. Closing after 10 rows catches the worker mid-read, and the
        // plain count that follows shows the connection still works.
        q.Open();
        for (int i = 0; i < 10; ++i) q.Next();
        q.Close();  // the worker is reading ahead
        q.ReadAhead = false;
        q.SQL = "select count(*) from (" + k.Rows + ") a";
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 300000);
        // Disconnecting closes a threaded cursor first.
        TUniQuery last(&c);
        last.ReadAhead = true;
        last.SQL = k.Rows;
        last.Open();
        // The gate-sharing query is still open here. Disconnecting must close it first and leave
        // it inactive.
        c.Disconnect();
        EXPECT_FALSE(last.Active());
    }
}

// The server ends the session while the worker reads: the rows read so far come, then
// EDBFatalReadError, and the query is at its end.
TEST(ThreadedReadCursor, KilledBackendEndsTheRows) {
    if (!HavePostgres()) GTEST_SKIP() << "no PostgreSQL test server (SHEETMERE_TEST_PG)";
    TUniConnection c;
    UsePostgres(c);
    c.Connect();
    TUniQuery q(&c);
    q.ReadAhead = true;
    q.SQL = "select i from generate_series(1, 2000000) i";
    q.Open();
    // The session's pid is read on the same connection while q is open, so this query also goes
    // between q's rows.
    TUniQuery pid(&c);
    pid.SQL = "select pg_backend_pid()";
    pid.Open();
    std::string backend = pid.Fields(0).AsString();
    pid.Close();
    std::int64_t rows = 0;
    bool fatal = false;
    for (; !q.Eof(); ++rows) {
        ASSERT_EQ(q.Fields(0).AsInteger(), rows + 1);
        // At row 100 a second connection ends q's session. Rows already read ahead still arrive,
        // then Next throws and the loop ends at Eof.
        if (rows == 100) {
            TUniConnection killer;
            UsePostgres(killer);
            killer.Connect();
            TUniQuery k(&killer);
            k.SQL = "select pg_terminate_backend(" + backend + ")";
            k.Open();
            // The boolean result comes back as the text "True".
            EXPECT_EQ(k.Fields(0).AsString(), "True");
        }
        try {
            q.Next();
        } catch (const EDBFatalReadError&) {
            fatal = true;
        }
    }
    EXPECT_TRUE(fatal);
    EXPECT_TRUE(q.Eof());
    // More than 100 rows arrive, because the kill comes only after row 100, and far fewer than all
    // 2000000.
    EXPECT_GT(rows, 100);
    EXPECT_LT(rows, 2000000);
    EXPECT_FALSE(c.Connected());
}
