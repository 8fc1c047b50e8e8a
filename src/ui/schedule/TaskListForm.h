#pragma once
// "Task Scheduler": the tasks this program put into the user's crontab, with their schedule,
// next and last run and status; New Task, Run, Delete, Properties, Refresh and Close.
#include <QDialog>
#include <memory>
#include <vector>

#include "automation/TaskScheduler.h"

namespace Ui {
class TaskListForm;
}
class QMenu;

class TTaskListForm : public QDialog {
    Q_OBJECT
public:
    explicit TTaskListForm(QWidget* parent = nullptr);
    ~TTaskListForm() override;

    // The commands (public so that tests and other windows use them as a user would).
    void Refresh();
    void NewTask();
    // "New Task" with the program field filled in; the list is read again afterwards.
    void NewTaskFor(const QString& program);
    void RunSelected();
    void DeleteSelected();
    void Properties();
    // The menu a right click opens (built for the current selection).
    std::unique_ptr<QMenu> ContextMenu();

    const std::vector<TTaskInfo>& Tasks() const { return FTasks; }

private:
    // Copies: a question or dialog opened on them runs the event loop, where the refresh
    // timer may replace FTasks.
    std::vector<TTaskInfo> Selected() const;
    void UpdateButtons();
    std::unique_ptr<Ui::TaskListForm> FUi;
    TTaskScheduler FScheduler;
    std::vector<TTaskInfo> FTasks;
};

// "yyyy-MM-dd HH:mm" in local time, or "Never".
QString TaskTimeText(const std::optional<std::time_t>& time);
