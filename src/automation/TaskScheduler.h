#pragma once
// The scheduled tasks of this program in the user's crontab: listing, adding, changing,
// deleting and running one now. Each operation reads the crontab afresh, so changes made
// meanwhile with "crontab -e" are kept.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "automation/Crontab.h"
#include "automation/ScheduledTask.h"

// One task as the list shows it.
struct TTaskInfo {
    TScheduledTask Task;
    std::string Schedule;               // in words
    std::optional<std::time_t> NextRun;  // none: "Never"
    TRunRecord LastRun;
};

class TTaskScheduler {
public:
    // recordFolder: where the run records go (default: "tasks/" in the application-data folder).
    explicit TTaskScheduler(std::vector<std::string> crontabCommand = CrontabCommand(), std::string recordFolder = "");

    std::vector<TTaskInfo> List(std::time_t now = std::time(nullptr));
    // Adds the task, or replaces the one named oldName (the task's own name when empty).
    // Raises with the message to show when the task is not valid or the name is taken.
    void Save(const TScheduledTask& task, const std::string& oldName = "");
    // Removes the task's two lines; false when there is no such task.
    bool Delete(const std::string& name);
    // Starts the task now in the background, as cron would but without the start check.
    void Run(const TScheduledTask& task);
    std::string RecordFile(const std::string& name) const;
    // The user name that new tasks name as their creator.
    static std::string CurrentUser();

private:
    // The line index of the named task's comment line, or -1.
    int Find(const TCrontab& crontab, const std::string& name) const;
    std::string RecordFolder() const;
    std::vector<std::string> FCommand;
    std::string FRecordFolder;
};

// True when the line after a task's comment line is the entry this program wrote.
bool IsTaskEntry(const std::string& line);
