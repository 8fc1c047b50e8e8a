// The SQL window on a large result: how long Run takes until the grid shows the first rows
// of a million-row SQLite query (count included), how long each further page takes as the
// grid scrolls, and what reading every row costs in time and memory.
//
//   build/bench_sql_window [rows]      (default 1000000; QT_QPA_PLATFORM=offscreen)
#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include <sqlite3.h>

#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "ui/sql/PanDBGrid.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/SqlResultModel.h"

namespace {
// Only differences between two calls are meaningful, since the steady clock has no fixed epoch.
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// For a line such as "VmRSS:  123456 kB", atol reads 123456 and stops at " kB". The function
// returns 0 when the line is missing.
long RssKb() {
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    // The process id keeps simultaneous runs from sharing a file. The file is removed at the end.
    std::string file = "/tmp/sheetmere-sqlbench-" + std::to_string(getpid()) + ".db";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    // The recursive CTE yields n from 1 to rows. Row 2, for example, is (2, 'customer 2', 2.5, 'a
    // note of some length for row 2').
    std::string make = "create table big (id integer primary key, name text, amount real, note text);"
                       "insert into big with recursive c(n) as (select 1 union all select n + 1 from c where n < " +
                       std::to_string(rows) +
                       ") select n, 'customer ' || n, n * 1.25, 'a note of some length for row ' || n from c;";
    sqlite3_exec(db, make.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Qt gets its own argument list, so the row count is not passed to it. qargc must outlive app,
    // because QApplication keeps a reference to argc.
    int qargc = 1;
    char name[] = "bench";
    char* qargv[] = {name, nullptr};
    QApplication app(qargc, qargv);
    {
        TDBObjectFactory factory("SQLite");
        factory.Connection()->ProviderName = "SQLite";
        factory.Connection()->Database = file;
        factory.Connection()->Connect();
        TSqlForm form(&factory);
        form.resize(1000, 700);
        form.show();
        app.processEvents();
        // The baseline is taken after the window is shown, so the memory figure below excludes the
        // window's own start-up.
        long before = RssKb();
        form.SetSqlText("select * from big");
        double t0 = NowMs();
        form.Run();
        app.processEvents();
        double opened = NowMs() - t0;
        std::printf("rows %ld: Run until the grid shows rows (count included): %.1f ms, %s\n", rows, opened,
                    form.StatusText().toUtf8().constData());
        TSqlResultModel* m = form.Model();
        double t1 = NowMs();
        int pages = 0;
        // The loop makes at most 50 scrolls. Moving the scroll bar to its maximum is what leads
        // the view to ask the model for its next page, and it stops early once canFetchMore is
        // false.
        for (; pages < 50 && m->canFetchMore({}); ++pages) {
            form.Grid()->verticalScrollBar()->setValue(form.Grid()->verticalScrollBar()->maximum());
            app.processEvents();
        }
        std::printf("scrolling to the end %d times: %.2f ms per page, %d rows read\n", pages,
                    (NowMs() - t1) / (pages ? pages : 1), m->rowCount());
        double t2 = NowMs();
        m->FetchAll();
        // The kB difference divided by 1024 gives whole MB, rounded down.
        std::printf("reading every row: %.0f ms, memory +%ld MB\n", NowMs() - t2, (RssKb() - before) / 1024);
    }
    std::remove(file.c_str());
    return 0;
}
