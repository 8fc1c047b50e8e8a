/*
 * Builds a large order_lines table on the current source connection, then drives a single-table
 * session and a table-set session through the wizard's summary and run pages, handing each page to
 * `save` with a shot name. The shots come in order: summary, single run in progress, single run
 * finished, table-set run finished. The global session and convert factories are swapped for local
 * ones during the shots and put back at the end; the source database factory must already be set.
 */
#include "ui/run/RunScreenshots.h"

#include <QApplication>
#include <QTimer>

#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/GridDataConverter.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/run/ConvertExecuteUIPackage.h"
#include "ui/run/ConvertMiscController.h"
#include "ui/run/ConvertRowsSelectController.h"
#include "ui/run/ConvertSessionExecuteController.h"
#include "ui/run/OutputAllDlg.h"
#include "ui/run/OutputDlg.h"
#include "ui/run/SimpleSummaryDlg.h"

namespace {
// Steps of the one-table wizard; index 2 is Summary and the last, index 3, is Convert.
const std::vector<TWizardStep> kOneToOne = {
    {"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
const std::vector<TWizardStep> kManyToMany = {{"Open Source", "Open Source Set"},
                                              {"Target", "Set Target Set"},
                                              {"Map", "Map Items"},
                                              {"Summary", "Summary"},
                                              {"Convert", "Convert Data"}};

// Marks the step `current` in the page's step list, titles the window with that step's caption and
// gives every shot the same 860 by 600 size.
template <class Page>
void Frame(Page& page, const std::vector<TWizardStep>& steps, int current) {
    page.SetSteps(steps, current);
    page.setWindowTitle(QString::fromStdString(steps[current].Caption));
    page.resize(860, 600);
    page.show();
}

// A run page with its package and controller wired as the wizard wires them, framed with the last
// step (Convert) current.
template <class Page, class Package, class Controller>
struct TRun {
    Page page;
    Package package;
    Controller controller;
    TRun(TConvertSession* session, const std::vector<TWizardStep>& steps) {
        Frame(page, steps, static_cast<int>(steps.size()) - 1);
        package.Bind(&page);
        controller.SetSession(session);
        controller.SetConvertType(session->ConvertTypeOptions());
        controller.SetUIPackage(&package);
    }
    // BeginRun, Run, EndRun in that order; an exception from the controller reaches the caller and
    // EndRun is not called.
    void Run() {
        page.BeginRun();
        controller.Run();
        page.EndRun();
    }
};
}  // namespace

// Without a source database factory no table is made and `save` is never called.
void ShootRunPages(const std::string& scratch,
                   const std::function<void(QWidget*, const QString&)>& save) {
    TDBObjectFactory* source = SourceDBObjectFactory;
    if (!source) return;
    // The run in progress needs rows enough to be caught in the middle.
    {
        TUniQuery q(source->Connection());
        // "if not exists" lets a later call reuse the table; 300000 rows, with order_id cycling
        // from 1 to 40 and quantity from 1 to 9.
        q.SQL = "create table if not exists order_lines as with recursive c(n) as (select 1 union all select n + 1 "
                "from c limit 300000) select n as line_id, 1 + n % 40 as order_id, 'SKU-' || (n % 977) as sku, "
                "1 + n % 9 as quantity, round((n % 5000) / 7.0, 2) as price from c";
        q.ExecSQL();
    }
    TTablomirSessionObjectFactory sessions;
    TDBConvertObjectFactory convert;
    convert.SetConnection(source->Connection());
    // Kept so the caller's factories are put back at 568, before the local ones go out of scope.
    TConvertSessionObjectFactory* oldSessions = SessionObjectFactory;
    TDBConvertObjectFactory* oldConvert = SourceConvertObjectFactory;
    SessionObjectFactory = &sessions;
    SourceConvertObjectFactory = &convert;
    const std::string logFile = scratch + "/20261214.log";
    testsupport::WriteFile(scratch + "/lines.uld",
                           "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                           "SourceTable=order_lines\r\nDestFile=" + scratch + "/order_lines.xlsx\r\nSheetName=order_lines\r\n"
                           "LoadRowsType=All\r\nErrorsToAllow=50\r\nLogFile=" + logFile + "\r\n");
    auto session = sessions.OpenSession(scratch + "/lines.uld");
    {
        TSimpleSummaryDlg page;
        // Current step 2 is Summary in kOneToOne.
        Frame(page, kOneToOne, 2);
        TConvertRowsSelectUIPackage rowsPackage;
        TConvertMiscUIPackage miscPackage;
        TConvertRowsSelectController rows;
        TConvertMiscController misc;
        rowsPackage.Bind(&page);
        miscPackage.Bind(&page);
        rows.SetModel(session->RowsSelectOptions());
        misc.SetModel(session->MiscOptions());
        rows.SetUIPackage(&rowsPackage);
        misc.SetUIPackage(&miscPackage);
        rows.LoadAll();
        misc.LoadAll();
        page.LoadSession(session.get());
        save(&page, "wizard-summary");
    }
    {
        TRun<TOutputDlg, TConvertExecuteUIPackage, TConvertSessionExecuteController> run(session.get(), kOneToOne);
        // Caught at about 40 % of the rows, from inside the run.
        bool shot = false;
        std::function<void()> watch = [&] {
            if (shot) return;
            TConvertStatus& status = run.controller.Executor().Converter().Status();
            // The integer test means 40 percent: with Total 300000 it fires once Processed reaches
            // 120000 (1200000 >= 1200000). Total 0 means the count is not known yet.
            if (status.Total > 0 && status.Processed * 10 >= status.Total * 4) {
                shot = true;
                save(&run.page, "wizard-run-progress");
                return;
            }
            // Checks again every 10 ms; a timer only fires when the run lets the event loop run.
            QTimer::singleShot(10, qApp, watch);
        };
        // Queued before Run so the first check happens from inside the run.
        QTimer::singleShot(0, qApp, watch);
        run.Run();
        save(&run.page, "wizard-run-finished");
    }
    {
        testsupport::WriteFile(scratch + "/tables.ula",
                               "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                               "SelectedItems=customers,products,orders,sales_2023,sales_2024\r\nDestFolder=" +
                                   scratch + "/export_tables\r\nFileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 File\r\n"
                                   "LogFile=" + logFile + "\r\n");
        auto tables = sessions.OpenSession(scratch + "/tables.ula");
        TRun<TOutputAllDlg, TNItemConvertExecuteUIPackage, TNItemConvertSessionExecuteController> run(tables.get(),
                                                                                                      kManyToMany);
        // Relabels the View button for this shot only.
        run.page.findChild<QWidget*>("btnView")->setProperty("text", "View Last");
        run.Run();
        save(&run.page, "wizard-run-tables-finished");
    }
    SessionObjectFactory = oldSessions;
    SourceConvertObjectFactory = oldConvert;
}
