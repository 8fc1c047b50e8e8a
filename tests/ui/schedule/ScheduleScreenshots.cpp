/*
 * Takes the scheduling screenshots against the given main window. It copies the example session
 * into folder and opens "Create Batch File" through the window's action, so the dialog is pictured
 * with that session filled in. It then saves five tasks with different triggers through a
 * scheduler, runs the first and waits for its run record. After that it pictures the task list and
 * each of the wizard's four pages. save is called once per picture with the widget and its file
 * name, and each dialog is closed by reject.
 */
#include "ui/schedule/ScheduleScreenshots.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QWizard>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "automation/TaskScheduler.h"
#include "support/CrontabSupport.h"
#include "ui/MainForm.h"
#include "ui/UiTestSupport.h"
#include "ui/schedule/LogonBatchFileCreateDlg.h"
#include "ui/schedule/TaskListForm.h"
#include "ui/schedule/TaskWizard.h"

using namespace uitest;

void ShootScheduling(TMainForm& window, const std::string& folder,
                     const std::function<void(QWidget*, const QString&)>& save) {
    const std::string session = folder + "/orders.uld";
    testsupport::WriteFile(session, testsupport::ReadFile(testsupport::SourceDir() + "/examples/orders.uld"));
    // The handler is registered before the action is triggered, because the dialog is modal and
    // the handler only runs once it opens; reject closes it after the picture.
    OnModal(
        [&](QWidget* d) {
            qobject_cast<TLogonBatchFileCreateDlg*>(d)->SetSessionFile(QString::fromStdString(session));
            save(d, "create-batch-file");
            static_cast<QDialog*>(d)->reject();
        },
        "Create Batch File");
    window.Action("actCreateBatchFile")->trigger();

    // Tasks in a crontab that is not the user's, one of them run once.
    testsupport::TTestCrontab crontab;
    crontab.SetText("MAILTO=\"\"\n15 1 * * * /usr/bin/backup --all\n");
    const std::string script = folder + "/orders.sh";
    // The script only exits 0, so the run started below ends at once; mode 0755 lets the scheduler
    // execute it.
    testsupport::WriteFile(script, "#!/bin/sh\nexit 0\n");
    ::chmod(script.c_str(), 0755);
    TTaskScheduler scheduler;
    // Every task starts at the same date and 02:30; only the kind, repeat minutes, weekday bit
    // mask and day of month differ, e.g. the weekly task sets bits 1 and 5 for two days.
    auto trigger = [](TTriggerKind kind, int repeat, unsigned days, int monthDay) {
        TTaskTrigger t;
        t.Kind = kind, t.Year = 2027, t.Month = 1, t.Day = 4, t.Hour = 2, t.Minute = 30;
        t.RepeatMinutes = repeat, t.WeekDays = days, t.MonthDay = monthDay;
        return t;
    };
    const TScheduledTask tasks[] = {
        {"orders", script, "", folder, "report", "Orders for the morning meeting", trigger(TTriggerKind::Daily, 0, 0, 1)},
        {"stock levels", script, "", folder, "report", "", trigger(TTriggerKind::Daily, 15, 0, 1)},
        {"weekly sales", script, "", folder, "report", "", trigger(TTriggerKind::Weekly, 0, (1u << 1) | (1u << 5), 1)},
        {"month end", script, "", folder, "finance", "", trigger(TTriggerKind::Monthly, 0, 0, 1)},
        {"year-end archive", script, "", folder, "finance", "", trigger(TTriggerKind::OneTime, 0, 0, 1)},
    };
    for (const auto& t : tasks) scheduler.Save(t);
    scheduler.Run(tasks[0]);
    // Polls at most 100 times at 50 ms, about 5 seconds in all, until the "orders" run record
    // exists; the extra 200 ms follows whether or not it was found.
    for (int i = 0; i < 100 && !ReadRunRecord(scheduler.RecordFile("orders")).Found; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        // The list is scoped so it is destroyed before the wizard is built on the same window.
        TTaskListForm list(&window);
        list.show();
        auto* tree = list.findChild<QTreeWidget*>("lvTasks");
        // Selects the "orders" row so the picture shows a selected task.
        for (auto* item : tree->findItems("orders", Qt::MatchExactly)) tree->setCurrentItem(item);
        save(&list, "task-scheduler");
    }
    TTaskWizard wizard(scheduler, nullptr, &window);
    wizard.SetProgram(QString::fromStdString(script));
    wizard.show();
    save(&wizard, "task-wizard-1-program");
    // next() moves the wizard without a click; the repeat box on the third page is checked before
    // its picture is taken.
    wizard.next();
    save(&wizard, "task-wizard-2-trigger");
    wizard.next();
    wizard.findChild<QCheckBox*>("chkRepeat")->setChecked(true);
    save(&wizard, "task-wizard-3-start");
    wizard.next();
    save(&wizard, "task-wizard-4-finish");
    wizard.reject();
}
