// The script dialog and the scheduled tasks as a user drives them: the script written for a
// saved session runs and exports; tasks made with the wizard are listed, run, changed and
// deleted in a real crontab (a throw-away user's), the crontab's other lines untouched.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <QWizard>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "automation/BatchOptions.h"
#include "automation/LogonBatchOptions.h"
#include "automation/TaskScheduler.h"
#include "app/Settings.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/postgres/PostgresDBLogonOption.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "session/GlobalFactories.h"
#include "support/CrontabSupport.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/UiTestSupport.h"
#include "ui/schedule/LogonBatchFileCreateDlg.h"
#include "ui/schedule/TaskListForm.h"
#include "ui/schedule/TaskWizard.h"

using namespace uitest;
using testsupport::ReadFile;
using testsupport::ShellQuote;

// Catches what would be opened with the desktop's application instead of starting one.
class TUrlCatcher : public QObject {
    Q_OBJECT
public:
    TUrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~TUrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }
    QStringList Opened;
public slots:
    void Open(const QUrl& url) { Opened << url.toLocalFile(); }
};

namespace {
template <class T>
T* Child(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

const char* kSession =
    "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=orders\r\n"
    "DestFile=orders out.xlsx\r\nSheetName=orders\r\nSaveType=Replace\r\nLoadRowsType=All\r\nErrorsToAllow=50\r\n";

// The next wizard page (Finish on the last), as a click on the wizard's button.
void Next(QWizard* w) {
    QTest::mouseClick(w->button(w->currentId() == TTaskWizard::pgFinish ? QWizard::FinishButton : QWizard::NextButton),
                      Qt::LeftButton);
}

// Fills the wizard for a task: name, trigger, start, details; then Finish.
void FillWizard(QWidget* d, const QString& name, const char* trigger, const QDateTime& start,
                const std::function<void(QWidget*)>& details = {}) {
    auto* w = qobject_cast<QWizard*>(d);
    ASSERT_NE(w, nullptr);
    if (!name.isEmpty()) Child<QLineEdit>(d, "edtName")->setText(name);
    Next(w);
    Child<QRadioButton>(d, trigger)->setChecked(true);
    Next(w);
    Child<QDateTimeEdit>(d, "dtStart")->setDateTime(start);
    if (details) details(d);
    Next(w);
    ASSERT_EQ(w->currentId(), TTaskWizard::pgFinish) << Messages().Last().toStdString();
    Next(w);
}

QStringList Row(QTreeWidget* tree, const QString& name) {
    auto items = tree->findItems(name, Qt::MatchExactly);
    QStringList r;
    if (items.isEmpty()) return r;
    for (int c = 0; c < tree->columnCount(); ++c) r << items[0]->text(c);
    return r;
}

void Select(QTreeWidget* tree, const QStringList& names) {
    tree->clearSelection();
    for (const auto& n : names)
        for (auto* item : tree->findItems(n, Qt::MatchExactly)) item->setSelected(true);
}
}  // namespace

// "Create Batch File" from the main window: the checks, the session's "SourceDB" section,
// the script that runs the export, "File ... Created." and the script opened for reading.
TEST(BatchFileDialog, WritesAScriptThatRunsAndExports) {
    Messages().Clear();
    testsupport::TempDir dir;
    std::string db = dir.File("shop.db");
    testsupport::MakeSqliteFile(db, "create table orders (id integer, total real);"
                                    "insert into orders values (1, 12.5), (2, 99);");
    std::string session = dir.File("my orders.uld");
    testsupport::WriteFile(session, kSession);
    ShowStartPage = false;
    TTestApp app;
    app.ChangeSourceDBType("Oracle");
    TMainForm window(app);
    OnModal([&](QWidget* d) {
        auto* types = Child<QComboBox>(d, "cbbDBType");
        emit types->activated(types->findText("SQLite"));
        Child<QLineEdit>(d, "edtDatabaseFile")->setText(QString::fromStdString(db));
        Child<QPushButton>(d, "btnConnect")->click();
    });
    window.show();
    ProcessEvents();
    ASSERT_TRUE(window.Connected());

    TUrlCatcher catcher;
    bool checked = false;
    OnModal(
        [&](QWidget* d) {
            auto* dialog = qobject_cast<TLogonBatchFileCreateDlg*>(d);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(Child<QLabel>(d, "lblSourceType")->text(), "SQLite (Source DB)");
            EXPECT_EQ(Child<QLabel>(d, "lblSourceParams")->text().toStdString(),
                      MaskPassword(SourceDBObjectFactory->GetLogon()->GetOption()->GetParamsText()));
            EXPECT_TRUE(Child<QLineEdit>(d, "edtSessionFile")->text().isEmpty());
            dialog->Options().ProgramPath = testsupport::ExePath();
            dialog->SetSessionFile(QString::fromStdString(session));
            EXPECT_EQ(Child<QLineEdit>(d, "edtLogFile")->text().toStdString(), dir.File("my orders.log"));
            EXPECT_EQ(Child<QLineEdit>(d, "edtBatchFile")->text().toStdString(), dir.File("my orders.sh"));
            // An empty log field: the message, nothing written, the dialog stays.
            Child<QLineEdit>(d, "edtLogFile")->clear();
            QTest::mouseClick(Child<QPushButton>(d, "btnOK"), Qt::LeftButton);
            EXPECT_EQ(Messages().Last(), "Please enter log file name.");
            EXPECT_TRUE(d->isVisible());
            EXPECT_FALSE(FileExists(dir.File("my orders.sh")));
            Child<QLineEdit>(d, "edtLogFile")->setText(QString::fromStdString(dir.File("my orders.log")));
            QTest::mouseClick(Child<QPushButton>(d, "btnOK"), Qt::LeftButton);
            EXPECT_EQ(Messages().Last().toStdString(), "File " + dir.File("my orders.sh") + " Created.");
            EXPECT_TRUE(dialog->Result());
            checked = true;
        },
        "Create Batch File");
    window.Action("actCreateBatchFile")->trigger();
    ASSERT_TRUE(checked);
    EXPECT_EQ(catcher.Opened, QStringList{QString::fromStdString(dir.File("my orders.sh"))});
    TIniFile ini(session);
    EXPECT_TRUE(ini.SectionExists("SourceDB"));

    // The script runs the export by itself, the logon coming from the session file.
    std::string out;
    EXPECT_EQ(testsupport::Run("cd / && " + ShellQuote(dir.File("my orders.sh")) + " 2>&1", &out), 0) << out;
    ASSERT_TRUE(FileExists(dir.File("orders out.xlsx"))) << ReadFile(dir.File("my orders.log"));
    EXPECT_EQ(testsupport::RunPython("import sys, openpyxl\n"
                                     "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                     "print(ws.max_row, ws['B3'].value)\n",
                                     {dir.File("orders out.xlsx")}, &out),
              0);
    EXPECT_EQ(out, "3 99\n");
}

// "Create && Schedule Task": the script goes into the new-task wizard as its program and
// the task list shows the new task; the password of the connection never shows.
TEST(BatchFileDialog, CreateAndScheduleHandsTheScriptToTheTaskWizard) {
    Messages().Clear();
    testsupport::TTestCrontab crontab;
    testsupport::TempDir dir;
    std::string session = dir.File("nightly.uld");
    testsupport::WriteFile(session, kSession);
    TTestApp app;
    app.ChangeSourceDBType("PostgreSQL");
    auto* option = dynamic_cast<TPostgresDBLogonOption*>(SourceDBObjectFactory->GetLogon()->GetOption());
    ASSERT_NE(option, nullptr);
    option->Server = "127.0.0.1";
    option->Database = "shop";
    option->Username = "report";
    option->Password = "se\"cr$et";
    QStringList listed;
    QString params, program;
    OnModal(
        [&](QWidget* d) {
            params = Child<QLabel>(d, "lblSourceParams")->text();
            OnModal(
                [&](QWidget* wizard) {
                    program = Child<QLineEdit>(wizard, "edtProgram")->text();
                    OnModal(
                        [&](QWidget* list) {
                            listed = Row(Child<QTreeWidget>(list, "lvTasks"), "nightly");
                            static_cast<QDialog*>(list)->accept();
                        },
                        "Task Scheduler");
                    FillWizard(wizard, "", "rbDaily", QDateTime(QDate(2031, 1, 2), QTime(2, 30)), [](QWidget* w) {
                        Child<QCheckBox>(w, "chkRepeat")->setChecked(true);
                        Child<QComboBox>(w, "cbbRepeatUnit")->setCurrentIndex(1);
                        Child<QSpinBox>(w, "spnRepeat")->setValue(6);
                    });
                },
                "Scheduled task wizard");
            QTest::mouseClick(Child<QPushButton>(d, "btnSchedule"), Qt::LeftButton);
        },
        "Create Batch File");
    EXPECT_TRUE(ShowBatchDialogFor(nullptr, QString::fromStdString(session)));
    EXPECT_FALSE(params.contains("cr")) << params.toStdString();
    EXPECT_TRUE(params.contains("postgres_password=\"******\"")) << params.toStdString();
    EXPECT_EQ(program.toStdString(), dir.File("nightly.sh"));
    ASSERT_EQ(listed.size(), 6);
    EXPECT_EQ(listed[1], "At 02:30 every day, starting 2031-01-02 every 6 hours");
    EXPECT_EQ(listed[2], "2031-01-02 02:30");
    EXPECT_EQ(listed[3], "Never");
    EXPECT_EQ(listed[4], "Ready");
    EXPECT_EQ(listed[5].toStdString(), TTaskScheduler::CurrentUser());
    EXPECT_NE(crontab.Text().find("30 2,8,14,20 * * * "), std::string::npos) << crontab.Text();
}

namespace {

// One task of each trigger, made with the wizard for script; each shows its schedule and next run.
void MakeTaskOfEachTrigger(TTaskListForm& list, QTreeWidget* tree, const std::string& script) {
    QDateTime start(QDate(2031, 3, 3), QTime(6, 15));
    struct {
        const char* Name;
        const char* Trigger;
        std::function<void(QWidget*)> Details;
        const char* Schedule;
        const char* Next;
    } cases[] = {
        {"Once", "rbOneTime", {}, "At 06:15 on 2031-03-03", "2031-03-03 06:15"},
        {"Daily", "rbDaily",
         [](QWidget* w) {
             Child<QCheckBox>(w, "chkRepeat")->setChecked(true);
             Child<QSpinBox>(w, "spnRepeat")->setValue(20);
         },
         "At 06:15 every day, starting 2031-03-03 every 20 minutes", "2031-03-03 06:15"},
        {"Weekly", "rbWeekly",
         [](QWidget* w) {
             for (const char* day : {"chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat", "chkSun"})
                 Child<QCheckBox>(w, day)->setChecked(false);
             Child<QCheckBox>(w, "chkFri")->setChecked(true);
         },
         "At 06:15 every Fri of every week, starting 2031-03-03", "2031-03-07 06:15"},
        {"Monthly", "rbMonthly", [](QWidget* w) { Child<QSpinBox>(w, "spnMonthDay")->setValue(1); },
         "At 06:15 on day 1 of every month, starting 2031-03-03", "2031-04-01 06:15"},
    };
    for (const auto& c : cases) {
        OnModal([&](QWidget* d) { FillWizard(d, c.Name, c.Trigger, start, c.Details); }, "Scheduled task wizard");
        list.NewTaskFor(QString::fromStdString(script));
        QStringList row = Row(tree, c.Name);
        ASSERT_EQ(row.size(), 6) << c.Name << " " << Messages().Last().toStdString();
        EXPECT_EQ(row[1], c.Schedule);
        EXPECT_EQ(row[2], c.Next);
        EXPECT_EQ(row[3], "Never");
    }
}

// The wizard refuses a weekly task without days, with its message, and stays.
void RefuseWeeklyWithoutDays(TTaskListForm& list, QTreeWidget* tree, const std::string& script) {
    OnModal([&](QWidget* d) {
        auto* w = qobject_cast<QWizard*>(d);
        Child<QLineEdit>(d, "edtName")->setText("No days");
        Next(w);
        Child<QRadioButton>(d, "rbWeekly")->setChecked(true);
        Next(w);
        for (const char* day : {"chkMon", "chkTue", "chkWed", "chkThu", "chkFri", "chkSat", "chkSun"})
            Child<QCheckBox>(d, day)->setChecked(false);
        Next(w);
        EXPECT_EQ(Messages().Last(), "Please choose at least one day of the week.");
        EXPECT_EQ(w->currentId(), TTaskWizard::pgStart);
        w->reject();
    });
    list.NewTaskFor(QString::fromStdString(script));
    EXPECT_EQ(tree->topLevelItemCount(), 4);

}

// Enabling rules and the context menu.
void CheckEnablingRules(TTaskListForm& list, QTreeWidget* tree) {
    auto enabled = [&](const char* name) { return Child<QPushButton>(&list, name)->isEnabled(); };
    auto menuTexts = [&] {
        QStringList texts;
        auto menu = list.ContextMenu();
        for (QAction* a : menu->actions()) texts << a->text();
        return texts;
    };
    Select(tree, {});
    EXPECT_FALSE(enabled("btnRun"));
    EXPECT_FALSE(enabled("btnDelete"));
    EXPECT_FALSE(enabled("btnProperties"));
    EXPECT_EQ(menuTexts(), QStringList({"New Task", "Refresh"}));
    Select(tree, {"Once", "Weekly"});
    EXPECT_TRUE(enabled("btnRun"));
    EXPECT_TRUE(enabled("btnDelete"));
    EXPECT_FALSE(enabled("btnProperties"));
    EXPECT_EQ(menuTexts(), QStringList({"Run", "Delete", "Properties"}));
    Select(tree, {"Daily"});
    EXPECT_TRUE(enabled("btnProperties"));

}

// Properties: the wizard opens with the task and stores the change under its name.
void ChangeWithProperties(TTaskListForm& list, QTreeWidget* tree) {
    Select(tree, {"Daily"});
    OnModal(
        [&](QWidget* d) {
            auto* w = qobject_cast<QWizard*>(d);
            EXPECT_EQ(Child<QLineEdit>(d, "edtName")->text(), "Daily");
            EXPECT_TRUE(Child<QRadioButton>(d, "rbDaily")->isChecked());
            Next(w);
            Next(w);
            EXPECT_TRUE(Child<QCheckBox>(d, "chkRepeat")->isChecked());
            EXPECT_EQ(Child<QSpinBox>(d, "spnRepeat")->value(), 20);
            Child<QCheckBox>(d, "chkRepeat")->setChecked(false);
            Next(w);
            Next(w);
        },
        "Scheduled task wizard - Daily");
    QTest::mouseClick(Child<QPushButton>(&list, "btnProperties"), Qt::LeftButton);
    EXPECT_EQ(Row(tree, "Daily").value(1), "At 06:15 every day, starting 2031-03-03");
    EXPECT_EQ(tree->topLevelItemCount(), 4);

}
}  // namespace

// The task list: each trigger made with the wizard, the enabling rules and the context menu,
// Run now with its last run and status, Properties, Delete with its question; the other
// lines of the crontab stay as they were.
TEST(TaskListForm, TasksMadeRunChangedAndDeleted) {
    Messages().Clear();
    testsupport::TTestCrontab crontab;
    testsupport::TempDir dir;
    const std::string foreign = "MAILTO=\"\"\n# backups\n15 1 * * * /usr/bin/backup --all\n";
    crontab.SetText(foreign);
    std::string script = dir.File("export.sh");
    testsupport::WriteFile(script, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
    chmod(script.c_str(), 0755);

    TTaskListForm list;
    auto* tree = Child<QTreeWidget>(&list, "lvTasks");
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_TRUE(Child<QLabel>(&list, "lblTarget")->text().startsWith(" Scheduled tasks on "));
    ASSERT_NO_FATAL_FAILURE(MakeTaskOfEachTrigger(list, tree, script));
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(crontab.Text().substr(0, foreign.size()), foreign);

    RefuseWeeklyWithoutDays(list, tree, script);
    CheckEnablingRules(list, tree);

    // Run now, in the background: the last run and status come from the run record.
    QTest::mouseClick(Child<QPushButton>(&list, "btnRun"), Qt::LeftButton);
    QStringList row;
    for (int i = 0; i < 100; ++i) {
        list.Refresh();
        row = Row(tree, "Daily");
        if (row.value(4) == "Completed") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(row.value(4), "Completed");
    EXPECT_NE(row.value(3), "Never");
    EXPECT_EQ(ReadFile(dir.File("ran.txt")), "ran\n");

    ChangeWithProperties(list, tree);

    // Delete asks first: No keeps the tasks, Yes deletes the selected ones.
    Select(tree, {"Once", "Daily"});
    Messages().Answers.push_back(QMessageBox::No);
    QTest::mouseClick(Child<QPushButton>(&list, "btnDelete"), Qt::LeftButton);
    EXPECT_EQ(Messages().Last(), "Are you sure you want to delete the selected task(s)?");
    EXPECT_EQ(tree->topLevelItemCount(), 4);
    Select(tree, {"Once", "Daily"});
    QTest::mouseClick(Child<QPushButton>(&list, "btnDelete"), Qt::LeftButton);
    EXPECT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_TRUE(Row(tree, "Once").isEmpty());
    // The list is read again while the question is open (the refresh after Run): the
    // selected tasks are still the ones deleted.
    Select(tree, {"Weekly", "Monthly"});
    Messages().WhileOpen = [&] {
        list.Refresh();
        list.Refresh();
    };
    QTest::mouseClick(Child<QPushButton>(&list, "btnDelete"), Qt::LeftButton);
    EXPECT_EQ(Messages().WhileOpen, nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(crontab.Text(), foreign);
}

#include "Schedule_test.moc"
