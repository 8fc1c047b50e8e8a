// Fills a workbook with the synthetic benchmark table and writes it as .xlsx.
// Prints the time of filling and of writing and the memory of the filled model.
#include <chrono>
#include <cstdio>

#include "XlsxBenchData.h"
#include "base/Exception.h"
#include "workbook/XLSDocument.h"

int main(int argc, char** argv) {
    long rows = 0;
    std::string out;
    if (!xlsxbench::ParseArgs(argc, argv, rows, out)) {
        std::fprintf(stderr, "usage: xlsx_write_bench --rows N --out FILE\n");
        return 2;
    }
    using clock = std::chrono::steady_clock;
    xlsxbench::TGenerator gen;
    // The generator is made before this point, so "fill" covers building the document and setting
    // every cell.
    auto t0 = clock::now();
    try {
        TXLSDocument doc;
        doc.Filename = out;
        TXLSWorksheet& sheet = doc.Items(0);
        for (int c = 0; c < xlsxbench::kCols; ++c) sheet.SetAsString(c, 0, xlsxbench::kHeader[c]);
        xlsxbench::TRow r;
        std::string date;
        // Row 0 holds the header. Data rows run from 1 to rows: columns 0–5 numbers, 6–8 text, 9
        // the date as text through one reused std::string.
        for (long i = 1; i <= rows; ++i) {
            gen.Row(i, r);
            std::uint32_t row = static_cast<std::uint32_t>(i);
            for (int c = 0; c < 6; ++c) sheet.SetAsFloat(c, row, r.Num[c]);
            for (int c = 0; c < 3; ++c) sheet.SetAsString(6 + c, row, *r.Text[c]);
            date.assign(r.Date);
            sheet.SetAsString(9, row, date);
        }
        auto t1 = clock::now();
        const auto& m = doc.Manager();
        // This counts the header row too. With rows = 1000 and kCols = 10 it gives 10,010 cells.
        double cells = static_cast<double>(rows + 1) * xlsxbench::kCols;
        // Measured before Write, so the figures cover the filled model alone.
        std::size_t cellBytes = m.Sheets[0]->Cells.MemoryUsed(), sstBytes = m.SST.MemoryUsed();
        doc.Write();
        auto t2 = clock::now();
        // MB here means bytes divided by 1048576.
        std::printf("fill %.3f s, write %.3f s; model %.1f MB (cells %.2f B/cell, shared strings %.2f B/cell, %u strings)\n",
                    std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(t2 - t1).count(),
                    (cellBytes + sstBytes) / 1048576.0, cellBytes / cells, sstBytes / cells, m.SST.Count());
    } catch (const Exception& e) {
        // Only Exception is caught here.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
