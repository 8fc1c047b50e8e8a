/*
 * Turns a scheduled task into its two crontab lines and back, and describes it for display.
 * ValidateTask checks the fields before anything is stored. CronSchedule builds the five time
 * fields and TaskCronCommand builds the shell command, while FormatTaskTag writes every setting
 * into the comment line as quoted, escaped values that ParseTaskTag reads back. NextRunTime and
 * ScheduleText describe the trigger, and ReadRunRecord with RunStatusText interpret the record
 * that the command writes. Control characters are refused in these fields so that no value can
 * split a crontab line.
 */
#include "automation/ScheduledTask.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "automation/BatchOptions.h"
#include "base/Exception.h"

namespace {
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// True when any byte is below a space or is DEL; a line break inside a crontab field would start a
// new line.
bool HasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12; ValidateTask checks the month before it calls this, and the || short-circuits
// the call when the month is out of range.
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// 0 means no repeat. Below an hour, n must divide 60 (15 passes, 25 fails). Otherwise n must be
// whole hours that divide 24 (120 passes, 90 and 600 fail), and the n/60 < 24 test rejects 1440.
// This keeps the cron step lists evenly spaced.
bool RepeatIsValid(int n) {
    if (n == 0) return true;
    if (n < 0) return false;
    if (n < 60) return 60 % n == 0;
    return n % 60 == 0 && n / 60 < 24 && 24 % (n / 60) == 0;
}

std::string Two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

std::string DateText(const TTaskTrigger& t) { return std::to_string(t.Year) + "-" + Two(t.Month) + "-" + Two(t.Day); }
std::string TimeText(const TTaskTrigger& t) { return Two(t.Hour) + ":" + Two(t.Minute); }

// tm_isdst -1 lets mktime decide whether daylight saving applies to that date, so the fields are
// read as local wall-clock time.
std::time_t LocalTime(int y, int mo, int d, int h, int mi) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The minutes of the day at which the trigger starts the task.
std::vector<int> TimesOfDay(const TTaskTrigger& t) {
    // The repeat runs in step with the start, counted from midnight. Start 02:10 (130) every 15
    // minutes gives 130 % 15 = 10, so the times are 10, 25, 40 and so on up to 1435. Start 03:00
    // every 120 minutes gives 60, 180, 300 and so on up to 1380.
    int start = t.Hour * 60 + t.Minute;
    if (t.Kind != TTriggerKind::Daily || t.RepeatMinutes <= 0) return {start};
    std::vector<int> times;
    for (int m = start % t.RepeatMinutes; m < 24 * 60; m += t.RepeatMinutes) times.push_back(m);
    return times;
}

// For example (10, 15, 60) gives "10,25,40,55".
std::string JoinSteps(int first, int step, int limit) {
    std::string r;
    for (int v = first; v < limit; v += step) r += (r.empty() ? "" : ",") + std::to_string(v);
    return r;
}

// Values of the comment line: in double quotes, with "\"" and "\\" escaped and any control
// character as "\xhh", so that nothing in a value can end the line.
std::string TagValue(const std::string& text) {
    std::string r = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            r += '\\';
            r += c;
        } else if (u < 0x20 || u == 0x7f) {
            char b[8];
            // For example a tab (9) becomes \x09, which ReadTagValue turns back into a tab.
            std::snprintf(b, sizeof b, "\\x%02x", u);
            r += b;
        } else {
            r += c;
        }
    }
    return r + "\"";
}

bool ReadTagValue(const std::string& line, size_t& i, std::string& value) {
    if (i >= line.size() || line[i] != '"') return false;
    value.clear();
    for (++i; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            ++i;
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++i >= line.size()) return false;
        // A \x needs its two digits and still more text after them; otherwise the 'x' is kept as a
        // plain character.
        if (line[i] == 'x' && i + 2 < line.size()) {
            value += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += line[i];
        }
    }
    return false;
}

// Returns fallback for empty, non-numeric, out-of-range or trailing text: "12" gives 12, "12a"
// gives fallback.
int ToInt(const std::string& text, int fallback) {
    try {
        size_t used = 0;
        int v = std::stoi(text, &used);
        return used == text.size() ? v : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

const char* KindName(TTriggerKind k) {
    switch (k) {
        case TTriggerKind::OneTime: return "once";
        case TTriggerKind::Daily: return "daily";
        case TTriggerKind::Weekly: return "weekly";
        case TTriggerKind::Monthly: return "monthly";
    }
    return "daily";
}
}  // namespace

// Returns the message of the first failing check, in this order: name, control characters,
// program, then trigger. A name of only blanks counts as empty. DaysInMonth rejects impossible
// days such as a 29 February outside leap years. Each trigger-specific check applies only to its
// own kind.
std::string ValidateTask(const TScheduledTask& task) {
    if (task.Name.find_first_not_of(' ') == std::string::npos) return "Please enter the task name.";
    if (HasControl(task.Name)) return "The task name may not contain line breaks or other control characters.";
    if (task.Program.empty()) return "Please choose the program to run.";
    for (const std::string* f : {&task.Program, &task.Parameters, &task.WorkingFolder, &task.Creator, &task.Comment})
        if (HasControl(*f))
            return "The program, parameters, working folder, creator and comment may not contain line breaks or "
                   "other control characters.";
    const TTaskTrigger& t = task.Trigger;
    if (t.Year < 1970 || t.Year > 9999 || t.Month < 1 || t.Month > 12 || t.Day < 1 || t.Day > DaysInMonth(t.Year, t.Month) ||
        t.Hour < 0 || t.Hour > 23 || t.Minute < 0 || t.Minute > 59)
        return "The start date or time is not valid.";
    // Only bits 0 to 6 count, so a value with only higher bits set still fails.
    if (t.Kind == TTriggerKind::Weekly && (t.WeekDays & 0x7f) == 0) return "Please choose at least one day of the week.";
    if (t.Kind == TTriggerKind::Monthly && (t.MonthDay < 1 || t.MonthDay > 31))
        return "The day of the month must be between 1 and 31.";
    if (t.Kind == TTriggerKind::Daily && !RepeatIsValid(t.RepeatMinutes))
        return "Repeat every: choose minutes that divide an hour (1 to 30) or hours that divide a day (1 to 12).";
    return "";
}

// A daily repeat of whole hours is told in hours: 120 gives " every 2 hours", 15 gives " every 15
// minutes".
std::string ScheduleText(const TTaskTrigger& t) {
    std::string at = "At " + TimeText(t);
    switch (t.Kind) {
        case TTriggerKind::OneTime: return at + " on " + DateText(t);
        case TTriggerKind::Daily: {
            std::string r = at + " every day, starting " + DateText(t);
            if (t.RepeatMinutes > 0) {
                bool hours = t.RepeatMinutes % 60 == 0;
                int n = hours ? t.RepeatMinutes / 60 : t.RepeatMinutes;
                r += " every " + std::to_string(n) + (hours ? " hour" : " minute") + (n > 1 ? "s" : "");
            }
            return r;
        }
        case TTriggerKind::Weekly: {
            std::string days;
            // Monday first, as a week is read here.
            for (int i : {1, 2, 3, 4, 5, 6, 0})
                if (t.WeekDays & (1u << i)) days += (days.empty() ? "" : ", ") + std::string(kDayNames[i]);
            return at + " every " + days + " of every week, starting " + DateText(t);
        }
        case TTriggerKind::Monthly:
            return at + " on day " + std::to_string(t.MonthDay) + " of every month, starting " + DateText(t);
    }
    return "";
}

// A one-time trigger compares its start directly. The repeating kinds scan day by day from the
// later of the next whole minute and the start, try each day's times in order, and return the
// first one at or after that threshold.
std::optional<std::time_t> NextRunTime(const TTaskTrigger& t, std::time_t now) {
    // Cron starts tasks on the minute: a start already under way this minute is not next.
    std::time_t from = now % 60 == 0 ? now : now - now % 60 + 60;
    std::time_t start = LocalTime(t.Year, t.Month, t.Day, t.Hour, t.Minute);
    if (t.Kind == TTriggerKind::OneTime) {
        if (start >= from) return start;
        return std::nullopt;
    }
    std::time_t threshold = std::max(from, start);
    std::tm day{};
    localtime_r(&threshold, &day);
    std::vector<int> times = TimesOfDay(t);
    // 800 days spans more than two years, so any month day from 1 to 31 recurs within it; a weekly
    // trigger with no day bits yields none.
    for (int i = 0; i < 800; ++i) {
        std::tm d{};
        d.tm_year = day.tm_year;
        d.tm_mon = day.tm_mon;
        d.tm_mday = day.tm_mday + i;
        // Noon keeps the day clear of daylight-saving changes while mktime normalises an
        // overflowing day (January 32 becomes February 1) and fills tm_wday.
        d.tm_hour = 12;
        d.tm_isdst = -1;
        std::mktime(&d);
        if (t.Kind == TTriggerKind::Weekly && !(t.WeekDays & (1u << d.tm_wday))) continue;
        // After mktime, d is always a real date, so a MonthDay of 31 matches only in 31-day
        // months.
        if (t.Kind == TTriggerKind::Monthly && d.tm_mday != t.MonthDay) continue;
        for (int m : times) {
            std::time_t when = LocalTime(d.tm_year + 1900, d.tm_mon + 1, d.tm_mday, m / 60, m % 60);
            // Only the first day can hold times before the threshold, so later days return their
            // first time.
            if (when >= threshold) return when;
        }
    }
    return std::nullopt;
}

// The fields are minute, hour, day of month, month and weekday. A one-time entry leaves the year
// open and would fire every year; the start guard in TaskCronCommand limits it to the start year.
std::string CronSchedule(const TTaskTrigger& t) {
    std::string m = std::to_string(t.Minute), h = std::to_string(t.Hour);
    switch (t.Kind) {
        case TTriggerKind::OneTime: return m + " " + h + " " + std::to_string(t.Day) + " " + std::to_string(t.Month) + " *";
        case TTriggerKind::Daily: {
            int n = t.RepeatMinutes;
            // Start minute 10 every 15 minutes gives "10,25,40,55 * * * *". The start hour does
            // not appear here; the start guard keeps earlier times from running.
            if (n > 0 && n < 60) return JoinSteps(t.Minute % n, n, 60) + " * * * *";
            // Start 03:00 every 120 minutes gives 3 % 2 = 1, so the entry is "0 1,3,5,...,23 * *
            // *".
            if (n >= 60) return m + " " + JoinSteps(t.Hour % (n / 60), n / 60, 24) + " * * *";
            return m + " " + h + " * * *";
        }
        case TTriggerKind::Weekly: {
            std::string days;
            for (int i = 0; i < 7; ++i)
                if (t.WeekDays & (1u << i)) days += (days.empty() ? "" : ",") + std::to_string(i);
            return m + " " + h + " * * " + days;
        }
        case TTriggerKind::Monthly: return m + " " + h + " " + std::to_string(t.MonthDay) + " * *";
    }
    return "";
}

std::vector<std::string> SplitParameters(const std::string& parameters) {
    // As a command line is split into arguments: at blanks outside double quotes, the
    // quotes removed, so that session="/a b/x.uld" stays one argument.
    std::vector<std::string> args;
    std::string cur;
    // any marks a word that has begun even when it is empty, so "" yields an empty argument. A
    // quote that is never closed keeps the rest of the text in one argument.
    bool quoted = false, any = false;
    for (char c : parameters) {
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) args.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
            any = true;
        }
    }
    if (any) args.push_back(cur);
    return args;
}

std::string CronShellQuote(const std::string& text) {
    // Cron turns "%" into a line break unless it is written "\%"; inside single quotes the
    // backslash would reach the program, so every "%" stands outside them.
    std::string r;
    size_t from = 0;
    while (true) {
        size_t p = text.find('%', from);
        // Each piece between "%" signs is quoted on its own: 50%off becomes quoted 50, then \%,
        // then quoted off, which sh joins into one word.
        r += ShellQuoteArg(text.substr(from, p == std::string::npos ? std::string::npos : p - from));
        if (p == std::string::npos) return r;
        r += "\\%";
        from = p + 1;
    }
}

// "\%" gives "%"; a backslash before any other character is kept together with that character; a
// lone trailing backslash is kept.
std::string CronUnescape(const std::string& command) {
    std::string r;
    for (size_t i = 0; i < command.size(); ++i) {
        char c = command[i];
        if (c == '\\' && i + 1 < command.size()) {
            if (command[i + 1] != '%') r += c;
            r += command[++i];
        } else if (c == '%') {
            break;
        } else {
            r += c;
        }
    }
    return r;
}

// Control characters are refused first. Then come the optional start guard, an optional cd, and an
// inline sh script that takes the record file as $1, shifts it off, and runs "$@", the program and
// its parameters. $$, the inner sh's pid, is written into the record and later probed by
// ReadRunRecord.
std::string TaskCronCommand(const TScheduledTask& task, const std::string& recordFile, bool startGuard) {
    for (const std::string* f : {&task.Program, &task.Parameters, &task.WorkingFolder, &recordFile})
        if (HasControl(*f)) throw Exception("A scheduled command may not contain line breaks or control characters.");
    const TTaskTrigger& t = task.Trigger;
    std::string cmd;
    if (startGuard) {
        // A one-time task's day and month are already fixed by cron's fields, so only the year is
        // compared. The other kinds compare the current YYYYMMDDHHMM against the start written as
        // the same number.
        if (t.Kind == TTriggerKind::OneTime)
            cmd = "[ \"$(date +\\%Y)\" -eq " + std::to_string(t.Year) + " ] && ";
        else
            cmd = "[ \"$(date +\\%Y\\%m\\%d\\%H\\%M)\" -ge " + std::to_string(t.Year) + Two(t.Month) + Two(t.Day) +
                  Two(t.Hour) + Two(t.Minute) + " ] && ";
    }
    // With a working folder set, the run goes on only if the cd succeeds.
    if (!task.WorkingFolder.empty()) cmd += "cd " + CronShellQuote(task.WorkingFolder) + " && ";
    // The record says "<start> running <pid>" during a run and "<start> <end> <exit code>"
    // after it; it is replaced whole, so a reader never sees half a line.
    cmd += "/bin/sh -c 'r=$1; shift; s=$(date +\\%s); echo \"$s running $$\" >\"$r.$$\" && mv -f \"$r.$$\" \"$r\"; "
           "\"$@\" >/dev/null 2>&1; c=$?; echo \"$s $(date +\\%s) $c\" >\"$r.$$\" && mv -f \"$r.$$\" \"$r\"' "
           "sheetmere-task " +
           CronShellQuote(recordFile) + " " + CronShellQuote(task.Program);
    for (const auto& a : SplitParameters(task.Parameters)) cmd += " " + CronShellQuote(a);
    return cmd;
}

// Writes the prefix, the quoted name, then key="value" pairs for every setting, with days as a
// comma list of bit numbers.
std::string FormatTaskTag(const TScheduledTask& task) {
    const TTaskTrigger& t = task.Trigger;
    std::string days;
    for (int i = 0; i < 7; ++i)
        if (t.WeekDays & (1u << i)) days += (days.empty() ? "" : ",") + std::to_string(i);
    return std::string(kTaskTagPrefix) + TagValue(task.Name) + " trigger=" + TagValue(KindName(t.Kind)) +
           " start=" + TagValue(DateText(t) + " " + TimeText(t)) + " repeat=" + TagValue(std::to_string(t.RepeatMinutes)) +
           " days=" + TagValue(days) + " monthday=" + TagValue(std::to_string(t.MonthDay)) +
           " program=" + TagValue(task.Program) + " parameters=" + TagValue(task.Parameters) +
           " folder=" + TagValue(task.WorkingFolder) + " creator=" + TagValue(task.Creator) +
           " comment=" + TagValue(task.Comment);
}

// Parses into a fresh task and copies it out only at the end, so a malformed line leaves task
// untouched. Keys may come in any order, and a key that is absent keeps its default. An unreadable
// value, an unknown trigger name or a start that does not hold five numbers makes the whole line
// fail.
bool ParseTaskTag(const std::string& line, TScheduledTask& task) {
    std::string prefix = kTaskTagPrefix;
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    size_t i = prefix.size();
    TScheduledTask r;
    if (!ReadTagValue(line, i, r.Name)) return false;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i >= line.size()) break;
        size_t eq = line.find('=', i);
        if (eq == std::string::npos) return false;
        std::string key = line.substr(i, eq - i), value;
        i = eq + 1;
        if (!ReadTagValue(line, i, value)) return false;
        TTaskTrigger& t = r.Trigger;
        if (key == "trigger") {
            if (value == "once") t.Kind = TTriggerKind::OneTime;
            else if (value == "daily") t.Kind = TTriggerKind::Daily;
            else if (value == "weekly") t.Kind = TTriggerKind::Weekly;
            else if (value == "monthly") t.Kind = TTriggerKind::Monthly;
            else return false;
        } else if (key == "start") {
            if (std::sscanf(value.c_str(), "%d-%d-%d %d:%d", &t.Year, &t.Month, &t.Day, &t.Hour, &t.Minute) != 5)
                return false;
        } else if (key == "repeat") {
            t.RepeatMinutes = ToInt(value, 0);
        } else if (key == "days") {
            t.WeekDays = 0;
            std::stringstream ss(value);
            std::string d;
            while (std::getline(ss, d, ','))
                if (int n = ToInt(d, -1); n >= 0 && n < 7) t.WeekDays |= 1u << n;
        } else if (key == "monthday") {
            t.MonthDay = ToInt(value, 1);
        } else if (key == "program") {
            r.Program = value;
        } else if (key == "parameters") {
            r.Parameters = value;
        } else if (key == "folder") {
            r.WorkingFolder = value;
        } else if (key == "creator") {
            r.Creator = value;
        } else if (key == "comment") {
            r.Comment = value;
        }  // keys of later versions are passed over
    }
    task = r;
    return true;
}

// For example "Night run" gives "Night+20run". Because "+" is itself escaped, different names
// always give different ids.
std::string TaskFileId(const std::string& name) {
    std::string r;
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            r += c;
        } else {
            char b[8];
            std::snprintf(b, sizeof b, "+%02x", u);
            r += b;
        }
    }
    return r;
}

// A missing, short or unreadable file gives a record whose Found is false. For "start running
// pid", kill with signal 0 only probes the process, and EPERM still shows that it exists.
TRunRecord ReadRunRecord(const std::string& recordFile) {
    TRunRecord r;
    std::ifstream f(recordFile);
    std::string a, b, c;
    if (!(f >> a >> b >> c)) return r;
    try {
        r.Start = static_cast<std::time_t>(std::stoll(a));
        if (b == "running") {
            long pid = std::stol(c);
            // The pid must be positive, because kill with 0 or a negative pid addresses process
            // groups.
            bool alive = pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
            r.Running = alive;
            r.Interrupted = !alive;
        } else {
            r.End = static_cast<std::time_t>(std::stoll(b));
            r.ExitCode = std::stoi(c);
        }
    } catch (const std::exception&) {
        return TRunRecord();
    }
    r.Found = true;
    return r;
}

// Checked in this order, so a found record that is neither running nor interrupted reports its
// exit code.
std::string RunStatusText(const TRunRecord& r) {
    if (!r.Found) return "Ready";
    if (r.Running) return "Running";
    if (r.Interrupted) return "Interrupted";
    if (r.ExitCode == 0) return "Completed";
    return "Failed (exit code " + std::to_string(r.ExitCode) + ")";
}
