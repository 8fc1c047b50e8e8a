// Responsiveness of the run page during a large export: the window's event processing
// between rows (the gaps a user could feel), the time before the first and after the last
// row (opening the reader, saving the workbook), and how fast Stop is taken.
//
//   QT_QPA_PLATFORM=offscreen build/bench_run_page DB TABLE OUTDIR
//
// DB is a SQLite file (bench: the reference dataset's t1m.db, table T). Three runs: one to the
// end into a new file, one over that file stopped at half of the rows, one stopped while
// the existing file is still being read (before the first row). Event rounds count both
// the row loop's and those of the steps around the rows (reading and saving the workbook).
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <vector>

#include "app/Logger.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/GridDataConverter.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "ui/run/ConvertExecuteUIPackage.h"
#include "ui/run/ConvertSessionExecuteController.h"
#include "ui/run/OutputDlg.h"

namespace {
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TGaps {
    std::vector<double> Pumps;  // times of the run's event processing
    std::vector<int> Rows;      // rows converted at each
    double Start = 0, End = 0;
    void Report(const char* what, int rows) const {
        std::vector<double> gaps;
        for (size_t i = 1; i < Pumps.size(); ++i) gaps.push_back(Pumps[i] - Pumps[i - 1]);
        std::sort(gaps.begin(), gaps.end());
        auto pct = [&](double p) { return gaps.empty() ? 0.0 : gaps[std::min(gaps.size() - 1, size_t(p * gaps.size()))]; };
        std::printf("%s: %d rows in %.0f ms; %zu event rounds; gap between rounds median %.1f ms, p99 %.1f ms, "
                    "max %.1f ms; before the first round %.0f ms; after the last round %.0f ms\n",
                    what, rows, End - Start, Pumps.size(), pct(0.5), pct(0.99), gaps.empty() ? 0.0 : gaps.back(),
                    Pumps.empty() ? 0.0 : Pumps.front() - Start, Pumps.empty() ? 0.0 : End - Pumps.back());
        // Where the longest gaps were: rows converted when each began.
        std::vector<std::pair<double, int>> longest;
        for (size_t i = 1; i < Pumps.size(); ++i) longest.push_back({Pumps[i] - Pumps[i - 1], Rows[i - 1]});
        std::sort(longest.rbegin(), longest.rend());
        std::printf("  longest gaps:");
        for (size_t i = 0; i < longest.size() && i < 3; ++i) std::printf(" %.1f ms after row %d;", longest[i].first, longest[i].second);
        std::printf("\n");
    }
};
// With SHEETMERE_BENCH_TRACE set: the run's log lines and the long gaps on stderr, timed,
// to find the step a long gap lies in.
struct TTrace : TLogAppender {
    void Append(const std::string& text) override { std::fprintf(stderr, "%.0f %s\n", NowMs(), text.c_str()); }
};
// A session file that exports table to OUTDIR/bench.xlsx; its path.
std::string WriteSessionFile(const std::string& out, const std::string& table) {
    std::string file = out + "/bench.uld";
    std::ofstream(file) << "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable="
                        << table << "\r\nDestFile=" << out << "/bench.xlsx\r\nSheetName=Data\r\nRecordLimit=1048576\r\n";
    return file;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_run_page DB TABLE OUTDIR\n");
        return 2;
    }
    QApplication app(argc, argv);
    std::string db = argv[1], table = argv[2], out = argv[3];
    TDBObjectFactory source("SQLite");
    TNameValueList values;
    values.Add("database", db);
    source.GetLogon()->LogonFromParams(values);
    TDBConvertObjectFactory convert;
    convert.SetConnection(source.Connection());
    TTablomirSessionObjectFactory sessions;
    SourceDBObjectFactory = &source;
    SourceConvertObjectFactory = &convert;
    SessionObjectFactory = &sessions;
    auto session = sessions.OpenSession(WriteSessionFile(out, table));
    TOutputDlg page;
    TConvertExecuteUIPackage package;
    TConvertSessionExecuteController controller;
    package.Bind(&page);
    controller.SetSession(session.get());
    controller.SetUIPackage(&package);
    page.OnStop = [&](TWizardDlg*) { controller.Stop(); };
    page.show();

    TGaps gaps;
    auto& loop = controller.Executor().Converter();
    auto pump = loop.ProcessMessages;
    const bool trace = std::getenv("SHEETMERE_BENCH_TRACE") != nullptr;
    TTrace traceLines;
    if (trace) GlobalLog().AddAppender(&traceLines);
    loop.ProcessMessages = [&] {
        if (trace && !gaps.Pumps.empty() && NowMs() - gaps.Pumps.back() > 100)
            std::fprintf(stderr, "%.0f gap %.0f ms\n", NowMs(), NowMs() - gaps.Pumps.back());
        gaps.Pumps.push_back(NowMs());
        gaps.Rows.push_back(loop.Status().Processed);
        pump();
    };
    auto run = [&] {
        page.BeginRun();
        gaps.Start = NowMs();
        controller.Run();
        gaps.End = NowMs();
        page.EndRun();
    };
    run();
    gaps.Report("to the end", controller.Executor().TotalRows());

    // Stop at half of the rows: how long the click waits for the window, and how many rows
    // the loop converts after it.
    gaps = {};
    double due = 0, clicked = 0;
    int rowsAtClick = 0;
    std::function<void()> watch = [&] {
        TConvertStatus& status = loop.Status();
        if (status.Total <= 0 || status.Processed * 2 < status.Total) {
            QTimer::singleShot(1, &app, watch);
            return;
        }
        due = NowMs();
        QTimer::singleShot(0, &app, [&] {
            clicked = NowMs();
            rowsAtClick = loop.Status().Processed;
            page.findChild<QPushButton*>("btnStop")->click();
        });
    };
    QTimer::singleShot(0, &app, watch);
    run();
    gaps.Report("stopped", controller.Executor().TotalRows());
    std::printf("Stop: the click waited %.1f ms for the window; rows converted after it: %d\n", clicked - due,
                controller.Executor().TotalRows() - rowsAtClick);

    // Stop half a second into a run whose target is the file of the first run: the click
    // comes while that workbook is read, before the first row; the file stays as it was.
    gaps = {};
    std::string target = out + "/bench.xlsx";
    auto before = std::filesystem::file_size(target);
    auto stamp = std::filesystem::last_write_time(target);
    QTimer::singleShot(500, &app, [&] {
        clicked = NowMs();
        rowsAtClick = loop.Status().Processed;
        page.findChild<QPushButton*>("btnStop")->click();
    });
    run();
    gaps.Report("stopped before the first row", controller.Executor().TotalRows());
    std::printf("Stop before the first row: clicked at row %d; the run ended %.0f ms after the click; rows written %d; "
                "target %s\n",
                rowsAtClick, gaps.End - clicked, controller.Executor().TotalRows(),
                std::filesystem::file_size(target) == before && std::filesystem::last_write_time(target) == stamp
                    ? "unchanged"
                    : "CHANGED");
    if (trace) GlobalLog().RemoveAppender(&traceLines);
    SourceDBObjectFactory = nullptr;
    SourceConvertObjectFactory = nullptr;
    SessionObjectFactory = nullptr;
    return 0;
}
