/*
 * A four-page QWizard that creates a scheduled task or edits one. In edit mode Load fills the
 * pages from the existing task; a new task gets a start time, a creator and a default week day and
 * month day. Task() builds a TScheduledTask from the widgets whenever one is needed: for the
 * summary on the last page, for page checks and for accept. accept passes that task with the old
 * name to TTaskScheduler::Save. A side label lists the steps with the current one in bold.
 */
#include "ui/schedule/TaskWizard.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

#include "automation/TaskScheduler.h"
#include "ui/UiUtil.h"
#include "ui/schedule/TaskListForm.h"
#include "ui_TaskWizard.h"

namespace {
// Week-day check boxes in the order of the trigger's bits (Sunday first).
std::vector<QCheckBox*> WeekBoxes(Ui::TaskWizard& ui) {
    // Box i stands for bit 1 << i, so index 0 is Sunday; Load and Task both rely on this order.
    return {ui.chkSun, ui.chkMon, ui.chkTue, ui.chkWed, ui.chkThu, ui.chkFri, ui.chkSat};
}
}  // namespace

TTaskWizard::TTaskWizard(TTaskScheduler& scheduler, const TScheduledTask* existing, QWidget* parent)
    : QWizard(parent), FUi(std::make_unique<Ui::TaskWizard>()), FScheduler(scheduler) {
    FUi->setupUi(this);
    NameFieldsByLabels(this);
    for (QWizardPage* page : {FUi->pgProgram, FUi->pgTrigger, FUi->pgStart, FUi->pgFinish}) NameFieldsByLabels(page);
    connect(FUi->btnProgram, &QToolButton::clicked, this, [this] {
        // The file dialog starts in the last "session" folder when the program field is empty, and
        // otherwise at the current program path.
        QString file = QFileDialog::getOpenFileName(this, "Program", FUi->edtProgram->text().isEmpty() ? LastFolder("session") : FUi->edtProgram->text(),
                                                    "Scripts (*.sh);;All files (*)");
        if (!file.isEmpty()) SetProgram(file);
    });
    connect(FUi->btnWorkingFolder, &QToolButton::clicked, this, [this] {
        QString folder = QFileDialog::getExistingDirectory(this, "Working folder", FUi->edtWorkingFolder->text());
        if (!folder.isEmpty()) FUi->edtWorkingFolder->setText(folder);
    });
    connect(FUi->cbbRepeatUnit, &QComboBox::currentIndexChanged, this,
            [this](int unit) { FUi->spnRepeat->setMaximum(unit == 1 ? 12 : 30); });
    connect(FUi->chkRepeat, &QCheckBox::toggled, this, [this](bool on) {
        FUi->spnRepeat->setEnabled(on);
        FUi->cbbRepeatUnit->setEnabled(on);
    });
    // The starting cap of 30 is the one for every unit except index 1.
    FUi->spnRepeat->setMaximum(30);
    FUi->spnRepeat->setEnabled(false);
    FUi->cbbRepeatUnit->setEnabled(false);
    if (existing) {
        // FOldName stays empty for a new task. For an existing task it holds the name that Save
        // stores under.
        FOldName = existing->Name;
        setWindowTitle("Scheduled task wizard - " + Q(existing->Name));
        Load(*existing);
    } else {
        // A new task starts at the next full hour, as its creator.
        QDateTime start = QDateTime::currentDateTime().addSecs(3600);
        // For example, 14:25 plus one hour is 15:25, and the minutes and seconds are then dropped,
        // giving 15:00.
        start.setTime(QTime(start.time().hour(), 0));
        FUi->dtStart->setDateTime(start);
        FUi->edtCreator->setText(Q(TTaskScheduler::CurrentUser()));
        FUi->spnMonthDay->setValue(start.date().day());
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), and % 7 turns Sunday into 0 so it matches
        // the Sunday-first boxes; Wednesday (3) checks chkWed.
        WeekBoxes(*FUi)[start.date().dayOfWeek() % 7]->setChecked(true);
    }
    // The frame every wizard of the program has: the steps on the left, the current one bold.
    FSteps = new QLabel(this);
    FSteps->setObjectName("lblSteps");
    FSteps->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    FSteps->setMinimumWidth(150);
    FSteps->setMargin(8);
    FSteps->setFrameShape(QFrame::StyledPanel);
    setSideWidget(FSteps);
    connect(this, &QWizard::currentIdChanged, this, &TTaskWizard::ShowSteps);
    // ShowSteps uses the page id as the index of the step name, so the enum order must follow the
    // steps' order.
    ShowSteps(pgProgram);
    resize(720, 420);
}

void TTaskWizard::ShowSteps(int current) {
    const char* steps[] = {"Program", "Trigger", "Start time and date", "Finish"};
    QString text;
    // An id outside 0 to 3, such as -1 when there is no current page, leaves every step unbolded.
    for (int i = 0; i < 4; ++i) {
        QString step = QString(steps[i]).toHtmlEscaped();
        text += (i == current ? "<p><b>" + step + "</b></p>" : "<p>" + step + "</p>");
    }
    FSteps->setText(text);
}

TTaskWizard::~TTaskWizard() = default;

void TTaskWizard::SetProgram(const QString& program) {
    FUi->edtProgram->setText(program);
    if (FUi->edtName->text().isEmpty()) FUi->edtName->setText(QFileInfo(program).completeBaseName());
    if (FUi->edtWorkingFolder->text().isEmpty()) FUi->edtWorkingFolder->setText(QFileInfo(program).absolutePath());
}

void TTaskWizard::Load(const TScheduledTask& t) {
    FUi->edtName->setText(Q(t.Name));
    FUi->edtProgram->setText(Q(t.Program));
    FUi->edtParameters->setText(Q(t.Parameters));
    FUi->edtWorkingFolder->setText(Q(t.WorkingFolder));
    FUi->edtCreator->setText(Q(t.Creator));
    FUi->edtComment->setText(Q(t.Comment));
    const TTaskTrigger& g = t.Trigger;
    QRadioButton* kinds[] = {FUi->rbOneTime, FUi->rbDaily, FUi->rbWeekly, FUi->rbMonthly};
    // The array is indexed by the kind's integer value, so its order must match the enum: OneTime,
    // Daily, Weekly, Monthly.
    kinds[static_cast<int>(g.Kind)]->setChecked(true);
    FUi->dtStart->setDateTime(QDateTime(QDate(g.Year, g.Month, g.Day), QTime(g.Hour, g.Minute)));
    FUi->chkRepeat->setChecked(g.RepeatMinutes > 0);
    bool hours = g.RepeatMinutes > 0 && g.RepeatMinutes % 60 == 0;
    // The unit is set before the value, so the spin box already has that unit's maximum. For
    // example, 120 minutes shows as 2 hours, and 20 shows as 20 minutes.
    FUi->cbbRepeatUnit->setCurrentIndex(hours ? 1 : 0);
    if (g.RepeatMinutes > 0) FUi->spnRepeat->setValue(hours ? g.RepeatMinutes / 60 : g.RepeatMinutes);
    auto boxes = WeekBoxes(*FUi);
    // Bit i checks box i. For example, WeekDays 34 (bits 1 and 5) checks Monday and Friday.
    for (int i = 0; i < 7; ++i) boxes[i]->setChecked(g.WeekDays & (1u << i));
    FUi->spnMonthDay->setValue(g.MonthDay);
}

TScheduledTask TTaskWizard::Task() const {
    TScheduledTask t;
    // Every text field is trimmed before it is stored.
    t.Name = S(FUi->edtName->text().trimmed());
    t.Program = S(FUi->edtProgram->text().trimmed());
    t.Parameters = S(FUi->edtParameters->text().trimmed());
    t.WorkingFolder = S(FUi->edtWorkingFolder->text().trimmed());
    t.Creator = S(FUi->edtCreator->text().trimmed());
    t.Comment = S(FUi->edtComment->text().trimmed());
    TTaskTrigger& g = t.Trigger;
    // Daily is chosen when none of the other three buttons is checked.
    g.Kind = FUi->rbOneTime->isChecked() ? TTriggerKind::OneTime
             : FUi->rbWeekly->isChecked() ? TTriggerKind::Weekly
             : FUi->rbMonthly->isChecked() ? TTriggerKind::Monthly
                                           : TTriggerKind::Daily;
    QDateTime start = FUi->dtStart->dateTime();
    g.Year = start.date().year(), g.Month = start.date().month(), g.Day = start.date().day();
    g.Hour = start.time().hour(), g.Minute = start.time().minute();
    // A repeat is set only for a daily trigger with repeat checked. For example, 3 in hours gives
    // 180 minutes; otherwise RepeatMinutes is left as the trigger was built.
    if (g.Kind == TTriggerKind::Daily && FUi->chkRepeat->isChecked())
        g.RepeatMinutes = FUi->spnRepeat->value() * (FUi->cbbRepeatUnit->currentIndex() == 1 ? 60 : 1);
    if (g.Kind == TTriggerKind::Weekly) {
        auto boxes = WeekBoxes(*FUi);
        // Week days are stored only for a weekly trigger.
        for (int i = 0; i < 7; ++i)
            if (boxes[i]->isChecked()) g.WeekDays |= 1u << i;
    }
    if (g.Kind == TTriggerKind::Monthly) g.MonthDay = FUi->spnMonthDay->value();
    return t;
}

void TTaskWizard::ShowTriggerDetails() {
    // Only the group for the chosen kind is shown, and a one-time trigger shows none.
    FUi->gbRepeat->setVisible(FUi->rbDaily->isChecked());
    FUi->gbWeekDays->setVisible(FUi->rbWeekly->isChecked());
    FUi->gbMonthDay->setVisible(FUi->rbMonthly->isChecked());
}

void TTaskWizard::initializePage(int id) {
    QWizard::initializePage(id);
    // The details are updated on entering the start page, so they follow the kind chosen on the
    // trigger page before it.
    if (id == pgStart) ShowTriggerDetails();
    if (id == pgFinish) {
        // The summary comes from the widgets as they are now, with the next run worked out from
        // the current time.
        TScheduledTask t = Task();
        QString text = "Name: " + Q(t.Name) + "\nProgram: " + Q(t.Program);
        if (!t.Parameters.empty()) text += "\nParameters: " + Q(t.Parameters);
        if (!t.WorkingFolder.empty()) text += "\nWorking folder: " + Q(t.WorkingFolder);
        text += "\n\nSchedule: " + Q(ScheduleText(t.Trigger)) +
                "\nNext run: " + TaskTimeText(NextRunTime(t.Trigger, std::time(nullptr))) +
                "\n\nThe task runs as " + Q(TTaskScheduler::CurrentUser()) +
                " from your crontab; no password is asked for or stored.";
        FUi->lblSummary->setText(text);
    }
}

bool TTaskWizard::validateCurrentPage() {
    std::string message;
    TScheduledTask t = Task();
    if (currentId() == pgProgram) {
        // Only what this page asks for; the trigger is checked on its own pages.
        t.Trigger = TTaskTrigger{TTriggerKind::OneTime, 2000, 1, 1, 0, 0};
        message = ValidateTask(t);
    } else if (currentId() == pgStart) {
        // On the start page the whole task is checked, trigger included.
        message = ValidateTask(t);
    }
    if (!message.empty()) {
        ShowError(this, Q(message));
        return false;
    }
    // The trigger page and finish page get only the base class check.
    return QWizard::validateCurrentPage();
}

void TTaskWizard::accept() {
    try {
        // Save receives the old name, which is empty for a new task.
        FScheduler.Save(Task(), FOldName);
    } catch (const std::exception& e) {
        // Nothing was stored: the crontab is only written whole, after every check.
        ShowError(this, Q(e.what()));
        // Returning before QWizard::accept keeps the wizard open for changes.
        return;
    }
    QWizard::accept();
}
