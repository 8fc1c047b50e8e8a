// The target workbook and its backup survive what can happen to a run: kill -9, SIGTERM
// and SIGHUP while it writes, a full disk, a second run into the same file, several items
// into one file; and a damaged settings store does not stop the program.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "automation/ExportSupport.h"
#include "platform/FileLock.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
std::string TableSession(const std::string& table, const std::string& dest) {
    return Session("ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=" + table +
                       "\r\nDestFile=" + dest + "\r\nSheetName=" + table + "\r\nSaveType=Replace\r\nRecordLimit=0\r\n",
                   SqliteSourceDb("d.db"));
}

// A table of rows rows with a few columns of text and numbers.
std::string RowsSql(const std::string& table, int rows) {
    return "create table " + table + " (id integer, name text, amount real, note text);"
           "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(rows) +
           ") insert into " + table + " select i, 'name ' || i, i * 1.5, hex(randomblob(12)) from n;";
}

// Starts sheetmere in dir as its own process; fileLimit > 0 sets a file-size limit (with
// SIGXFSZ ignored, so writes past it fail with EFBIG as on a full disk).
pid_t Start(const TempDir& dir, const std::vector<std::string>& args, long fileLimit = 0,
            const std::vector<std::string>& env = {}) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.Path().c_str()) != 0) _exit(126);
    setenv("HOME", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", dir.File(".config").c_str(), 1);
    for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
    if (fileLimit > 0) {
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = {static_cast<rlim_t>(fileLimit), static_cast<rlim_t>(fileLimit)};
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    std::vector<char*> argv;
    std::string exe = ExePath();
    argv.push_back(exe.data());
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the file is a whole zip package with its sheets' XML intact (zipfile checks
// every entry's CRC).
bool WholePackage(const std::string& path) {
    std::string out;
    return RunPython("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1])\nsys.exit(1 if z.testzip() else 0)",
                     {path}, &out) == 0;
}

std::vector<std::string> Leftovers(const TempDir& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.Path().c_str());
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.find(".smtmp") != std::string::npos || n.find(".lock") != std::string::npos) names.push_back(n);
    }
    closedir(d);
    return names;
}

struct TFixture {
    TempDir dir;
    std::string target, backup, original, goodBackup;
    // t.xlsx holds sheet "small"; t.xlsx.bak is a good older backup.
    explicit TFixture(int bigRows) : target(dir.File("t.xlsx")), backup(dir.File("t.xlsx.bak")) {
        MakeSqliteFile(dir.File("d.db"), RowsSql("small", 20) + RowsSql("big", bigRows) + RowsSql("other", bigRows));
        WriteFile(dir.File("small.uld"), TableSession("small", "t.xlsx"));
        WriteFile(dir.File("big.uld"), TableSession("big", "t.xlsx"));
        WriteFile(dir.File("other.uld"), TableSession("other", "t.xlsx"));
        EXPECT_EQ(RunSheetmere(dir, {"session=small.uld"}).code, 0);
        goodBackup = ReadFile(target);
        EXPECT_EQ(RunSheetmere(dir, {"session=small.uld"}).code, 0);
        original = ReadFile(target);
        EXPECT_EQ(ReadFile(backup), goodBackup);
    }
    void Restore() {
        WriteFile(target, original);
        WriteFile(backup, goodBackup);
    }
};
}  // namespace

// Item killed while it writes: the target is the old file or the whole new one, never half
// of one, and the backup is never a damaged file. The next run cleans up what was left.
TEST(TargetSafety, KilledRunLeavesTheTargetWhole) {
    TFixture f(100000);
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Wait(Start(f.dir, {"session=big.uld"})), 0);
    auto full = std::chrono::steady_clock::now() - t0;
    const int signals[] = {SIGKILL, SIGTERM, SIGHUP};
    // Kill points at tenths of the first run's time; a run that was over before its kill
    // (the machine got faster) makes the later points earlier, and a few more are tried.
    auto span = full;
    int killedMidRun = 0;
    for (int attempt = 0; attempt < 15 && (attempt < 9 || killedMidRun < 5); ++attempt) {
        int k = attempt % 9 + 1;
        f.Restore();
        pid_t pid = Start(f.dir, {"session=big.uld"});
        std::this_thread::sleep_for(span * k / 10);
        kill(pid, signals[k % 3]);
        if (Wait(pid) >= 128)
            ++killedMidRun;
        else
            span = span * 3 / 4;
        std::string now = ReadFile(f.target);
        if (now != f.original) EXPECT_TRUE(WholePackage(f.target)) << "kill point " << k;
        std::string bak = ReadFile(f.backup);
        EXPECT_TRUE(bak == f.goodBackup || bak == f.original) << "kill point " << k;
    }
    EXPECT_GE(killedMidRun, 5);
    f.Restore();
    ASSERT_EQ(RunSheetmere(f.dir, {"session=big.uld"}).code, 0);
    EXPECT_TRUE(Leftovers(f.dir).empty()) << Leftovers(f.dir).front();
    EXPECT_EQ(SheetOrder(f.target), (std::vector<std::string>{"small", "big"}));
    EXPECT_EQ(ReadFile(f.backup), f.original);
}

// A full disk (a file-size limit here) while the backup is copied stops the item before
// anything is written; while the workbook is written it leaves the target as it was.
TEST(TargetSafety, FullDiskKeepsTargetAndBackup) {
    TFixture f(30000);
    long targetSize = static_cast<long>(f.original.size());
    // The backup copy does not fit.
    pid_t pid = Start(f.dir, {"session=big.uld", "logfile=full.log"}, targetSize / 2);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_EQ(ReadFile(f.target), f.original);
    EXPECT_EQ(ReadFile(f.backup), f.goodBackup);
    std::string log = ReadFile(f.dir.File("full.log"));
    EXPECT_NE(log.find("Cannot make the backup \"t.xlsx.bak\" of \"t.xlsx\", nothing was written: "), std::string::npos)
        << log;
    EXPECT_NE(log.find("File too large"), std::string::npos) << log;
    // The backup fits, the new workbook does not.
    pid = Start(f.dir, {"session=big.uld", "logfile=full2.log"}, targetSize + 4096);
    EXPECT_EQ(Wait(pid), 1);
    EXPECT_EQ(ReadFile(f.target), f.original);
    EXPECT_EQ(ReadFile(f.backup), f.original);
    log = ReadFile(f.dir.File("full2.log"));
    EXPECT_NE(log.find("File too large"), std::string::npos) << log;
    EXPECT_TRUE(Leftovers(f.dir).empty()) << Leftovers(f.dir).front();
}

// Two runs into one workbook at the same time: the second waits for the first, and both
// sheets are in the file. A run that waits in vain says who holds the file.
TEST(TargetSafety, OneWriterPerTarget) {
    TFixture f(20000);
    for (int trial = 0; trial < 3; ++trial) {
        f.Restore();
        pid_t a = Start(f.dir, {"session=big.uld"});
        pid_t b = Start(f.dir, {"session=other.uld"});
        EXPECT_EQ(Wait(a), 0);
        EXPECT_EQ(Wait(b), 0);
        auto sheets = SheetOrder(f.target);
        std::sort(sheets.begin(), sheets.end());
        EXPECT_EQ(sheets, (std::vector<std::string>{"big", "other", "small"})) << "trial " << trial;
    }
    auto sheets = Dump(f.target);
    EXPECT_EQ(sheets["big"].size(), 20001u);
    EXPECT_EQ(sheets["other"].size(), 20001u);
    f.Restore();
    long holder = 0;
    auto lock = TFileLock::Acquire(f.target + ".lock", 1, holder);
    ASSERT_NE(lock, nullptr);
    TRun r = RunSheetmere(f.dir, {"session=small.uld"}, true, "SHEETMERE_LOCK_WAIT=1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.log.find("\"t.xlsx\" is being written by another Sheetmere run (pid " + std::to_string(getpid()) + ")"),
              std::string::npos)
        << r.log;
    EXPECT_EQ(ReadFile(f.target), f.original);
    EXPECT_EQ(ReadFile(f.backup), f.goodBackup);
}

// Several tables into sheets of one workbook: the backup holds the file as it was before
// the run, not as it was before the last table.
TEST(TargetSafety, OneBackupOfTheOriginalPerRun) {
    TFixture f(10);
    WriteFile(f.dir.File("set.ula"),
              Session("ConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\nDestType=ExcelSet\r\n"
                      "SelectedItems=big,other\r\nDestFolder=.\r\nDestFile=t.xlsx\r\n"
                      "FileType=Xlsx (Excel 2007)\r\nStoreType=1 Table 1 Sheet\r\nRecordLimit=0\r\n",
                      SqliteSourceDb("d.db")));
    TRun r = RunSheetmere(f.dir, {"session=set.ula"});
    ASSERT_EQ(r.code, 0) << r.log;
    EXPECT_EQ(SheetOrder(f.target), (std::vector<std::string>{"small", "big", "other"}));
    EXPECT_EQ(ReadFile(f.backup), f.original);

    // A damaged target is no backup: it does not replace the good one.
    WriteFile(f.target, f.original.substr(0, f.original.size() / 2));
    r = RunSheetmere(f.dir, {"session=set.ula"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(ReadFile(f.backup), f.original);
}

// A damaged settings store is read around with a warning; the run's log is the user's alone.
TEST(TargetSafety, DamagedRegistryValuesAndOwnerOnlyLog) {
    TFixture f(5);
    std::string store = f.dir.File(".config/Sheetmere/registry.ini");
    for (const char* value : {"Item0=d:abc", "Item0=d:99999999999999999999", "Item0=s:%zz", "Item0=d:5"}) {
        WriteFile(store, std::string("[Software\\Quorvane\\Sheetmere]\nNotShowLaunch=s:zz\n"
                                     "[Software\\Quorvane\\Sheetmere\\TableSessions]\n") +
                             value + "\n");
        std::remove(f.dir.File("new.log").c_str());
        TRun r = RunSheetmere(f.dir, {"session=small.uld", "logfile=new.log"}, false);
        EXPECT_EQ(r.code, 0) << value << "\n" << r.out;
        std::string log = ReadFile(f.dir.File("new.log"));
        EXPECT_NE(log.find("[warn]\tIgnored"), std::string::npos) << value << "\n" << log;
        struct stat st;
        ASSERT_EQ(stat(f.dir.File("new.log").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

// The database connection breaks during an export: the item fails at once with one error
// line, instead of counting every later read as a bad row and writing the rows read so
// far as if the table had ended.
TEST(TargetSafety, LostConnectionEndsTheItem) {
    const TPgServer pg = PostgresServer();
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    const std::string &conn = pg.Conn, &host = pg.Host, &port = pg.Port, &db = pg.Db, &user = pg.User,
                      &pass = pg.Password;
    std::string psql = "psql -qAt -v ON_ERROR_STOP=1 " + ShellQuote(conn) + " -c ";
    // Past its first 20,000 rows the view takes 2 ms a row, but only for a FETCH: the
    // export's reading is then still on the server when the session is ended, however
    // loaded the machine, while the preview and the count go at full speed.
    ASSERT_EQ(testsupport::Run(psql + ShellQuote(
                  "drop view if exists lost_rows; drop table if exists lost_rows_base;"
                  " create table lost_rows_base as select i as id, md5(i::text) as note from generate_series(1, 100000) i;"
                  " create or replace function lost_rows_pause() returns boolean volatile language plpgsql as $$"
                  " begin if current_query() like 'FETCH FORWARD%' then perform pg_sleep(0.002); end if;"
                  " return true; end $$;"
                  " create view lost_rows as select id, note from lost_rows_base where id <= 20000 or lost_rows_pause();") +
                  " 2>&1"),
              0);
    TempDir dir;
    std::string keys = "ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceSchema=public\r\n"
                       "SourceTable=lost_rows\r\nDestFile=t.xlsx\r\nSheetName=Rows\r\nSaveType=Replace\r\n"
                       "RecordLimit=0\r\nErrorsToAllow=0\r\n";
    WriteFile(dir.File("lost.uld"), Session(keys, ""));
    pid_t pid = Start(dir, {"session=lost.uld", "logfile=lost.log", "dbtype=PostgreSQL", std::string("server=") + host,
                            std::string("port=") + port, std::string("database=") + db,
                            std::string("username=") + user, std::string("password=") + pass});
    // Once the export's reading waits on the slow rows (the only FETCH that lasts), the
    // server ends its session.
    std::string ended;
    for (int i = 0; i < 1200 && ended.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        testsupport::Run(psql + ShellQuote("select pg_terminate_backend(pid) from pg_stat_activity where state = 'active'"
                              " and query like 'FETCH FORWARD%' and now() - query_start > interval '0.5 second'"
                              " and pid <> pg_backend_pid()") + " 2>&1",
            &ended);
    }
    ASSERT_FALSE(ended.empty()) << "the export never fetched";
    EXPECT_EQ(Wait(pid), 1);
    std::string log = ReadFile(dir.File("lost.log"));
    // At most the one line that ends the item, never one per later read.
    size_t readErrors = 0;
    for (size_t at = log.find("Read Data Error"); at != std::string::npos; at = log.find("Read Data Error", at + 1))
        ++readErrors;
    EXPECT_LE(readErrors, 1u) << log.substr(0, 3000);
    // The server's own words vary with the moment: "terminating connection ..." or
    // "server closed the connection unexpectedly".
    EXPECT_NE(log.find("connection"), std::string::npos) << log.substr(0, 3000);
    EXPECT_NE(log.find("Convert Failed"), std::string::npos) << log.substr(0, 3000);
    EXPECT_LT(log.size(), 5000u) << log.substr(0, 3000);
    EXPECT_FALSE(FileExists(dir.File("t.xlsx")));  // the rows read so far are not the table
    EXPECT_TRUE(Leftovers(dir).empty()) << Leftovers(dir).front();
    testsupport::Run(psql + ShellQuote("drop view lost_rows; drop function lost_rows_pause(); drop table lost_rows_base"));
}
