// Reads table T of an SQLite file through the Oracle provider and the OCI test double, and
// through a plain SQLite loop, and prints both times. The double stands in for the server,
// so this measures the provider's own cost (describe, array defines, NUMBER and DATE
// decoding, text forms) plus the double's encoding, not Oracle's.
//
//   bench_oracle_read SQLITE_FILE [--fetch N]
//
// The double adds its catalogue tables and views to the file: give it a copy.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/UniConnection.h"
#include "db/UniQuery.h"

namespace {

struct TResult {
    unsigned long long Rows = 0, Bytes = 0;
};

TResult ThroughOracle(int fetchRows) {
    TUniConnection c;
    c.ProviderName = "Oracle";
    c.Username = "scott";
    c.Password = "tiger";
    c.Server = "localhost:1521:FREEPDB1";
    c.SpecificOptions["Direct"] = "True";
    c.Connect();
    TUniQuery q(&c);
    q.FetchRows = fetchRows;
    q.SQL = "select * from T";
    q.Open();
    TResult r;
    while (!q.Eof()) {
        ++r.Rows;
        for (int i = 0; i < q.FieldCount(); ++i) r.Bytes += q.Fields(i).AsStringView().size();
        q.Next();
    }
    return r;
}

TResult PlainSqlite(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select * from T", -1, &st, nullptr);
    TResult r;
    while (sqlite3_step(st) == SQLITE_ROW) {
        ++r.Rows;
        for (int i = 0; i < sqlite3_column_count(st); ++i) r.Bytes += static_cast<unsigned>(sqlite3_column_bytes(st, i));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return r;
}

template <typename F>
double Seconds(F f, TResult& r) {
    auto t0 = std::chrono::steady_clock::now();
    r = f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_oracle_read SQLITE_FILE [--fetch N]\n");
        return 2;
    }
    int fetch = 50;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--fetch") == 0) fetch = std::atoi(argv[i + 1]);
    setenv("ORACLE_HOME", SHEETMERE_OCI_DOUBLE_HOME, 1);
    setenv("SHEETMERE_OCI_DOUBLE_DB", argv[1], 1);
    try {
        TResult plain, oracle;
        double tp = Seconds([&] { return PlainSqlite(argv[1]); }, plain);
        double to = Seconds([&] { return ThroughOracle(fetch); }, oracle);
        std::printf("plain sqlite loop   : %llu rows, %.3f s\n", plain.Rows, tp);
        std::printf("oracle provider+OCI double (fetch %d): %llu rows, %llu text bytes, %.3f s (%.0f rows/s)\n", fetch,
                    oracle.Rows, oracle.Bytes, to, oracle.Rows / to);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_oracle_read: %s\n", e.what());
        return 1;
    }
    return 0;
}
