/*
 * A dialog that lists the tasks returned by TTaskScheduler::List in a sortable tree, one row per
 * task, with the row's index into FTasks kept on its first column. Selected() maps the chosen rows
 * back to copies of those entries, and the commands work on those copies. Run, Delete, New Task
 * and Properties each end by calling Refresh. Refresh reads the list again, rebuilds every row,
 * selects the same task names again and then sets which buttons are enabled.
 */
#include "ui/schedule/TaskListForm.h"

#include <QDateTime>
#include <QHeaderView>
#include <QSysInfo>
#include <QMenu>
#include <QSet>
#include <QTimer>

#include "ui/UiUtil.h"
#include "ui/schedule/TaskWizard.h"
#include "ui_TaskListForm.h"

// An empty optional prints "Never". Otherwise the seconds since the epoch are shown in local time,
// to the minute.
QString TaskTimeText(const std::optional<std::time_t>& time) {
    if (!time) return "Never";
    return QDateTime::fromSecsSinceEpoch(*time).toString("yyyy-MM-dd HH:mm");
}

TTaskListForm::TTaskListForm(QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::TaskListForm>()) {
    FUi->setupUi(this);
    // The label's "%s" is replaced with this machine's host name.
    FUi->lblTarget->setText(FUi->lblTarget->text().replace("%s", QSysInfo::machineHostName()));
    FUi->btnNewTask->setIcon(ThemeIcon("document-new", QStyle::SP_FileIcon));
    FUi->btnRun->setIcon(ThemeIcon("media-playback-start", QStyle::SP_MediaPlay));
    FUi->btnDelete->setIcon(ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
    FUi->btnProperties->setIcon(ThemeIcon("document-properties", QStyle::SP_FileDialogDetailedView));
    FUi->btnRefresh->setIcon(ThemeIcon("view-refresh", QStyle::SP_BrowserReload));
    FUi->btnRefresh->setShortcut(QKeySequence::Refresh);
    connect(FUi->btnNewTask, &QPushButton::clicked, this, &TTaskListForm::NewTask);
    connect(FUi->btnRun, &QPushButton::clicked, this, &TTaskListForm::RunSelected);
    connect(FUi->btnDelete, &QPushButton::clicked, this, &TTaskListForm::DeleteSelected);
    connect(FUi->btnProperties, &QPushButton::clicked, this, &TTaskListForm::Properties);
    connect(FUi->btnRefresh, &QPushButton::clicked, this, &TTaskListForm::Refresh);
    connect(FUi->btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->lvTasks, &QTreeWidget::itemSelectionChanged, this, &TTaskListForm::UpdateButtons);
    // A double click goes through Properties, which does nothing unless exactly one row is
    // selected.
    connect(FUi->lvTasks, &QTreeWidget::itemDoubleClicked, this, [this] { Properties(); });
    connect(FUi->lvTasks, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The menu belongs to the unique_ptr. exec blocks until it closes, and the menu is deleted
        // when the lambda returns.
        auto menu = ContextMenu();
        menu->exec(FUi->lvTasks->viewport()->mapToGlobal(pos));
    });
    FUi->lvTasks->sortByColumn(0, Qt::AscendingOrder);
    FUi->lvTasks->header()->setStretchLastSection(false);
    resize(900, 360);
    Refresh();
}

TTaskListForm::~TTaskListForm() = default;

void TTaskListForm::Refresh() {
    // The selection outlives the refresh: it is kept by task name.
    QSet<QString> selected;
    // The names are read before the rows are cleared, because clearing the tree drops the
    // selection.
    for (const TTaskInfo& t : Selected()) selected.insert(Q(t.Task.Name));
    // FTasks is emptied before List, so a failing List shows its error and leaves an empty list
    // rather than stale rows.
    FTasks.clear();
    FUi->lvTasks->clear();
    try {
        FTasks = FScheduler.List();
    } catch (const std::exception& e) {
        ShowError(this, Q(e.what()));
    }
    // Sorting is off while rows go in, so rows are not re-sorted after each insert. Turning it
    // back on sorts once by the current sort column, which starts as column 0 ascending.
    FUi->lvTasks->setSortingEnabled(false);
    for (size_t i = 0; i < FTasks.size(); ++i) {
        const TTaskInfo& t = FTasks[i];
        std::optional<std::time_t> last;
        // The last run time is shown only when a last run was found, and "Never" otherwise.
        if (t.LastRun.Found) last = t.LastRun.Start;
        auto* item = new QTreeWidgetItem(FUi->lvTasks, {Q(t.Task.Name), Q(t.Schedule), TaskTimeText(t.NextRun),
                                                        TaskTimeText(last), Q(RunStatusText(t.LastRun)), Q(t.Task.Creator)});
        // The row's index into FTasks lives in UserRole because sorting changes the order of rows
        // in the view but not in FTasks.
        item->setData(0, Qt::UserRole, static_cast<int>(i));
        if (!t.Task.Comment.empty()) item->setToolTip(0, Q(t.Task.Comment));
        item->setToolTip(1, Q(t.Schedule));
        if (selected.contains(Q(t.Task.Name))) item->setSelected(true);
    }
    FUi->lvTasks->setSortingEnabled(true);
    // Room beside the longest text of each column, so that none reads as cut off.
    for (int c = 0; c < FUi->lvTasks->columnCount(); ++c) {
        FUi->lvTasks->resizeColumnToContents(c);
        // Each column gets 16 pixels beyond its widest text.
        FUi->lvTasks->setColumnWidth(c, FUi->lvTasks->columnWidth(c) + 16);
    }
    UpdateButtons();
}

std::vector<TTaskInfo> TTaskListForm::Selected() const {
    std::vector<TTaskInfo> r;
    for (QTreeWidgetItem* item : FUi->lvTasks->selectedItems()) {
        int i = item->data(0, Qt::UserRole).toInt();
        // Indexes outside FTasks are dropped, so a row without a valid index adds nothing.
        if (i >= 0 && i < static_cast<int>(FTasks.size())) r.push_back(FTasks[i]);
    }
    return r;
}

void TTaskListForm::UpdateButtons() {
    size_t n = Selected().size();
    // Properties needs exactly one task; Run and Delete need at least one.
    FUi->btnProperties->setEnabled(n == 1);
    FUi->btnRun->setEnabled(n >= 1);
    FUi->btnDelete->setEnabled(n >= 1);
}

std::unique_ptr<QMenu> TTaskListForm::ContextMenu() {
    auto menu = std::make_unique<QMenu>(this);
    if (!Selected().empty()) {
        menu->addAction(FUi->btnRun->icon(), "Run", this, &TTaskListForm::RunSelected);
        menu->addAction(FUi->btnDelete->icon(), "Delete", this, &TTaskListForm::DeleteSelected);
        menu->addAction(FUi->btnProperties->icon(), "Properties", this, &TTaskListForm::Properties)
            ->setEnabled(Selected().size() == 1);
    } else {
        // With nothing selected, the menu offers only New Task and Refresh.
        menu->addAction(FUi->btnNewTask->icon(), "New Task", this, &TTaskListForm::NewTask);
        menu->addAction(FUi->btnRefresh->icon(), "Refresh", this, &TTaskListForm::Refresh);
    }
    return menu;
}

void TTaskListForm::NewTask() { NewTaskFor(""); }

void TTaskListForm::NewTaskFor(const QString& program) {
    // A null task tells the wizard to create a new one.
    TTaskWizard wizard(FScheduler, nullptr, this);
    if (!program.isEmpty()) wizard.SetProgram(program);
    wizard.exec();
    // The list is read again whether the wizard was accepted or cancelled.
    Refresh();
}

void TTaskListForm::RunSelected() {
    // Each task is started on its own. A failure shows its message, and the loop goes on with the
    // next task.
    for (const TTaskInfo& t : Selected()) {
        try {
            FScheduler.Run(t.Task);
        } catch (const std::exception& e) {
            ShowError(this, Q(e.what()));
        }
    }
    Refresh();
    // The run has written its start by then: the list says "Running" (or how it ended).
    QTimer::singleShot(1000, this, &TTaskListForm::Refresh);
}

void TTaskListForm::DeleteSelected() {
    auto selected = Selected();
    if (selected.empty()) return;
    if (ShowMessage(this, QMessageBox::Question, "Are you sure you want to delete the selected task(s)?",
                    QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    std::vector<std::string> names;
    // Only the names are needed, because tasks are deleted by name.
    for (const TTaskInfo& t : selected) names.push_back(t.Task.Name);
    for (const auto& name : names) {
        try {
            FScheduler.Delete(name);
        } catch (const std::exception&) {
            // A task that cannot be deleted is skipped; the list shows what is left.
        }
    }
    Refresh();
}

void TTaskListForm::Properties() {
    auto selected = Selected();
    if (selected.size() != 1) return;
    // The wizard gets a pointer to this local copy, so the task stays valid even if a refresh
    // replaces FTasks while the wizard is open.
    TScheduledTask task = selected[0].Task;
    TTaskWizard wizard(FScheduler, &task, this);
    wizard.exec();
    Refresh();
}
