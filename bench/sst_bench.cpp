// The shared-string table on its own: the texts of the reference table's text columns
// (S1, S2, S3 from a pool, D1 nearly unique per row) go into a fresh table in batches of
// four rows (or as many as the second argument says), as an export hands them over, once with their columns and once without
// (every text looked up). Prints the CPU time of each pass (the best of five), the
// slots and the table's bytes. Usage: sst_bench [t1m.db [rows per batch]]
#include <sqlite3.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/Xc12DataSST.h"

namespace {

double ThreadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "/tmp/sheetmere-bench-data/t1m.db";
    const std::size_t rowsPerBatch = argc > 2 ? std::stoul(argv[2]) : 4;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path);
        return 1;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT S1, S2, S3, D1 FROM T ORDER BY ID", -1, &st, nullptr);
    constexpr std::uint32_t kCols = 4, kFirstCol = 6;
    std::string bytes;
    std::vector<std::size_t> ends;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < int(kCols); ++c) {
            bytes.append(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
            ends.push_back(bytes.size());
        }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::vector<std::string_view> texts;
    std::vector<std::uint32_t> columns;
    for (std::size_t k = 0, from = 0; k < ends.size(); from = ends[k++]) {
        texts.emplace_back(bytes.data() + from, ends[k] - from);
        columns.push_back(kFirstCol + k % kCols);
    }
    std::printf("%zu texts\n", texts.size());
    std::vector<std::uint32_t> slots(texts.size());
    for (bool withColumns : {true, false}) {
        std::vector<double> times;
        std::uint32_t count = 0;
        std::size_t memory = 0;
        for (int run = 0; run < 5; ++run) {
            TXc12DataSST sst;
            double t0 = ThreadCpu();
            const std::size_t kBatch = rowsPerBatch * kCols;
            for (std::size_t k = 0; k < texts.size(); k += kBatch)
                sst.AddStrings(&texts[k], std::min(kBatch, texts.size() - k), &slots[k],
                               withColumns ? &columns[k] : nullptr);
            times.push_back(ThreadCpu() - t0);
            count = sst.Count();
            memory = sst.MemoryUsed();
        }
        std::sort(times.begin(), times.end());
        std::printf("%-16s best %.3f s  median %.3f s  %u slots  %.1f MB\n", withColumns ? "with columns" : "all looked up",
                    times[0], times[2], count, memory / 1e6);
    }
    return 0;
}
