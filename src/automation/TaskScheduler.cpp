/*
 * Keeps scheduled tasks in the user's crontab as pairs of lines, a tag comment directly followed
 * by its entry, and keeps their run records in a folder under file names built by TaskFileId.
 * List, Save and Delete each read the whole crontab through the given command, and Save and Delete
 * change its lines and write it back. A tag that is not followed by an entry is ignored.
 */
#include "automation/TaskScheduler.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include "base/Exception.h"
#include "platform/Folders.h"
#include "platform/Process.h"

namespace {
const char* const kEntryMark = "' sheetmere-task ";
}

// An entry is an uncommented line holding the marker that TaskCronCommand places right after its
// inner script.
bool IsTaskEntry(const std::string& line) { return !line.empty() && line[0] != '#' && line.find(kEntryMark) != std::string::npos; }

TTaskScheduler::TTaskScheduler(std::vector<std::string> crontabCommand, std::string recordFolder)
    : FCommand(std::move(crontabCommand)), FRecordFolder(std::move(recordFolder)) {}

std::string TTaskScheduler::RecordFolder() const {
    // The folder is created on first use; an empty folder argument means a tasks subfolder of the
    // application-data folder.
    std::string folder = FRecordFolder.empty() ? GetAppDataFolder(kProductFolder) + "tasks/" : IncludeTrailingPathDelimiter(FRecordFolder);
    if (!DirectoryExists(folder) && !ForceDirectories(folder)) throw Exception("Cannot create \"" + folder + "\"");
    return folder;
}

std::string TTaskScheduler::RecordFile(const std::string& name) const { return RecordFolder() + TaskFileId(name) + ".run"; }

std::string TTaskScheduler::CurrentUser() {
    struct passwd* pw = ::getpwuid(::geteuid());
    // Falls back to the numeric user id when the account has no name.
    return pw && pw->pw_name ? pw->pw_name : std::to_string(::geteuid());
}

// Returns the index of the tag line, so the entry sits at index + 1.
int TTaskScheduler::Find(const TCrontab& crontab, const std::string& name) const {
    for (size_t i = 0; i + 1 < crontab.Lines.size(); ++i) {
        TScheduledTask t;
        if (ParseTaskTag(crontab.Lines[i], t) && t.Name == name && IsTaskEntry(crontab.Lines[i + 1])) return static_cast<int>(i);
    }
    return -1;
}

std::vector<TTaskInfo> TTaskScheduler::List(std::time_t now) {
    TCrontab crontab(FCommand);
    crontab.Read();
    std::vector<TTaskInfo> list;
    for (size_t i = 0; i + 1 < crontab.Lines.size(); ++i) {
        TTaskInfo info;
        if (!ParseTaskTag(crontab.Lines[i], info.Task) || !IsTaskEntry(crontab.Lines[i + 1])) continue;
        info.Schedule = ScheduleText(info.Task.Trigger);
        info.NextRun = NextRunTime(info.Task.Trigger, now);
        info.LastRun = ReadRunRecord(RecordFile(info.Task.Name));
        list.push_back(info);
        // Steps over the entry line that was just matched.
        ++i;
    }
    return list;
}

void TTaskScheduler::Save(const TScheduledTask& task, const std::string& oldName) {
    std::string message = ValidateTask(task);
    if (!message.empty()) throw Exception(message);
    TCrontab crontab(FCommand);
    crontab.Read();
    // replaced is the name being overwritten: the old name for an edit, otherwise the new name.
    // Adding needs the name to be free, editing needs the old task to exist, and a rename may not
    // take another task's name.
    const std::string& replaced = oldName.empty() ? task.Name : oldName;
    int at = Find(crontab, replaced);
    if (task.Name != replaced && Find(crontab, task.Name) >= 0)
        throw Exception("A task named \"" + task.Name + "\" already exists.");
    if (oldName.empty() && at >= 0) throw Exception("A task named \"" + task.Name + "\" already exists.");
    if (!oldName.empty() && at < 0) throw Exception("The task \"" + oldName + "\" no longer exists.");
    std::string entry = CronSchedule(task.Trigger) + " " + TaskCronCommand(task, RecordFile(task.Name), true);
    std::string tag = FormatTaskTag(task);
    if (at >= 0) {
        crontab.Lines[at] = tag;
        crontab.Lines[at + 1] = entry;
    } else {
        crontab.Lines.push_back(tag);
        crontab.Lines.push_back(entry);
    }
    crontab.Write();
    // A renamed task keeps its last run.
    if (task.Name != replaced) std::rename(RecordFile(replaced).c_str(), RecordFile(task.Name).c_str());
}

bool TTaskScheduler::Delete(const std::string& name) {
    TCrontab crontab(FCommand);
    crontab.Read();
    int at = Find(crontab, name);
    if (at < 0) return false;
    // Erases the tag and its entry together.
    crontab.Lines.erase(crontab.Lines.begin() + at, crontab.Lines.begin() + at + 2);
    crontab.Write();
    // A later task of the same name starts without this one's last run.
    std::remove(RecordFile(name).c_str());
    return true;
}

// Runs without the start guard, so a manual run works even before the start; the record is written
// just as for a cron run.
void TTaskScheduler::Run(const TScheduledTask& task) {
    // The same command cron runs, taken through cron's own unescaping.
    StartDetached({"/bin/sh", "-c", CronUnescape(TaskCronCommand(task, RecordFile(task.Name), false))});
}
