// The writing side of a new .xlsx on its own: fills a workbook with the synthetic
// benchmark table, then turns its sheet rows and its shared strings into XML and
// deflates them into a scratch zip, three times each, and writes the whole package.
// Prints, for each, the CPU time of the thread that makes the XML, the CPU time of
// the whole process (the deflate threads included) and the wall time; the best of
// the runs counts. Usage: xlsx_serialise_bench --rows N --out FILE
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "XlsxBenchData.h"
#include "base/Exception.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSWriteXLSX.h"
#include "workbook/XLSXSharedStringsWriter.h"
#include "workbook/XLSXWorksheetWriter.h"

namespace {

double ThreadCpu() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

double ProcessCpu() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

void Measure(const char* name, const std::function<void()>& run) {
    double bestThread = 1e9, bestProcess = 1e9, bestWall = 1e9;
    for (int k = 0; k < 3; ++k) {
        double t0 = ThreadCpu(), p0 = ProcessCpu();
        auto w0 = std::chrono::steady_clock::now();
        run();
        bestWall = std::min(bestWall, std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count());
        bestThread = std::min(bestThread, ThreadCpu() - t0);
        bestProcess = std::min(bestProcess, ProcessCpu() - p0);
    }
    std::printf("%-14s XML thread %.3f s cpu, process %.3f s cpu, wall %.3f s\n", name, bestThread, bestProcess, bestWall);
}

}  // namespace

int main(int argc, char** argv) {
    long rows = 0;
    std::string out;
    if (!xlsxbench::ParseArgs(argc, argv, rows, out)) {
        std::fprintf(stderr, "usage: xlsx_serialise_bench --rows N --out FILE\n");
        return 2;
    }
    try {
        TXLSDocument doc;
        doc.Filename = out;
        TXLSWorksheet& sheet = doc.Items(0);
        for (int c = 0; c < xlsxbench::kCols; ++c) sheet.SetAsString(c, 0, xlsxbench::kHeader[c]);
        xlsxbench::TGenerator gen;
        xlsxbench::TRow r;
        std::string date;
        for (long i = 1; i <= rows; ++i) {
            gen.Row(i, r);
            std::uint32_t row = static_cast<std::uint32_t>(i);
            for (int c = 0; c < 6; ++c) sheet.SetAsFloat(c, row, r.Num[c]);
            for (int c = 0; c < 3; ++c) sheet.SetAsString(6 + c, row, *r.Text[c]);
            date.assign(r.Date);
            sheet.SetAsString(9, row, date);
        }
        TXc12Manager& m = doc.Manager();
        // One part into a scratch zip: the calling thread makes the XML, two threads deflate.
        auto part = [&](const std::function<void(TXmlWriter&)>& body) {
            TXLSFileStream file(out + ".part");
            TXLSZipArchive zip(file);
            zip.BeginEntry("part.xml");
            {
                TXmlWriter w(zip);
                body(w);
                w.Flush();
            }
            zip.EndEntry();
            zip.Close();
            file.Close();
        };
        std::printf("%ld rows x %d columns, %u shared strings\n", rows, xlsxbench::kCols, m.SST.Count());
        Measure("sheet rows", [&] { part([&](TXmlWriter& w) { TXLSXWorksheetWriter::WriteRows(w, m.Sheets[0]->Cells); }); });
        Measure("shared strings",
                [&] { part([&](TXmlWriter& w) { TXLSXSharedStringsWriter::WriteItems(w, m.SST, 0, m.SST.Count()); }); });
        Measure("whole package", [&] { doc.Write(); });
        std::remove((out + ".part").c_str());
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
