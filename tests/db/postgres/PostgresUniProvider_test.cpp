/*
 * Runs the PostgreSQL provider against a live server named by environment variables, skipping, or
 * failing in CI, when none is configured. Most tests go through TUniConnection with TUniQuery,
 * TUniScript and TUniMetaData. Some reach through the TGatedConnection wrapper to the
 * TPostgresUniProvider and its libpq handle, to read the transaction status or the count of binary
 * batches. The checks cover value kinds and text, batched cursors in a transaction the layer opens
 * and ends, statements and errors beside an open reader, failed connects, metadata, scripts with
 * macros, a killed backend, and binary batches that must read like text ones. Object names carry
 * the process id so that concurrent runs on one server do not collide.
 */
#include <gtest/gtest.h>

#include <libpq-fe.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <regex>

#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/GatedConnection.h"
#include "db/NativeValue.h"
#include "db/postgres/PostgresUniProvider.h"
#include "db/UniConnection.h"
#include "db/UniMetaData.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "db/ValueText.h"
#include "support/TestSupport.h"

namespace {

// An unset variable reads as "", so an absent port later becomes atoi("") = 0.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Fills the connection from the test server's settings; false (after failing or
// skipping the test) when there is no server.
#define REQUIRE_POSTGRES(c)                                                         \
    do {                                                                            \
        if (testsupport::PostgresConnInfo().empty()) {                              \
            if (testsupport::InCI()) FAIL() << "PostgreSQL test server is missing"; \
            GTEST_SKIP() << "no PostgreSQL test server (SHEETMERE_TEST_PG)";        \
        }                                                                           \
        UsePostgres(c);                                                                   \
    } while (0)

// Only copies settings; nothing connects here. A missing or non-numeric port gives 0.
void UsePostgres(TUniConnection& c) {
    c.ProviderName = "PostgreSQL";
    c.Server = Env("SHEETMERE_TEST_PG_HOST");
    c.Port = std::atoi(Env("SHEETMERE_TEST_PG_PORT").c_str());
    c.Database = Env("SHEETMERE_TEST_PG_DB");
    c.Username = Env("SHEETMERE_TEST_PG_USER");
    c.Password = Env("SHEETMERE_TEST_PG_PASSWORD");
}

// Both static_casts assume that the connection's provider is a TGatedConnection wrapping a
// TPostgresUniProvider, which lets the test ask libpq directly whether a transaction is open.
PGTransactionStatusType TransactionStatus(TUniConnection& c) {
    auto& gated = static_cast<TGatedConnection&>(*c.Provider());
    return PQtransactionStatus(static_cast<TPostgresUniProvider&>(gated.Inner()).Handle());
}

// Uses a query of its own, so a side question does not disturb the query under test; every row's
// first column comes back as text.
std::vector<std::string> Column(TUniConnection& c, const std::string& sql) {
    TUniQuery q(&c);
    q.SQL = sql;
    q.Open();
    std::vector<std::string> out;
    for (; !q.Eof(); q.Next()) out.push_back(q.Fields(0).AsString());
    return out;
}

// For example, prefix "dbaccess_stmt_" in process 4242 gives "dbaccess_stmt_4242".
std::string Unique(const char* prefix) {
    return prefix + std::to_string(getpid());
}

}  // namespace

// Integer and float columns come as numbers, parsed on the reading side; the rest, and
// floats no cell can hold, stay their text.
TEST(PostgresProvider, NumberColumnsAsNativeValues) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    // integer is checked only for nvInteger, real only for nvFloat, and text whenever it is
    // non-null. NaN, infinities and numeric come back as text, and an oid above the int32 range
    // still comes back as an integer.
    struct Case { const char* expr; TNativeValue::TKind kind; std::int64_t integer; double real; const char* text; };
    const Case cases[] = {
        {"32767::int2", TNativeValue::nvInteger, 32767, 0, nullptr},
        {"(-2147483648)::int4", TNativeValue::nvInteger, -2147483648LL, 0, nullptr},
        {"9223372036854775807::int8", TNativeValue::nvInteger, INT64_MAX, 0, nullptr},
        {"4294967295::oid", TNativeValue::nvInteger, 4294967295LL, 0, nullptr},
        {"0.1::float8 + 0.2::float8", TNativeValue::nvFloat, 0, 0.1 + 0.2, nullptr},
        {"0.1::float4", TNativeValue::nvFloat, 0, 0.1, nullptr},
        {"(-1e300)::float8", TNativeValue::nvFloat, 0, -1e300, nullptr},
        {"'NaN'::float8", TNativeValue::nvText, 0, 0, "NaN"},
        {"'-Infinity'::float4", TNativeValue::nvText, 0, 0, "-Infinity"},
        {"12.50::numeric(10,2)", TNativeValue::nvText, 0, 0, "12.50"},
        {"null::int8", TNativeValue::nvNull, 0, 0, nullptr},
    };
    for (const Case& k : cases) {
        TUniQuery q(&c);
        // Each expression is aliased "v", so it is always field 0.
        q.SQL = std::string("select ") + k.expr + " v";
        q.Open();
        TNativeValue v;
        q.Fields(0).AsNative(v);
        EXPECT_EQ(v.Kind, k.kind) << k.expr;
        if (k.kind == TNativeValue::nvInteger) {
            EXPECT_EQ(v.Integer, k.integer) << k.expr;
        }
        if (k.kind == TNativeValue::nvFloat) {
            // The comparison is exact: 0.1::float4 must equal the double 0.1, because the server's
            // shortest text "0.1" is what gets parsed, not the float4 bits widened to a double.
            EXPECT_EQ(v.Float, k.real) << k.expr;
        }
        if (k.text) {
            EXPECT_EQ(v.Text, k.text) << k.expr;
        }
    }
}

// The first row checks each column's mapped field type and text. A second row, from the union,
// holds NULLs, except for a false boolean and an empty bytea, so that empty and false values can
// be told apart from NULL.
TEST(PostgresProvider, ValuesAsTextAndFieldKinds) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    // An rfind at position 0 is a prefix test.
    EXPECT_EQ(c.GetServerVersion().rfind("PostgreSQL ", 0), 0u);
    TUniQuery q(&c);
    q.SQL =
        "select 32767::int2 a, '-2147483648'::int4 b, 9223372036854775807::int8 c, 12345678901234567890.123456789::numeric d,"
        " 12.50::numeric(10,2) e, 0.1::float8 + 0.2::float8 f, 0.1::float4 g, 1e20::float8 h, 0.00001::float8 i,"
        " true j, '\\x0aff'::bytea k, 'ab'::char(4) l, 'x''y'::varchar(10) m, 'héllo'::text n,"
        " '2024-01-02'::date o, '2024-01-02 03:04:05'::timestamp p, '2024-01-02 03:04:05.25'::timestamp q,"
        " '2024-01-02 03:04:05+00'::timestamptz r, '03:04:05'::time s, (-1234.56)::numeric::money t,"
        " 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid u, '{\"k\": 1}'::jsonb v, 4294967295::oid w,"
        " 'NaN'::numeric x, '1 day 02:00'::interval y"
        " union all select null, null, null, null, null, null, null, null, null, false, '\\x'::bytea,"
        " null, null, null, null, null, null, null, null, null, null, null, null, null, null";
    q.Open();
    struct Col { const char* name; TFieldType kind; const char* text; };
    // In the expected texts, floats use the shortest round-trip digits ("0.30000000000000004",
    // "1e+20"), booleans are "True"/"False", bytea is upper-case hex, char(4) keeps its padding,
    // and money has no currency sign. Column r has no fixed text because it depends on the
    // session's time zone; the regex below checks it.
    const Col cols[] = {
        {"a", ftSmallint, "32767"}, {"b", ftInteger, "-2147483648"}, {"c", ftLargeint, "9223372036854775807"},
        {"d", ftBCD, "12345678901234567890.123456789"}, {"e", ftBCD, "12.50"},
        {"f", ftFloat, "0.30000000000000004"}, {"g", ftFloat, "0.1"}, {"h", ftFloat, "1e+20"},
        {"i", ftFloat, "1e-05"}, {"j", ftBoolean, "True"}, {"k", ftBlob, "0AFF"}, {"l", ftFixedChar, "ab  "},
        {"m", ftString, "x'y"}, {"n", ftMemo, "h\xC3\xA9llo"}, {"o", ftDate, "2024-01-02"},
        {"p", ftDateTime, "2024-01-02 03:04:05"}, {"q", ftDateTime, "2024-01-02 03:04:05.25"},
        {"r", ftTimeStampOffset, nullptr}, {"s", ftTime, "03:04:05"}, {"t", ftCurrency, "-1234.56"},
        {"u", ftGuid, "a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"}, {"v", ftMemo, "{\"k\": 1}"},
        {"w", ftLargeint, "4294967295"}, {"x", ftBCD, "NaN"}, {"y", ftString, "1 day 02:00:00"},
    };
    // An ASSERT is used because the loop below indexes cols by the query's field positions.
    ASSERT_EQ(q.FieldCount(), static_cast<int>(std::size(cols)));
    for (size_t i = 0; i < std::size(cols); ++i) {
        EXPECT_EQ(q.Fields(i).FieldName(), cols[i].name);
        EXPECT_EQ(q.Fields(i).DataType(), cols[i].kind) << cols[i].name;
        if (cols[i].text) {
            EXPECT_EQ(q.Fields(i).AsString(), cols[i].text) << cols[i].name;
        }
    }
    // The zone as the session's time zone writes it: "+00", "+01", "-05:30", ...
    EXPECT_TRUE(std::regex_match(q.FieldByName("r").AsString(), std::regex("2024-01-0[12] [0-9:]{8}[+-][0-9:]+")))
        << q.FieldByName("r").AsString();
    // AsBytes gives the two raw bytes, while AsString gave their hex "0AFF".
    EXPECT_EQ(q.FieldByName("k").AsBytes(), std::string("\x0A\xFF", 2));
    q.Next();
    for (int i = 0; i < q.FieldCount(); ++i) {
        const char* name = cols[i].name;
        // j and k are not NULL in the second row, so they are checked on their own below.
        if (*name == 'j' || *name == 'k') continue;
        EXPECT_TRUE(q.Fields(i).IsNull()) << name;
        EXPECT_EQ(q.Fields(i).AsString(), "") << name;
    }
    EXPECT_EQ(q.FieldByName("j").AsString(), "False");
    EXPECT_EQ(q.FieldByName("k").AsString(), "");
    q.Next();
    // The union has exactly two rows.
    EXPECT_TRUE(q.Eof());

    // With TrimFixedChar set, "ab  " reads as "ab", but the field definition still reports the
    // declared size 4. numeric(10,2) reports precision 10 and scale 2.
    q.TrimFixedChar = true;
    q.SQL = "select 'ab'::char(4) l, 12.50::numeric(10,2) e, 'x'::varchar(10) m";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "ab");
    EXPECT_EQ(q.FieldByName("l").Def().Size, 4);
    EXPECT_EQ(q.FieldByName("e").Def().Precision, 10);
    EXPECT_EQ(q.FieldByName("e").Def().Scale, 2);
    EXPECT_EQ(q.FieldByName("m").Def().Size, 10);
}

TEST(PostgresProvider, CursorFetchesInBatches) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    TUniQuery q(&c);
    // 1000 rows with batches of 7 take 143 fetches: 142 full batches hold 994 rows and the last
    // holds 6. The trailing "--" comment and ";" check that such a statement can still be wrapped
    // in a cursor.
    q.FetchRows = 7;
    // QueryRecCount makes RecordCount known right after Open, before any row is read.
    q.QueryRecCount = true;
    q.SQL = "select n, 'r' || n as t from generate_series(1, 1000) n order by n -- to the end\n ;";
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1000);
    // The rows stay on the server: a cursor is open in a transaction of our own (the
    // reader's, and the one of the query that looks).
    EXPECT_EQ(Column(c, "select count(*) from pg_cursors where statement like 'DECLARE sheetmere_c%'"),
              std::vector<std::string>{"2"});
    // The open cursor keeps a transaction running; closing the query ends it, as the IDLE check
    // after Close shows.
    EXPECT_EQ(TransactionStatus(c), PQTRANS_INTRANS);
    std::int64_t rows = 0, sum = 0;
    for (; !q.Eof(); q.Next()) {
        ++rows;
        sum += q.Fields(0).AsInteger();
        ASSERT_EQ(q.RecNo(), rows);
        ASSERT_EQ(q.FieldByName("t").AsString(), "r" + std::to_string(rows));
    }
    EXPECT_EQ(rows, 1000);
    // 1 + 2 + … + 1000 = 1000·1001/2 = 500500.
    EXPECT_EQ(sum, 500500);
    q.Close();
    EXPECT_EQ(TransactionStatus(c), PQTRANS_IDLE);

    // An exact multiple of the batch size, and no rows at all.
    for (int n : {14, 0}) {
        q.SQL = "select n from generate_series(1, " + std::to_string(n) + ") n";
        q.Open();
        int count = 0;
        for (; !q.Eof(); q.Next()) ++count;
        EXPECT_EQ(count, n);
        EXPECT_EQ(q.RecordCount(), n);
        EXPECT_EQ(q.FieldCount(), 1);
    }
    q.Close();
    EXPECT_EQ(TransactionStatus(c), PQTRANS_IDLE);
}

TEST(PostgresProvider, StatementsAndErrorsBesideOpenCursors) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    std::string t = Unique("dbaccess_stmt_");
    TUniQuery q(&c);
    // Two statements in one Execute.
    q.SQL = "drop table if exists " + t + "; create table " + t + "(a int, b text)";
    q.Execute();
    q.SQL = "insert into " + t + " select n, 'x' from generate_series(1, 5) n";
    q.Execute();
    EXPECT_EQ(q.RowsAffected(), 5);
    EXPECT_FALSE(q.IsQuery());

    // A reader is open while other statements run, one of them failing.
    TUniQuery reader(&c);
    // With batches of 2, the reader still has rows left on the server while the other statements
    // run.
    reader.FetchRows = 2;
    reader.SQL = "select a from " + t + " order by a";
    reader.Open();
    q.SQL = "select * from no_such_table";
    try {
        q.Open();
        FAIL();
    } catch (const Exception& e) {
        // The message is the server's primary text with libpq's "ERROR:" prefix and its two
        // spaces.
        EXPECT_STREQ(e.what(), "ERROR:  relation \"no_such_table\" does not exist");
    }
    q.SQL = "insert into " + t + " values (1/0)";
    // The division by zero fails only when the statement runs, inside the reader's transaction,
    // and the reader is still expected to finish afterwards.
    EXPECT_THROW(q.Execute(), Exception);
    // Statements that return rows but cannot be cursors run as they are.
    q.SQL = "update " + t + " set b = 'y' where a > 3 returning a";
    q.Open();
    EXPECT_TRUE(q.IsQuery());
    // Only rows 4 and 5 match, and the first returned is expected to be 4.
    EXPECT_EQ(q.Fields(0).AsString(), "4");
    q.SQL = "with d as (delete from " + t + " where a = 5 returning a) select count(*) from d";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1");
    // A count that cannot be made raises and leaves the reader alone.
    q.QueryRecCount = true;
    // A trailing "; " is accepted, and the count of 1 is still made.
    q.SQL = "select 1 as x; ";
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    std::vector<std::string> seen;
    for (; !reader.Eof(); reader.Next()) seen.push_back(reader.Fields(0).AsString());
    // The reader saw the rows as they were when it opened.
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    reader.Close();
    q.Close();
    // Closing the last open query commits the layer's transaction, so the update and delete above
    // persist.
    EXPECT_EQ(TransactionStatus(c), PQTRANS_IDLE);
    // What ran beside the reader was committed with it.
    EXPECT_EQ(Column(c, "select string_agg(a || b, ',' order by a) from " + t), std::vector<std::string>{"1x,2x,3x,4y"});

    // The user's own transaction is left to the user; what cannot be a cursor there
    // does not abort it.
    q.SQL = "begin";
    // After the user's own "begin", opening and closing a reader must not commit or roll back that
    // transaction.
    q.Execute();
    reader.Open();
    reader.Close();
    EXPECT_EQ(TransactionStatus(c), PQTRANS_INTRANS);
    // Two statements in one query cannot become a cursor; they run as they are, and the fields
    // come from the last result, "b".
    q.SQL = "select 1 as a; select 2 as b";
    q.Open();
    EXPECT_EQ(q.Fields(0).FieldName(), "b");
    EXPECT_EQ(TransactionStatus(c), PQTRANS_INTRANS);
    q.SQL = "rollback";
    q.Execute();
    q.SQL = "drop table " + t;
    q.Execute();
}

TEST(PostgresProvider, ConnectFailures) {
    // probe only lets REQUIRE_POSTGRES skip the test when there is no server; each case builds its
    // own connection.
    TUniConnection probe;
    REQUIRE_POSTGRES(probe);
    // Each case changes one setting of a working connection. The error must contain the expected
    // fragment and must not contain "wrong", the bad password.
    struct Case { const char* what; void (*change)(TUniConnection&); const char* expected; };
    const Case cases[] = {
        {"wrong password", [](TUniConnection& c) { c.Password = "wrong"; }, "password authentication failed"},
        {"unknown host", [](TUniConnection& c) { c.Server = "no-such-host.invalid"; }, "no-such-host.invalid"},
        {"closed port", [](TUniConnection& c) { c.Port = 1; }, "Connection refused"},
        {"unknown database", [](TUniConnection& c) { c.Database = "no_such_db"; }, "no_such_db"},
    };
    for (const auto& k : cases) {
        TUniConnection c;
        UsePostgres(c);
        k.change(c);
        try {
            c.Connect();
            ADD_FAILURE() << k.what;
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find(k.expected), std::string::npos) << k.what << ": " << e.what();
            EXPECT_EQ(std::string(e.what()).find("wrong"), std::string::npos) << "password in message";
        }
        // A failed Connect leaves the connection closed.
        EXPECT_FALSE(c.Connected());
    }
}

TEST(PostgresProvider, MetadataTablesAndScripts) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    std::string s = Unique("dbaccess_meta_");
    TUniScript script(&c);
    std::vector<std::int64_t> rows;
    // AfterExecute reports a row count for each statement.
    script.AfterExecute = [&](const std::string&, std::int64_t n) { rows.push_back(n); };
    script.SQL = "drop schema if exists " + s + " cascade;\ncreate schema " + s + ";\n"
        "create table " + s + ".b(a int); create table " + s + ".\"A'q\"(a int);\n"
        "create view " + s + ".v as select 1 as one;\n"
        "create function " + s + ".f() returns int language plpgsql as $$ begin return 1; end; $$;\n"
        "insert into " + s + ".b select generate_series(1, &count);";
    script.Macros["count"] = "3";
    script.Execute();
    // There are seven statements: drop schema, create schema, two tables, the view, the function
    // and the insert. The function body between $$ counts as one statement despite its inner
    // semicolons. The insert's macro &count becomes 3, so 3 rows are inserted.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back(), 3);
    struct Case { const char* type; std::vector<std::string> names; };
    // An empty TABLE_TYPE means tables and views together. The quoted name "A'q" comes back
    // unquoted, with its quote kept.
    const Case cases[] = {{"TABLE", {"A'q", "b"}}, {"VIEW", {"v"}}, {"", {"A'q", "b", "v"}}};
    for (const auto& k : cases) {
        TUniMetaData md(&c);
        md.Restrictions["TABLE_CATALOG"] = c.Database;
        md.Restrictions["TABLE_SCHEMA"] = s;
        md.Restrictions["TABLE_TYPE"] = k.type;
        md.Open();
        std::vector<std::string> names;
        for (; !md.Eof(); md.Next()) names.push_back(md.FieldByName("TABLE_NAME"));
        EXPECT_EQ(names, k.names) << k.type;
    }
    EXPECT_EQ(Column(c, "select " + s + ".f()"), std::vector<std::string>{"1"});
    script.SQL = "drop schema " + s + " cascade";
    script.Execute();
}

// The server ends the session in the middle of a read: the query ends with an error
// that says the reading can not go on, and the last row is never offered again.
TEST(PostgresProvider, LostConnectionEndsTheQuery) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    // The backend pid is read first so that a second connection can terminate this session.
    std::string pid = Column(c, "SELECT pg_backend_pid()")[0];
    TUniQuery q(&c);
    // Batches of 2: rows 1 and 2 are already read when the session is killed, so the next fetch is
    // the first to fail.
    q.FetchRows = 2;
    q.SQL = "SELECT g FROM generate_series(1, 10) g";
    q.Open();
    std::vector<std::string> seen;
    bool fatal = false;
    // The bound of 20 stops the loop if Eof were never reached.
    for (int i = 0; i < 20 && !q.Eof(); ++i) {
        seen.push_back(q.Fields(0).AsString());
        if (seen.size() == 2) {
            TUniConnection killer;
            UsePostgres(killer);
            killer.Connect();
            Column(killer, "SELECT pg_terminate_backend(" + pid + ")::text");
        }
        try {
            q.Next();
        } catch (const EDBFatalReadError&) {
            fatal = true;
        }
    }
    EXPECT_TRUE(fatal);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
    EXPECT_FALSE(c.Connected());
}

namespace {
// A value as a cursor gives it: its native kind and value, its text and bytes.
struct TReadValue {
    // A Kind of -1 marks a value that was never filled.
    int Kind = -1;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string Text, Bytes;
    bool Null = false;
    // Comparing with memcmp also makes two NaNs with the same bits equal, which the == operator
    // would not.
    bool operator==(const TReadValue& o) const {
        // -0 and 0 compare equal as doubles: their bits must match too.
        return Kind == o.Kind && Integer == o.Integer && std::memcmp(&Float, &o.Float, sizeof Float) == 0 &&
               Text == o.Text && Bytes == o.Bytes && Null == o.Null;
    }
};

// Every value of every row of sql, with text-format or (ahead) binary batches.
std::vector<std::vector<TReadValue>> ReadEveryValue(TPostgresUniProvider& p, const std::string& sql, bool ahead, bool trim) {
    // ReadAhead selects the cursor that may switch to binary batches. At 50 rows a batch, 3000
    // rows take 60 batches, all but the first of which can be binary.
    TCursorOptions options;
    options.ReadAhead = ahead;
    options.TrimFixedChar = trim;
    options.FetchRows = 50;
    auto cursor = p.Execute(sql, options);
    std::vector<std::vector<TReadValue>> rows;
    int n = static_cast<int>(cursor->Fields().size());
    while (cursor->Fetch()) {
        auto& row = rows.emplace_back(n);
        for (int i = 0; i < n; ++i) {
            TReadValue& v = row[i];
            TNativeValue native;
            cursor->Native(i, native);
            v.Kind = native.Kind;
            if (native.Kind == TNativeValue::nvInteger) v.Integer = native.Integer;
            if (native.Kind == TNativeValue::nvFloat) v.Float = native.Float;
            // Text collects the native text and then, after "|", the cursor's text, so both are
            // compared.
            if (native.Kind == TNativeValue::nvText) v.Text = std::string(native.Text);
            // A float's text is FormatDouble's, as a threaded reader gives it: for a value
            // whose shortest digits lie exactly halfway to the next double the server
            // writes longer ones ("1.3199999999999999e+23" for 1.32e+23).
            char number[kNumberTextSize];
            // Only the text-format reader's floats are rewritten through FormatDouble, so that
            // both readers give the same digits. Bytes then hold that text too.
            bool formatted = native.Kind == TNativeValue::nvFloat && !ahead;
            std::string text = formatted ? std::string(number, FormatDouble(native.Float, number))
                                         : std::string(cursor->Text(i));
            v.Text += "|" + text;
            v.Bytes = formatted ? text : cursor->Bytes(i);
            v.Null = cursor->IsNull(i);
        }
    }
    return rows;
}
}  // namespace

// An export's cursor reads its batches after the first in the binary format when every
// column's type is one the layer decodes: each value must read as the text format gives
// it (kind, number, text, bytes), edge values and NULLs included.
TEST(PostgresProvider, BinaryBatchesReadAsTextOnes) {
    TUniConnection c;
    REQUIRE_POSTGRES(c);
    c.Connect();
    // The provider is reached under the gate so that its binary-batch counter can be read.
    auto& p = static_cast<TPostgresUniProvider&>(static_cast<TGatedConnection&>(*c.Provider()).Inner());
    const std::string sql =
        "with v as (select i, i % 700 - 100 as k, case when i % 13 = 0 then null else i end as n"
        " from generate_series(1, 3000) i)"
        " select (case i % 3 when 0 then 32767 when 1 then -32768 else n - 1500 end)::int2 as a,"
        " (case i % 3 when 0 then 2147483647 when 1 then -2147483648 else n * 7919 end)::int4 as b,"
        " (case i % 3 when 0 then 9223372036854775807 when 1 then -9223372036854775808 else n::int8 * 1000000007 end)::int8 as c,"
        " (n::int8 * 1000003 % 4294967296)::oid as d,"
        " case i % 9 when 0 then 'NaN' when 1 then 'Infinity' when 2 then '-Infinity' when 3 then '-0'"
        "  when 4 then 4.9e-324 when 5 then 1.7976931348623157e308"
        "  else n * 1.5 * 10::float8 ^ (i % 45 - 22) end::float8 as e,"
        " n % 2 = 0 as f, case when i % 3 = 0 then ''::bytea else decode(md5(n::text), 'hex') end as g,"
        " ('nm' || n)::name as h, case when i % 5 = 0 then '' else 'héllo ' || n end as j, ('v' || n)::varchar(12) as k,"
        " ('x' || n % 10)::char(5) as l, ('{\"k\": ' || n || '}')::json as m,"
        " case k when 1 then '-infinity' when 2 then 'infinity' when 3 then '4713-11-24 BC' when 4 then '0001-12-31 BC'"
        "  when 5 then '5874897-12-31' else date '2000-01-01' + (n - 1500) * 1601 end::date as o,"
        " case k when 1 then '24:00:00' else time '00:00' + n * interval '28.800123 seconds' end::time as q,"
        " case k when 1 then '-infinity' when 2 then 'infinity' when 3 then '4713-11-24 00:00:00 BC'"
        "  when 4 then '0001-12-31 23:59:59.5 BC' when 5 then '294276-12-31 23:59:59.999999'"
        "  when 6 then '1999-12-31 23:59:59.999999' when 7 then '2000-01-01 00:00:00.000001'"
        "  else timestamp '2000-01-01' + (n - 1500) * interval '1 day' * 1601 + n * interval '1.000010 second'"
        "  end::timestamp as r,"
        " md5(n::text)::uuid as s,"
        // Day by day across the ends of the years 1600 to 9999 and the century leap days.
        " case i % 3 when 0 then date '1599-12-01' + i when 1 then date '9999-10-01' + i"
        "  else date '1699-12-01' + i * 37 end as t,"
        " case k when 1 then 'NaN' when 2 then 'Infinity' when 3 then '-Infinity' when 4 then '0' when 5 then '0.000'"
        "  when 6 then '-0.00000000000000000001' when 7 then '1e100' when 8 then '-99990000.00010'"
        "  else (n - 1500) / 7.0 * 10::numeric ^ (i % 31 - 15) end::numeric as u,"
        " (n * 1000000007.125)::numeric(30,3) as w"
        " from v order by i";
    // Both TrimFixedChar settings are run, because column l is char(5) and its padding differs
    // between them.
    for (bool trim : {false, true}) {
        auto text = ReadEveryValue(p, sql, false, trim);
        std::int64_t before = p.BinaryBatches();
        auto binary = ReadEveryValue(p, sql, true, trim);
        // Only the read-ahead pass may raise the binary-batch counter, and it must do so here.
        EXPECT_GT(p.BinaryBatches(), before);
        ASSERT_EQ(binary.size(), 3000u);
        ASSERT_EQ(text.size(), binary.size());
        for (size_t r = 0; r < text.size(); ++r)
            for (size_t i = 0; i < text[r].size(); ++i)
                ASSERT_TRUE(text[r][i] == binary[r][i])
                    << "row " << r + 1 << " column " << i << ": \"" << binary[r][i].Text << "\" instead of \""
                    << text[r][i].Text << "\", kinds " << binary[r][i].Kind << "/" << text[r][i].Kind;
    }
    // A column of a type read as text keeps the whole cursor in the text format.
    std::int64_t before = p.BinaryBatches();
    TCursorOptions options;
    options.ReadAhead = true;
    // The interval column is of a type read as text, so the counter must not change.
    auto cursor = p.Execute("select i, i * interval '1 second' from generate_series(1, 3000) i", options);
    int rows = 0;
    while (cursor->Fetch()) ++rows;
    EXPECT_EQ(rows, 3000);
    EXPECT_EQ(p.BinaryBatches(), before);
}
