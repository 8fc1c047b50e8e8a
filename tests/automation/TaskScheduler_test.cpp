// Scheduled tasks against a real crontab (a throw-away user's when run as root): each trigger
// kind stored, listed back with its next run time, run now and deleted; the other lines of
// the crontab kept byte for byte; hostile names and values kept from the shell and from cron.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "automation/ScheduledTask.h"
#include "automation/TaskScheduler.h"
#include "platform/Folders.h"
#include "support/CrontabSupport.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Local time of a date and time, and back to text.
std::time_t At(int y, int mo, int d, int h, int mi) {
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so At(2026, 12, 14, 2, 30) sets 126 and 11. With
    // tm_isdst at -1, mktime decides for itself whether daylight saving is in force on that date,
    // so the result is the local wall-clock time even across a change of offset.
    t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi, t.tm_isdst = -1;
    return std::mktime(&t);
}
// An empty optional is shown as "Never", the expected text when NextRunTime finds no run after
// Now, as for a one-time trigger already past.
std::string Text(std::optional<std::time_t> t) {
    if (!t) return "Never";
    char b[32];
    std::tm tm{};
    localtime_r(&*t, &tm);
    // The format gives 16 characters, such as "2026-12-24 18:00", well inside the 32-byte buffer.
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M", &tm);
    return b;
}

// Only kind, date and time are set here. Weekly days, month day and repeat keep the defaults of
// TTaskTrigger unless a caller sets them afterwards.
TTaskTrigger Trigger(TTriggerKind kind, int y, int mo, int d, int h, int mi) {
    TTaskTrigger t;
    t.Kind = kind, t.Year = y, t.Month = mo, t.Day = d, t.Hour = h, t.Minute = mi;
    return t;
}

// A program that writes its arguments, one per line, and the folder it ran in, then exits
// with the code in its first argument when that is a number.
std::string EchoProgram(const TempDir& dir, const std::string& name = "echo args.sh") {
    std::string file = dir.File(name);
    // ran.txt is written beside the script, found through dirname "$0", not in the current folder.
    // Its first line, pwd, therefore records the working folder the task was started in. Each
    // argument goes on its own line, so how parameters were split shows in the file. Exiting with
    // a numeric first argument lets a test choose the exit code that the run record must report.
    WriteFile(file, "#!/bin/sh\nout=\"$(dirname \"$0\")/ran.txt\"\npwd > \"$out\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
                    "case \"$1\" in [0-9]*) exit \"$1\";; esac\nexit 0\n");
    ::chmod(file.c_str(), 0755);
    return file;
}

// Polls at most 200 times, 50 ms apart (10 s), for a record of a finished run. After that it
// returns whatever is read, so the caller's checks report the state instead of waiting on.
TRunRecord WaitForRun(const std::string& record) {
    for (int i = 0; i < 200; ++i) {
        TRunRecord r = ReadRunRecord(record);
        if (r.Found && !r.Running && !r.Interrupted) return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ReadRunRecord(record);
}

// Now is the moment NextRunTime looks forward from. Words, Cron and Next are the expected results
// of ScheduleText, CronSchedule and the formatted next run. Label only names the case in failure
// output.
struct TCase {
    const char* Label;
    TTaskTrigger Trigger;
    std::time_t Now;
    const char* Words;
    const char* Cron;
    const char* Next;
};
}  // namespace

TEST(ScheduledTask, WordsCronFieldsAndNextRunOfEachTrigger) {
    auto daily = [](int repeat) {
        TTaskTrigger t = Trigger(TTriggerKind::Daily, 2026, 12, 14, 2, 30);
        t.RepeatMinutes = repeat;
        return t;
    };
    TTaskTrigger weekly = Trigger(TTriggerKind::Weekly, 2026, 12, 14, 7, 5);
    // Bit i stands for cron weekday i, with Sunday as 0. Bits 1, 3 and 0 give the mask 11, and the
    // cron field lists them sorted as "0,1,3".
    weekly.WeekDays = (1u << 1) | (1u << 3) | (1u << 0);  // Mon, Wed, Sun
    TTaskTrigger monthly = Trigger(TTriggerKind::Monthly, 2026, 12, 1, 23, 59);
    // Day 31 makes months without a 31st be skipped. From 2027-01-31 23:59:30 the January run has
    // passed and February has no day 31, so the next run is 2027-03-31.
    monthly.MonthDay = 31;
    // Traces. A Now exactly on the run minute still counts that minute, and one second later moves
    // to the next day. Repeats of at most 30 minutes list minutes from 0, so 15 gives 0,15,30,45,
    // and from 09:01 the next is 09:15. Hour repeats keep the start minute and step from the start
    // hour modulo 24, so 480 minutes from 02:30 gives hours 2,10,18, and from 11:00 the next is
    // 18:30. On the start day the first repeat is the start time itself, 02:30, not 00:00.
    const TCase cases[] = {
        {"one time ahead", Trigger(TTriggerKind::OneTime, 2026, 12, 24, 18, 0), At(2026, 12, 14, 15, 0),
         "At 18:00 on 2026-12-24", "0 18 24 12 *", "2026-12-24 18:00"},
        {"one time past", Trigger(TTriggerKind::OneTime, 2026, 12, 1, 18, 0), At(2026, 12, 14, 15, 0),
         "At 18:00 on 2026-12-01", "0 18 1 12 *", "Never"},
        {"daily before start", daily(0), At(2026, 12, 10, 9, 0), "At 02:30 every day, starting 2026-12-14",
         "30 2 * * *", "2026-12-14 02:30"},
        {"daily after today's run", daily(0), At(2026, 12, 20, 2, 30) + 1, "At 02:30 every day, starting 2026-12-14",
         "30 2 * * *", "2026-12-21 02:30"},
        {"daily on the minute", daily(0), At(2026, 12, 20, 2, 30), "At 02:30 every day, starting 2026-12-14",
         "30 2 * * *", "2026-12-20 02:30"},
        {"every 15 minutes", daily(15), At(2026, 12, 20, 9, 1), "At 02:30 every day, starting 2026-12-14 every 15 minutes",
         "0,15,30,45 * * * *", "2026-12-20 09:15"},
        {"every 15 minutes, first day", daily(15), At(2026, 12, 14, 0, 0),
         "At 02:30 every day, starting 2026-12-14 every 15 minutes", "0,15,30,45 * * * *", "2026-12-14 02:30"},
        {"every 1 minute", daily(1), At(2026, 12, 20, 9, 1) + 5, "At 02:30 every day, starting 2026-12-14 every 1 minute",
         "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31,32,33,34,35,36,37,38,39,"
         "40,41,42,43,44,45,46,47,48,49,50,51,52,53,54,55,56,57,58,59 * * * *",
         "2026-12-20 09:02"},
        {"every 8 hours", daily(480), At(2026, 12, 20, 11, 0), "At 02:30 every day, starting 2026-12-14 every 8 hours",
         "30 2,10,18 * * *", "2026-12-20 18:30"},
        {"every 1 hour", daily(60), At(2026, 12, 20, 23, 45), "At 02:30 every day, starting 2026-12-14 every 1 hour",
         "30 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23 * * *", "2026-12-21 00:30"},
        {"weekly", weekly, At(2026, 12, 17, 8, 0) /* a Thursday */,
         "At 07:05 every Mon, Wed, Sun of every week, starting 2026-12-14", "5 7 * * 0,1,3", "2026-12-20 07:05"},
        {"monthly skips short months", monthly, At(2027, 1, 31, 23, 59) + 30,
         "At 23:59 on day 31 of every month, starting 2026-12-01", "59 23 31 * *", "2027-03-31 23:59"},
    };
    for (const auto& c : cases) {
        // Each trigger must also pass validation, so the expected texts are for triggers that
        // could really be saved.
        EXPECT_EQ(ValidateTask({"t", "/bin/true", "", "", "", "", c.Trigger}), "") << c.Label;
        EXPECT_EQ(ScheduleText(c.Trigger), c.Words) << c.Label;
        EXPECT_EQ(CronSchedule(c.Trigger), c.Cron) << c.Label;
        EXPECT_EQ(Text(NextRunTime(c.Trigger, c.Now)), c.Next) << c.Label;
    }
}

TEST(ScheduledTask, ValidationMessages) {
    // The baseline passes validation; every case below changes one field of a copy of it and
    // expects exactly one message.
    TScheduledTask ok{"Nightly", "/bin/true", "", "", "", "", Trigger(TTriggerKind::Daily, 2026, 12, 14, 2, 30)};
    EXPECT_EQ(ValidateTask(ok), "");
    struct {
        std::function<void(TScheduledTask&)> Change;
        // Messages are compared by exact text. A name holding a newline would add a crontab line
        // of its own. A repeat of 7 does not divide 60, 90 is not a whole number of hours, and
        // 1440 is 24 hours, past the limit of 12. 31 November and hour 24 are not real times.
        const char* Message;
    } cases[] = {
        {[](auto& t) { t.Name = " "; }, "Please enter the task name."},
        {[](auto& t) { t.Name = "a\n* * * * * rm -rf ~"; }, "The task name may not contain line breaks or other control characters."},
        {[](auto& t) { t.Program = ""; }, "Please choose the program to run."},
        {[](auto& t) { t.Parameters = "a\rb"; },
         "The program, parameters, working folder, creator and comment may not contain line breaks or other control characters."},
        {[](auto& t) { t.Comment = "line\nline"; },
         "The program, parameters, working folder, creator and comment may not contain line breaks or other control characters."},
        {[](auto& t) { t.Trigger.Day = 31, t.Trigger.Month = 11; }, "The start date or time is not valid."},
        {[](auto& t) { t.Trigger.Hour = 24; }, "The start date or time is not valid."},
        {[](auto& t) { t.Trigger.Kind = TTriggerKind::Weekly; }, "Please choose at least one day of the week."},
        {[](auto& t) { t.Trigger.Kind = TTriggerKind::Monthly, t.Trigger.MonthDay = 32; },
         "The day of the month must be between 1 and 31."},
        {[](auto& t) { t.Trigger.RepeatMinutes = 7; },
         "Repeat every: choose minutes that divide an hour (1 to 30) or hours that divide a day (1 to 12)."},
        {[](auto& t) { t.Trigger.RepeatMinutes = 90; },
         "Repeat every: choose minutes that divide an hour (1 to 30) or hours that divide a day (1 to 12)."},
        {[](auto& t) { t.Trigger.RepeatMinutes = 1440; },
         "Repeat every: choose minutes that divide an hour (1 to 30) or hours that divide a day (1 to 12)."},
    };
    for (const auto& c : cases) {
        TScheduledTask t = ok;
        c.Change(t);
        EXPECT_EQ(ValidateTask(t), c.Message);
    }
}

// Every kind of trigger goes into the crontab, comes back with its words and next run time,
// runs now (recording its start, end and exit code) and is deleted again.
TEST(TaskScheduler, EachTriggerStoredListedRunAndDeleted) {
    TTestCrontab crontab;
    TempDir dir;
    // Tasks go through the crontab command of the test table, and run records are kept under the
    // records folder of the temp dir.
    TTaskScheduler scheduler(crontab.Command(), dir.File("records"));
    std::string program = EchoProgram(dir);
    std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    int y = today.tm_year + 1900 + 1;  // a start next year: nothing runs by itself meanwhile
    TTaskTrigger weekly = Trigger(TTriggerKind::Weekly, y, 3, 2, 6, 0);
    // Bit 5 is cron weekday 5, Friday.
    weekly.WeekDays = 1u << 5;
    TTaskTrigger monthly = Trigger(TTriggerKind::Monthly, y, 3, 2, 6, 0);
    monthly.MonthDay = 15;
    TTaskTrigger repeating = Trigger(TTriggerKind::Daily, y, 3, 2, 6, 0);
    // 120 minutes is a 2-hour repeat, accepted as hours that divide a day.
    repeating.RepeatMinutes = 120;
    const TTaskTrigger triggers[] = {Trigger(TTriggerKind::OneTime, y, 3, 2, 6, 0), Trigger(TTriggerKind::Daily, y, 3, 2, 6, 0),
                                     repeating, weekly, monthly};
    int n = 0;
    for (const auto& trigger : triggers) {
        // The double-quoted part of the parameters is one argument, so the script writes n and
        // "with blank" as two lines. The script then exits with n, from 1 to 5, so every run ends
        // as a failure with a known code.
        TScheduledTask task{"Task " + std::to_string(++n), program, std::to_string(n) + " \"with blank\"", dir.Path(),
                            "tester", "comment " + std::to_string(n), trigger};
        scheduler.Save(task);
        auto list = scheduler.List(now);
        // A single entry is expected because each iteration deletes its task before the next is
        // saved.
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Task, task);
        EXPECT_EQ(list[0].Schedule, ScheduleText(trigger));
        ASSERT_TRUE(list[0].NextRun.has_value());
        EXPECT_EQ(*list[0].NextRun, *NextRunTime(trigger, now));
        // The start is next year, so the next run can be no earlier than it.
        EXPECT_GE(*list[0].NextRun, At(y, 3, 2, 6, 0));
        // No run record exists yet, which shows as "Ready".
        EXPECT_EQ(RunStatusText(list[0].LastRun), "Ready");
        std::string table = crontab.Text();
        // Each task takes two crontab lines: its tag line, then the five cron fields, a space and
        // the command.
        EXPECT_NE(table.find(FormatTaskTag(task) + "\n" + CronSchedule(trigger) + " "), std::string::npos) << table;

        scheduler.Run(task);
        // Run is followed by polling, so the record is only checked once it reports a finished
        // run.
        TRunRecord record = WaitForRun(scheduler.RecordFile(task.Name));
        ASSERT_TRUE(record.Found);
        EXPECT_EQ(record.ExitCode, n);
        EXPECT_LE(now, record.Start);
        EXPECT_LE(record.Start, record.End);
        // The first line is the working folder given to the task.
        EXPECT_EQ(ReadFile(dir.File("ran.txt")), dir.Path() + "\n" + std::to_string(n) + "\nwith blank\n");
        list = scheduler.List(now);
        EXPECT_EQ(list[0].LastRun.Start, record.Start);
        // List picks up the new record, and a nonzero exit code shows as a failure with the code.
        EXPECT_EQ(RunStatusText(list[0].LastRun), "Failed (exit code " + std::to_string(n) + ")");

        // Delete returns true only while the task exists; once it is gone the crontab is left
        // empty, and a second delete returns false.
        EXPECT_TRUE(scheduler.Delete(task.Name));
        EXPECT_TRUE(scheduler.List(now).empty());
        EXPECT_EQ(crontab.Text(), "");
        EXPECT_FALSE(scheduler.Delete(task.Name));
    }
}

// The entry as cron runs it: the start check keeps it from running before its start, and a
// one-time task only runs in its own year.
TEST(TaskScheduler, EntryCommandChecksTheStart) {
    TTestCrontab crontab;
    TempDir dir;
    TTaskScheduler scheduler(crontab.Command(), dir.File("records"));
    std::string program = EchoProgram(dir);
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    int year = t.tm_year + 1900;
    struct {
        TTaskTrigger Trigger;
        bool Runs;
    } cases[] = {
        {Trigger(TTriggerKind::Daily, year - 1, 1, 1, 0, 0), true},
        {Trigger(TTriggerKind::Daily, year + 1, 1, 1, 0, 0), false},
        {Trigger(TTriggerKind::OneTime, year, 1, 1, 0, 0), true},
        {Trigger(TTriggerKind::OneTime, year + 1, 1, 1, 0, 0), false},
    };
    for (const auto& c : cases) {
        TScheduledTask task{"Guarded", program, "0", "", "", "", c.Trigger};
        scheduler.Save(task);
        std::string table = crontab.Text();
        // The entry is the line after the tag line; pop_back drops its final newline.
        std::string entry = table.substr(table.find('\n') + 1);
        entry.pop_back();
        // Five time fields, then the command.
        size_t p = 0;
        // After five spaces p points past the fifth time field. This holds because these schedules
        // have no spaces inside a field.
        for (int i = 0; i < 5; ++i) p = entry.find(' ', p) + 1;
        std::remove(dir.File("ran.txt").c_str());
        // The parameter "0" makes the script exit 0 whenever it does run, so the exit status and
        // the existence of ran.txt both show whether the start check let it through. A daily task
        // started last year runs, and one started next year does not. A one-time task of this year
        // runs even though its date has passed; the same task next year does not.
        EXPECT_EQ(testsupport::Run("/bin/sh -c " + ShellQuote(CronUnescape(entry.substr(p)))) == 0, c.Runs) << entry;
        EXPECT_EQ(FileExists(dir.File("ran.txt")), c.Runs) << entry;
        // Deleting each case keeps the table down to one task, so the second line is always this
        // case's entry.
        ASSERT_TRUE(scheduler.Delete(task.Name));
    }
}

TEST(TaskScheduler, ForeignLinesKeptByteForByte) {
    TTestCrontab crontab;
    TempDir dir;
    TTaskScheduler scheduler(crontab.Command(), dir.File("records"));
    // Tabs, trailing blanks, a CRLF line, a comment naming Sheetmere, an @reboot line and an
    // indented comment are each lines that the scheduler must not touch or take as its own.
    const std::string foreign =
        "# m h  dom mon dow   command\n"
        "MAILTO=\"\"\n"
        "SHELL=/bin/sh\n"
        "\n"
        "*/5 * * * *\t/usr/bin/backup --quiet   \n"
        "0 3 * * 1 date +\\%F > /tmp/weekly.txt\r\n"
        "# Sheetmere task but not ours\n"
        "@reboot /usr/local/bin/start-agent\n"
        "   # indented comment with trailing blanks   \n";
    crontab.SetText(foreign);
    // crontab itself writes the carriage return as "\\r": what it shows is what we keep.
    const std::string before = crontab.Text();
    // The one carriage-return byte comes back as two characters, a backslash and r, hence exactly
    // one byte more.
    ASSERT_EQ(before.size(), foreign.size() + 1);
    TScheduledTask a{"A", EchoProgram(dir), "", "", "", "", Trigger(TTriggerKind::Daily, 2030, 1, 1, 1, 0)};
    TScheduledTask b = a;
    b.Name = "B";
    scheduler.Save(a);
    scheduler.Save(b);
    std::string two = crontab.Text();
    // New tasks go after the existing lines, which stay an unchanged prefix.
    EXPECT_EQ(two.substr(0, before.size()), before);
    // Changing a task replaces its two lines where they are.
    a.Trigger.Hour = 5;
    // The second argument names the task being edited, so its lines are replaced instead of new
    // ones being added. An unchanged count of newlines confirms this below.
    scheduler.Save(a, "A");
    std::string changed = crontab.Text();
    EXPECT_EQ(changed.substr(0, before.size()), before);
    EXPECT_LT(changed.find("\"A\""), changed.find("\"B\""));
    EXPECT_NE(changed.find("0 5 * * * "), std::string::npos);
    EXPECT_EQ(std::count(changed.begin(), changed.end(), '\n'), std::count(two.begin(), two.end(), '\n'));
    // A rename to a taken name is refused and changes nothing.
    TScheduledTask clash = a;
    clash.Name = "B";
    EXPECT_EQ(ErrorOf([&] { scheduler.Save(clash, "A"); }), "A task named \"B\" already exists.");
    // The same refusal holds for a rename onto B and for a new task named B, and the crontab stays
    // as it was.
    EXPECT_EQ(ErrorOf([&] { scheduler.Save(b); }), "A task named \"B\" already exists.");
    EXPECT_EQ(crontab.Text(), changed);
    // A rename keeps the place, and the last run goes with the task.
    WriteFile(scheduler.RecordFile("A"), "1700000000 1700000060 0\n");
    TScheduledTask renamed = a;
    renamed.Name = "A2";
    scheduler.Save(renamed, "A");
    std::string afterRename = crontab.Text();
    EXPECT_EQ(afterRename.substr(0, before.size()), before);
    EXPECT_LT(afterRename.find("\"A2\""), afterRename.find("\"B\""));
    EXPECT_EQ(ReadRunRecord(scheduler.RecordFile("A2")).Start, 1700000000);
    // The renamed task's record moves to the file of its new name, and the old file is removed.
    EXPECT_FALSE(FileExists(scheduler.RecordFile("A")));
    ASSERT_TRUE(scheduler.Delete("A2"));
    // Delete also removes the task's run record.
    EXPECT_FALSE(FileExists(scheduler.RecordFile("A2")));
    ASSERT_TRUE(scheduler.Delete("B"));
    // With both tasks gone the crontab is byte for byte what it was before any Save.
    EXPECT_EQ(crontab.Text(), before);
    ASSERT_EQ(scheduler.List().size(), 0u);
}

// When the crontab cannot be read, nothing is written: the table is not replaced by the
// little we know of it.
TEST(TaskScheduler, RefusesToWriteWhenTheReadFailed) {
    TempDir dir;
    std::string written = dir.File("written");
    // Fails on "-l" with a message of its own; "-" would record that it was asked to write.
    std::vector<std::string> command = {"/bin/sh", "-c",
                                        "case $1 in -l) echo 'crontab: cannot open spool' >&2; exit 1;; "
                                        "-) cat > " + ShellQuote(written) + ";; esac",
                                        "crontab"};
    TTaskScheduler scheduler(command, dir.File("records"));
    TScheduledTask task{"A", "/bin/true", "", "", "", "", Trigger(TTriggerKind::Daily, 2030, 1, 1, 1, 0)};
    // The error quotes the whole command line and the stderr of the failed read.
    EXPECT_EQ(ErrorOf([&] { scheduler.Save(task); }),
              "Can not read the scheduled tasks (/bin/sh -c " + command[2] + " crontab -l): crontab: cannot open spool");
    EXPECT_NE(ErrorOf([&] { scheduler.Delete("A"); }), "");
    EXPECT_NE(ErrorOf([&] { scheduler.List(); }), "");
    EXPECT_FALSE(FileExists(written));
    TCrontab unread(command);
    // A TCrontab that was never read refuses Write, so an empty table cannot overwrite the user's
    // crontab.
    EXPECT_EQ(ErrorOf([&] { unread.Write(); }), "The scheduled tasks were not read; the crontab is left as it is.");
    EXPECT_FALSE(FileExists(written));
}

// Names, programs and parameters with quotes, "%", "$", backquotes and blanks reach the
// program as they are; no name adds a line to the crontab.
TEST(TaskScheduler, HostileNamesAndValuesStayData) {
    TTestCrontab crontab;
    TempDir dir;
    TTaskScheduler scheduler(crontab.Command(), dir.File("records"));
    // The program's own file name carries an apostrophe, %, $(), backquotes and blanks, and it
    // must still be started as that exact file.
    std::string program = EchoProgram(dir, "it's 100% $(touch pwned) `x`.sh");
    const std::string names[] = {"it's \"quoted\" \\ 50%", "$(touch pwned)", "a;b&c|d", "* * * * * touch pwned", "..", "/etc/passwd"};
    for (const auto& name : names) {
        // The expected output shows the parsing. Double quotes group "a b"; single quotes,
        // backslashes, %, $HOME and backquotes pass through unchanged; $(touch pwned) splits at
        // its blank into two arguments. The start in 2020 lets the entry run when it is executed
        // by hand below.
        TScheduledTask task{name, program,
                            "0 \"a b\" 50% 100\\% 'single' $HOME `id` $(touch pwned) \\\\%",
                            dir.Path(), "creator \"x\"", "comment % \\", Trigger(TTriggerKind::Daily, 2020, 1, 1, 1, 0)};
        scheduler.Save(task);
        std::string table = crontab.Text();
        // Exactly two lines, tag and entry: no name or value broke out onto a line of its own.
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 2) << table;
        auto list = scheduler.List();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].Task, task);
        // The record stays inside the record folder whatever the name.
        EXPECT_EQ(ExtractFilePath(scheduler.RecordFile(name)), dir.File("records") + "/");
        scheduler.Run(task);
        TRunRecord record = WaitForRun(scheduler.RecordFile(name));
        EXPECT_TRUE(record.Found) << name;
        EXPECT_EQ(record.ExitCode, 0);
        EXPECT_EQ(ReadFile(dir.File("ran.txt")),
                  dir.Path() + "\n0\na b\n50%\n100\\%\n'single'\n$HOME\n`id`\n$(touch\npwned)\n\\\\%\n");
        // And as cron itself runs the entry.
        std::string entry = table.substr(table.find('\n') + 1);
        entry.pop_back();
        size_t p = 0;
        for (int i = 0; i < 5; ++i) p = entry.find(' ', p) + 1;
        std::remove(dir.File("ran.txt").c_str());
        // The entry as stored in the crontab must pass the same arguments as Run did.
        testsupport::Run("/bin/sh -c " + ShellQuote(CronUnescape(entry.substr(p))));
        EXPECT_EQ(ReadFile(dir.File("ran.txt")),
                  dir.Path() + "\n0\na b\n50%\n100\\%\n'single'\n$HOME\n`id`\n$(touch\npwned)\n\\\\%\n");
        EXPECT_TRUE(scheduler.Delete(name));
    }
    EXPECT_FALSE(FileExists(dir.File("pwned")));
    // Neither the task's working folder nor the test's current folder gets the file, so no
    // substitution was ever run.
    EXPECT_FALSE(FileExists("pwned"));
    TScheduledTask injected{"a\n* * * * * touch pwned", program, "", "", "", "", Trigger(TTriggerKind::Daily, 2030, 1, 1, 1, 0)};
    EXPECT_EQ(ErrorOf([&] { scheduler.Save(injected); }),
              "The task name may not contain line breaks or other control characters.");
    // The rejected name writes nothing; every earlier task was deleted, so the table stays empty.
    EXPECT_EQ(crontab.Text(), "");
}

// The whole way through a running cron daemon: a task due next minute runs at its time as
// the crontab's owner and leaves its record. Needs root and a running cron, and waits up to
// two minutes, so it only runs when asked for:
//   cron && build/test_automation --gtest_also_run_disabled_tests --gtest_filter='*CronDaemon*'
TEST(TaskScheduler, DISABLED_CronDaemonRunsTheTaskAtItsTime) {
    ASSERT_EQ(::geteuid(), 0u);
    TempDir dir;
    const std::string user = "smcron" + std::to_string(::getpid());
    const std::string home = dir.File("home");
    ASSERT_EQ(testsupport::Run("useradd --create-home --home-dir " + ShellQuote(home) + " --shell /bin/sh " + user), 0);
    std::string program = home + "/job.sh";
    WriteFile(program, "#!/bin/sh\nid -un > \"$HOME/ran-as.txt\"\n");
    ::chmod(program.c_str(), 0755);
    ::chmod(dir.Path().c_str(), 0755);
    testsupport::Run("mkdir -p " + ShellQuote(home + "/records") + " && chown -R " + user + " " + ShellQuote(home));
    // "-u user" makes every read and write go to that user's crontab.
    TTaskScheduler scheduler({"crontab", "-u", user}, home + "/records");
    std::time_t now = std::time(nullptr);
    // The due time is the start of the next minute, or of the one after when fewer than 15 s are
    // left. At 50 s past the minute it is 70 s away; at 45 s it is exactly 15 s away.
    std::time_t due = now - now % 60 + (now % 60 > 45 ? 120 : 60);
    std::tm t{};
    localtime_r(&due, &t);
    TScheduledTask task{"due next minute", program, "", home, user, "",
                        Trigger(TTriggerKind::Daily, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min)};
    scheduler.Save(task);
    EXPECT_EQ(*scheduler.List(now)[0].NextRun, due);
    TRunRecord record;
    // Polls for up to 150 s until the record shows a finished run with an end time.
    for (int i = 0; i < 1500 && !(record.Found && record.End); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        record = ReadRunRecord(scheduler.RecordFile(task.Name));
    }
    EXPECT_TRUE(record.Found);
    EXPECT_GE(record.Start, due);
    // The start must fall within the due minute itself.
    EXPECT_LT(record.Start, due + 60);
    EXPECT_EQ(record.ExitCode, 0);
    // id -un names the user the job ran as, which must be the crontab's owner.
    EXPECT_EQ(ReadFile(home + "/ran-as.txt"), user + "\n");
    testsupport::Run("crontab -u " + user + " -r; userdel -r " + user + " 2>/dev/null");
}
