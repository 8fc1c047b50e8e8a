// The benchmark table written by libxlsxwriter, for comparison
// (--constant-memory: its streaming mode).
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>

#include "XlsxBenchData.h"

int main(int argc, char** argv) {
    long rows = 0;
    std::string out;
    bool constantMemory = false;
    if (!xlsxbench::ParseArgs(argc, argv, rows, out, &constantMemory)) {
        std::fprintf(stderr, "usage: xlsx_write_bench_lxw --rows N --out FILE [--constant-memory]\n");
        return 2;
    }
    // Timing starts before the workbook is created and ends after workbook_close, so filling and
    // writing are counted as one figure.
    auto t0 = std::chrono::steady_clock::now();
    lxw_workbook_options options = {};
    // Constant-memory mode streams rows to disk, so rows must be written in increasing order, as
    // this loop does.
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook* wb = workbook_new_opt(out.c_str(), &options);
    // A null name gives the sheet its default name.
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    for (int c = 0; c < xlsxbench::kCols; ++c) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), xlsxbench::kHeader[c], nullptr);
    xlsxbench::TGenerator gen;
    xlsxbench::TRow r;
    for (long i = 1; i <= rows; ++i) {
        gen.Row(i, r);
        // Row 0 is the header, so data row i goes to sheet row i.
        lxw_row_t row = static_cast<lxw_row_t>(i);
        for (int c = 0; c < 6; ++c) worksheet_write_number(ws, row, static_cast<lxw_col_t>(c), r.Num[c], nullptr);
        for (int c = 0; c < 3; ++c) worksheet_write_string(ws, row, static_cast<lxw_col_t>(6 + c), r.Text[c]->c_str(), nullptr);
        // Column 9 takes the date as a string, as in the workbook bench.
        worksheet_write_string(ws, row, 9, r.Date, nullptr);
    }
    // The file is written only at close. Its error code is checked after the time is taken, so a
    // failed run prints no time.
    lxw_error rc = workbook_close(wb);
    auto t1 = std::chrono::steady_clock::now();
    if (rc != LXW_NO_ERROR) {
        std::fprintf(stderr, "libxlsxwriter: %s\n", lxw_strerror(rc));
        return 1;
    }
    std::printf("libxlsxwriter%s %.3f s\n", constantMemory ? " constant-memory" : "", std::chrono::duration<double>(t1 - t0).count());
    return 0;
}
