#pragma once
// "Scheduled task wizard": the program with its parameters, working folder, creator and
// comments; the trigger; its start time and date with the trigger's details; a last page
// that says what will be stored. The task runs as the current user from the user's own
// crontab: there is no account page and no password is ever asked for or stored.
#include <QWizard>
#include <memory>

#include "automation/ScheduledTask.h"

namespace Ui {
class TaskWizard;
}
class QLabel;
class TTaskScheduler;

class TTaskWizard : public QWizard {
    Q_OBJECT
public:
    enum { pgProgram, pgTrigger, pgStart, pgFinish };
    // A new task, or the properties of an existing one (stored under its old name).
    TTaskWizard(TTaskScheduler& scheduler, const TScheduledTask* existing, QWidget* parent = nullptr);
    ~TTaskWizard() override;

    void SetProgram(const QString& program);
    // The task as the pages describe it.
    TScheduledTask Task() const;

    bool validateCurrentPage() override;
    void accept() override;

protected:
    void initializePage(int id) override;

private:
    void Load(const TScheduledTask& task);
    void ShowTriggerDetails();
    void ShowSteps(int current);
    QLabel* FSteps = nullptr;
    std::unique_ptr<Ui::TaskWizard> FUi;
    TTaskScheduler& FScheduler;
    std::string FOldName;
};
