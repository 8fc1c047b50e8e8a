// Reads a table as text through the access layer and through plain loops over the
// client libraries, in the same run, and prints the times and their ratio; then through
// the layer once more as an export reads (values in their own kind).
//
//   bench_db_read SQLITE_FILE [PG_CONNINFO] [--fetch N] [--repeat R]
//
// SQLITE_FILE holds table T (the reference dataset: 1,000,000 rows x 10 columns). With
// PG_CONNINFO the same rows are copied once into table bench_t of that database and
// read there through a server-side cursor, N rows per fetch (50 by default); the layer
// reads as an export's reader does (next batch asked for ahead, batches growing from N).
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "db/NativeValue.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"

namespace {

// Report and ReportNative require Rows and Values to agree between readers. Bytes sums the lengths
// of the values read.
struct TResult {
    std::uint64_t Rows = 0, Values = 0, Bytes = 0;
};

// RUSAGE_SELF covers every thread of the process, user plus system time.
double CpuSeconds() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Best wall-clock time and best CPU time of this process over the runs.
struct TTimes {
    // Starting at 1e9 lets the first run always replace both values.
    double Wall = 1e9, Cpu = 1e9;
};

// result keeps the last run's counts, while best keeps the minimum wall time and the minimum CPU
// time separately, so the two minima may come from different runs.
void Measure(const std::function<TResult()>& run, TResult& result, TTimes& best) {
    double c0 = CpuSeconds();
    auto t0 = std::chrono::steady_clock::now();
    result = run();
    best.Wall = std::min(best.Wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    best.Cpu = std::min(best.Cpu, CpuSeconds() - c0);
}

[[noreturn]] void Die(const std::string& message) {
    std::fprintf(stderr, "bench_db_read: %s\n", message.c_str());
    std::exit(1);
}

// The database is opened inside the timed run, so the plain time includes opening it. The layer's
// connection, by contrast, is made once in main before timing.
TResult PlainSqlite(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select * from T", -1, &st, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
    TResult r;
    int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++r.Rows;
        for (int i = 0; i < n; ++i) {
            const unsigned char* t = sqlite3_column_text(st, i);
            // Calling sqlite3_column_text first makes sqlite3_column_bytes return the length of
            // the value's text form, which is the quantity the layer's AsStringView measures. A
            // NULL counts 0.
            r.Bytes += static_cast<std::uint64_t>(sqlite3_column_bytes(st, i)) + (t ? t[0] : 0) * 0;
            ++r.Values;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

// Rows are read with FetchRows and ReadAhead set as an export sets them. Every value is taken
// through its text form.
TResult Layer(TUniConnection& c, const std::string& sql, int fetchRows) {
    TUniQuery q(&c);
    q.FetchRows = fetchRows;
    q.ReadAhead = true;  // as an export's reader reads
    q.SQL = sql;
    q.Open();
    TResult r;
    int n = q.FieldCount();
    for (; !q.Eof(); q.Next()) {
        ++r.Rows;
        for (int i = 0; i < n; ++i) {
            r.Bytes += q.Fields(i).AsStringView().size();
            ++r.Values;
        }
    }
    return r;
}

// As an export reads: each value in its own kind (numbers as numbers, texts as views).
TResult LayerNative(TUniConnection& c, const std::string& sql, int fetchRows) {
    TUniQuery q(&c);
    q.FetchRows = fetchRows;
    q.ReadAhead = true;
    q.SQL = sql;
    q.Open();
    TResult r;
    int n = q.FieldCount();
    // A single value object is reused for every field of every row.
    TNativeValue v;
    for (; !q.Eof(); q.Next()) {
        ++r.Rows;
        for (int i = 0; i < n; ++i) {
            q.Fields(i).AsNative(v);
            if (v.Kind == TNativeValue::nvText) r.Bytes += v.Text.size();
            ++r.Values;
        }
    }
    return r;
}

// PGRES_COPY_IN must be accepted because "copy ... from stdin" answers with it. Any other failing
// status exits the process.
PGresult* PgExec(PGconn* c, const std::string& sql) {
    PGresult* r = PQexec(c, sql.c_str());
    auto s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK && s != PGRES_COPY_IN) Die(PQresultErrorMessage(r));
    return r;
}

// A new connection per run keeps connecting inside the timing, like PlainSqlite. The cursor needs
// the BEGIN because a cursor declared without WITH HOLD exists only inside a transaction block.
TResult PlainPostgres(const std::string& conninfo, int fetchRows) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) Die(PQerrorMessage(c));
    PQclear(PgExec(c, "BEGIN"));
    PQclear(PgExec(c, "DECLARE bench NO SCROLL CURSOR FOR select * from bench_t"));
    std::string fetch = "FETCH FORWARD " + std::to_string(fetchRows) + " FROM bench";
    TResult r;
    for (;;) {
        PGresult* res = PgExec(c, fetch);
        int rows = PQntuples(res), n = PQnfields(res);
        for (int row = 0; row < rows; ++row) {
            ++r.Rows;
            for (int i = 0; i < n; ++i) {
                // For a NULL, PQgetlength reports 0, so it adds nothing to Bytes.
                const char* t = PQgetisnull(res, row, i) ? "" : PQgetvalue(res, row, i);
                r.Bytes += static_cast<std::uint64_t>(PQgetlength(res, row, i)) + t[0] * 0;
                ++r.Values;
            }
        }
        PQclear(res);
        // A short batch ends the loop. With 1,000,000 rows and 50 per fetch, 20,000 full fetches
        // are followed by a 21st that returns 0 rows.
        if (rows < fetchRows) break;
    }
    PQclear(PgExec(c, "CLOSE bench"));
    PQclear(PgExec(c, "COMMIT"));
    PQfinish(c);
    return r;
}

// Copies table T of the SQLite file into bench_t unless it already holds as many rows.
void LoadPostgres(const std::string& conninfo, const std::string& file) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    if (PQstatus(c) != CONNECTION_OK) Die(PQerrorMessage(c));
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select count(*) from T", -1, &st, nullptr);
    sqlite3_step(st);
    long long want = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    PGresult* have = PQexec(c, "select count(*) from bench_t");
    // When bench_t does not exist, the query fails, ok is false and the table is built.
    bool ok = PQresultStatus(have) == PGRES_TUPLES_OK && std::atoll(PQgetvalue(have, 0, 0)) == want;
    PQclear(have);
    if (!ok) {
        std::fprintf(stderr, "loading %lld rows into bench_t ...\n", want);
        PQclear(PgExec(c, "drop table if exists bench_t"));
        PQclear(PgExec(c, "create table bench_t(ID bigint primary key, N1 int, N2 int, N3 bigint, R1 float8,"
                          " R2 float8, S1 text, S2 text, S3 text, D1 timestamp)"));
        // COPY's text format takes tab-separated fields ending in a newline, with backslash
        // escapes. The loop below therefore prefixes backslash, tab and newline with a backslash.
        PQclear(PgExec(c, "copy bench_t from stdin"));
        sqlite3_prepare_v2(db, "select * from T order by ID", -1, &st, nullptr);
        std::string line;
        while (sqlite3_step(st) == SQLITE_ROW) {
            line.clear();
            // All 10 columns of T are sent in order, matching bench_t's column list.
            for (int i = 0; i < 10; ++i) {
                if (i) line += '\t';
                const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                for (const char* p = t; *p; ++p) {
                    if (*p == '\\' || *p == '\t' || *p == '\n') line += '\\';
                    line += *p;
                }
            }
            line += '\n';
            if (PQputCopyData(c, line.data(), static_cast<int>(line.size())) != 1) Die(PQerrorMessage(c));
        }
        sqlite3_finalize(st);
        PQputCopyEnd(c, nullptr);
        // After PQputCopyEnd, PQgetResult returns the outcome of the whole COPY; rows the server
        // rejected surface only here.
        PGresult* end = PQgetResult(c);
        if (PQresultStatus(end) != PGRES_COMMAND_OK) Die(PQresultErrorMessage(end));
        PQclear(end);
        // This runs outside any transaction block, which VACUUM requires, and refreshes the
        // planner statistics before the timed reads.
        PQclear(PgExec(c, "vacuum analyze bench_t"));
    }
    sqlite3_close(db);
    PQfinish(c);
}

// Each ratio is layer over plain, so a value above 1 means the layer was slower.
void Report(const char* what, const TTimes& plain, const TTimes& layer, const TResult& p, const TResult& l) {
    std::printf("%-10s wall: plain %7.3f s  layer %7.3f s  ratio %.3f | client CPU: plain %7.3f s  layer %7.3f s"
                "  ratio %.3f | rows %llu values %llu bytes plain %llu layer %llu\n",
                what, plain.Wall, layer.Wall, layer.Wall / plain.Wall, plain.Cpu, layer.Cpu, layer.Cpu / plain.Cpu,
                static_cast<unsigned long long>(l.Rows), static_cast<unsigned long long>(l.Values),
                static_cast<unsigned long long>(p.Bytes), static_cast<unsigned long long>(l.Bytes));
    // The check comes after printf, so mismatched numbers are still shown before the process
    // exits.
    if (p.Rows != l.Rows || p.Values != l.Values) Die("row or value counts differ");
}

void ReportNative(const char* what, const TTimes& plain, const TTimes& native, const TResult& p, const TResult& n) {
    std::printf("%-10s wall: layer reading values natively %7.3f s  ratio %.3f | client CPU %7.3f s  ratio %.3f\n", what,
                native.Wall, native.Wall / plain.Wall, native.Cpu, native.Cpu / plain.Cpu);
    if (p.Rows != n.Rows || p.Values != n.Values) Die("row or value counts differ");
}

}  // namespace

// The first argument that is not a flag is the SQLite file. Any later one becomes the connection
// string, and the last of them wins.
int main(int argc, char** argv) {
    std::string file, conninfo;
    int fetch = 50, repeat = 3;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--fetch" && i + 1 < argc) fetch = std::atoi(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc) repeat = std::atoi(argv[++i]);
        else if (file.empty()) file = a;
        else conninfo = a;
    }
    if (file.empty()) Die("usage: bench_db_read SQLITE_FILE [PG_CONNINFO] [--fetch N] [--repeat R]");

    TUniConnection lite;
    lite.ProviderName = "SQLite";
    lite.Database = file;
    lite.Connect();
    TTimes plain, layer, native;
    TResult p, l, n;
    // Each round runs the three readers in turn. Only the best of each over all rounds is
    // reported, while p, l and n hold the last round's counts.
    for (int k = 0; k < repeat; ++k) {
        Measure([&] { return PlainSqlite(file); }, p, plain);
        Measure([&] { return Layer(lite, "select * from T", fetch); }, l, layer);
        Measure([&] { return LayerNative(lite, "select * from T", fetch); }, n, native);
    }
    Report("SQLite", plain, layer, p, l);
    ReportNative("SQLite", plain, native, p, n);

    if (!conninfo.empty()) {
        LoadPostgres(conninfo, file);
        // The layer connects with the same libpq connection string.
        TUniConnection pg;
        pg.ProviderName = "PostgreSQL";
        PGconn* probe = PQconnectdb(conninfo.c_str());
        if (PQstatus(probe) != CONNECTION_OK) Die(PQerrorMessage(probe));
        pg.Server = PQhost(probe);
        pg.Port = std::atoi(PQport(probe));
        pg.Database = PQdb(probe);
        pg.Username = PQuser(probe);
        pg.Password = PQpass(probe) ? PQpass(probe) : "";
        PQfinish(probe);
        pg.Connect();
        // The times are reset so that the SQLite minima do not carry over into the PostgreSQL
        // report.
        plain = layer = native = TTimes();
        for (int k = 0; k < repeat; ++k) {
            Measure([&] { return PlainPostgres(conninfo, fetch); }, p, plain);
            Measure([&] { return Layer(pg, "select * from bench_t", fetch); }, l, layer);
            Measure([&] { return LayerNative(pg, "select * from bench_t", fetch); }, n, native);
        }
        Report("PostgreSQL", plain, layer, p, l);
        ReportNative("PostgreSQL", plain, native, p, n);
        // Text lengths are required to match only for PostgreSQL.
        if (p.Bytes != l.Bytes) Die("PostgreSQL texts differ in length");
    }
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    // On Linux, ru_maxrss is in KiB and is the peak over the whole run, both databases included.
    std::printf("peak RSS %ld KiB, rows per fetch %d, best of %d\n", ru.ru_maxrss, fetch, repeat);
    return 0;
}
