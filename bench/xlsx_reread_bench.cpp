// Reading and rewriting a 1,000,000-row sheet against writing it fresh.
//
//   xlsx_reread_bench [DB] [OUTDIR]   (DB defaults to /tmp/sheetmere-bench-data/t1m.db,
//                                      made by /work/shared/bench/gen_dataset.py)
// Steps, each timed (wall and CPU of this process):
//   fill   : the 1,000,000 x 10 rows of table T into a new workbook as the row writer puts them
//   write  : that workbook written fresh (the export's cost)
//   read   : the written file read back
//   rewrite: the read workbook written again after its small second sheet was replaced
// The figure asked for is (read + rewrite) / write.
#include <sqlite3.h>
#include <sys/resource.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "workbook/XLSDocument.h"

namespace {
double Wall() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
double Cpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
long PeakMB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}
struct TTimer {
    const char* Name;
    double W = Wall(), C = Cpu();
    double WallSecs = 0, CpuSecs = 0;
    void Stop() {
        WallSecs = Wall() - W;
        CpuSecs = Cpu() - C;
        std::printf("%-8s wall %7.2f s  cpu %7.2f s  peak RSS %6ld MB\n", Name, WallSecs, CpuSecs, PeakMB());
        std::fflush(stdout);
    }
};
}  // namespace

int main(int argc, char** argv) {
    std::string db = argc > 1 ? argv[1] : "/tmp/sheetmere-bench-data/t1m.db";
    std::string dir = argc > 2 ? argv[2] : "/tmp";
    std::string fresh = dir + "/reread-fresh.xlsx", again = dir + "/reread-again.xlsx";
    try {
        TTimer fill{"fill"};
        auto doc = std::make_unique<TXLSDocument>();
        doc->Items(0).SetName("T");
        doc->Add();
        doc->Items(1).SetName("Notes");
        doc->Items(1).SetAsString(0, 0, "kept sheet");
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "can not open %s\n", db.c_str());
            return 1;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT * FROM T ORDER BY ID", -1, &st, nullptr);
        TXLSWorksheet& s = doc->Items(0);
        int cols = sqlite3_column_count(st);
        for (int c = 0; c < cols; ++c) s.SetAsString(std::uint32_t(c), 0, sqlite3_column_name(st, c));
        std::uint32_t row = 1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < cols; ++c) {
                int t = sqlite3_column_type(st, c);
                if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) s.SetAsFloat(std::uint32_t(c), row, sqlite3_column_double(st, c));
                else if (t == SQLITE_TEXT) s.SetAsString(std::uint32_t(c), row, reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            }
            ++row;
        }
        sqlite3_finalize(st);
        sqlite3_close(h);
        fill.Stop();

        TTimer write{"write"};
        doc->Filename = fresh;
        doc->Write();
        write.Stop();
        doc.reset();

        TTimer read{"read"};
        TXLSDocument again2;
        again2.Filename = fresh;
        again2.Read();
        read.Stop();

        TTimer rewrite{"rewrite"};
        again2.Delete(1, 1);
        again2.Insert(1, 1);
        again2.Items(1).SetName("Notes");
        again2.Items(1).SetAsString(0, 0, "replaced");
        again2.Filename = again;
        again2.Write();
        rewrite.Stop();

        std::printf("rows %u; (read + rewrite) / write = %.2f wall, %.2f cpu\n", row - 1,
                    (read.WallSecs + rewrite.WallSecs) / write.WallSecs, (read.CpuSecs + rewrite.CpuSecs) / write.CpuSecs);
        std::printf("(read + rewrite) / (fill + write) = %.2f wall, %.2f cpu\n",
                    (read.WallSecs + rewrite.WallSecs) / (fill.WallSecs + write.WallSecs),
                    (read.CpuSecs + rewrite.CpuSecs) / (fill.CpuSecs + write.CpuSecs));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    if (!std::getenv("SHEETMERE_KEEP_TMP")) {
        std::remove(fresh.c_str());
        std::remove(again.c_str());
    }
    return 0;
}
