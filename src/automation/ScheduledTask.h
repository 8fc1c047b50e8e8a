#pragma once
// A scheduled task: a program (usually a session's script) that the user's crontab starts at
// the times of one trigger. The task lives in the crontab as two lines: a comment line that
// names the task and keeps its settings, and the cron entry made from them. The entry's
// command writes a run record (start, end, exit code) in the application-data folder.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

enum class TTriggerKind { OneTime, Daily, Weekly, Monthly };

struct TTaskTrigger {
    TTriggerKind Kind = TTriggerKind::Daily;
    // Start date and time, local time.
    int Year = 2000, Month = 1, Day = 1, Hour = 0, Minute = 0;
    // Daily: repeat every so many minutes around the clock, in step with the start time
    // (0: once a day). Minutes that divide an hour, or whole hours that divide a day.
    int RepeatMinutes = 0;
    // Weekly: bit 0 Sunday ... bit 6 Saturday.
    unsigned WeekDays = 0;
    // Monthly: the day of the month (months without that day are skipped).
    int MonthDay = 1;

    bool operator==(const TTaskTrigger&) const = default;
};

struct TScheduledTask {
    std::string Name;
    std::string Program;
    std::string Parameters;  // split at blanks outside double quotes, the quotes removed
    std::string WorkingFolder;
    std::string Creator;
    std::string Comment;
    TTaskTrigger Trigger;

    bool operator==(const TScheduledTask&) const = default;
};

// "" when the task can be stored, else the message to show.
std::string ValidateTask(const TScheduledTask& task);
// The schedule in words, e.g. "At 02:30 every day, starting 2026-12-14 every 15 minutes".
std::string ScheduleText(const TTaskTrigger& trigger);
// The next start at or after now; none when the trigger starts no more.
std::optional<std::time_t> NextRunTime(const TTaskTrigger& trigger, std::time_t now);
// The five time fields of the cron entry.
std::string CronSchedule(const TTaskTrigger& trigger);
// The parameters as the program receives them.
std::vector<std::string> SplitParameters(const std::string& parameters);

// The shell command that runs the task and writes its run record; with the start guard it
// is the entry's command (it does nothing before the start, and a one-time task only runs
// in its year). In cron's form: every "%" escaped.
std::string TaskCronCommand(const TScheduledTask& task, const std::string& recordFile, bool startGuard);
// What cron hands to the shell for an entry's command: "\%" becomes "%", and an unescaped
// "%" ends the command (the rest would be its input).
std::string CronUnescape(const std::string& command);
// Single-quotes a word for sh so that cron leaves it alone as well.
std::string CronShellQuote(const std::string& text);

// The comment line that names the task and keeps its settings; ParseTaskTag reads it back
// (false for any other line).
inline constexpr const char* kTaskTagPrefix = "# Sheetmere task ";
std::string FormatTaskTag(const TScheduledTask& task);
bool ParseTaskTag(const std::string& line, TScheduledTask& task);

// The file-name form of a task name (only letters, digits, "-", "_"; the rest as "+hh").
std::string TaskFileId(const std::string& name);

// What the run record says.
struct TRunRecord {
    bool Found = false;
    std::time_t Start = 0;
    bool Running = false;  // started, not ended, its shell still alive
    bool Interrupted = false;  // started, not ended, its shell gone
    std::time_t End = 0;
    int ExitCode = 0;
};
TRunRecord ReadRunRecord(const std::string& recordFile);
// "Ready", "Running", "Completed", "Failed (exit code N)", "Interrupted".
std::string RunStatusText(const TRunRecord& record);
