// The command line as a user meets it: the real sheetmere run for each mistake (standard
// error, exit code, log), exports from arguments alone compared cell by cell with the same
// export from a session file, and a script made by make_script= run as cron runs it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "automation/CmdLineArguments.h"
#include "automation/ExportSupport.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {
// Three rows, one with a non-ASCII name and one with a negative price; the runs below report them
// as "wrote 3 rows".
const char* kShop =
    "create table items (id integer primary key, name text, price numeric(10,2));"
    "insert into items values (1, 'Teapot', 24.90), (2, 'Cup', 6.5), (3, 'Søren', -3);";

struct TCmdRun {
    int code;
    std::string err;  // standard error
    std::string log;
};

// Runs sheetmere in a folder (settings kept in it) and keeps standard error apart.
TCmdRun RunIn(const std::string& folder, const TempDir& home, const std::vector<std::string>& args) {
    // Standard error goes to its own file and standard output is thrown away, so err holds only
    // what the program writes to standard error.
    std::string errFile = home.File("stderr.txt");
    // cd makes relative arguments resolve in folder. HOME and XDG_CONFIG_HOME point into the
    // temporary folder, so settings written by a run stay there.
    std::string cmd = "cd " + ShellQuote(folder) + " && HOME=" + ShellQuote(home.Path()) +
                      " XDG_CONFIG_HOME=" + ShellQuote(home.File(".config")) + " " + ShellQuote(ExePath());
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " 2>" + ShellQuote(errFile) + " >/dev/null";
    TCmdRun r;
    r.code = testsupport::Run(cmd);
    r.err = ReadFile(errFile);
    std::string log = home.File("run.log");
    r.log = FileExists(log) ? ReadFile(log) : "";
    // Removing the log lets the next run's log start empty; the cases that expect no log file at
    // all depend on this.
    std::remove(log.c_str());
    return r;
}

std::string TableSession(const std::string& table, const std::string& dest, const std::string& db,
                         const std::string& extra = "") {
    // Session lines end in CRLF and extra is appended after SheetName. An empty db passes an empty
    // source part, which gives a session with no [SourceDB] section.
    return Session("ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=" + table +
                       "\r\nDestFile=" + dest + "\r\nSheetName=" + table + "\r\n" + extra,
                   db.empty() ? "" : SqliteSourceDb(db));
}
}  // namespace

// Each case runs the real program and checks the exit code, a piece of standard error and a line
// of the log. An unknown name is a warning: with the session spelled right the run still exits 0.
// When the misspelling leaves no session, it ends with code 2 and no log.
TEST(CmdLine, EachMistakeIsNamedOnStandardErrorWithItsExitCodeAndLog) {
    TempDir dir;
    MakeSqliteFile(dir.File("shop.db"), kShop);
    // Replace and no record limit, so repeated runs of items.uld give the same workbook.
    WriteFile(dir.File("items.uld"), TableSession("items", "items.xlsx", "shop.db", "SaveType=Replace\r\nRecordLimit=0\r\n"));
    WriteFile(dir.File("nodb.uld"), TableSession("items", "nodb.xlsx", ""));
    // An empty file is not a valid session. A file of blank lines is an empty workspace. ws.txt
    // lists nodb.uld first, so the workspace stops at its logon. An empty damaged.xlsx is a target
    // that exists but is not a workbook.
    WriteFile(dir.File("x.txt"), "");
    WriteFile(dir.File("empty.txt"), "\n\n");
    WriteFile(dir.File("ws.txt"), "nodb.uld\nitems.uld\n");
    WriteFile(dir.File("csv.uld"), TableSession("items", "items.csv", "shop.db"));
    WriteFile(dir.File("damaged.uld"), TableSession("items", "damaged.xlsx", "shop.db"));
    WriteFile(dir.File("damaged.xlsx"), "");
    std::string log = "logfile=" + dir.File("run.log");
    // Standard error names files by absolute path, while the log keeps the name as given, for
    // example "session file: missing.uld".
    std::string abs = dir.Path() + "/";
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;     // a line of standard error
        std::string logged;  // a line of the log ("" none; "-" no log file at all)
        // Text the log must not contain; a missing or invalid session stops the run before any
        // logon is tried.
        std::string notLogged = "";
    };
    const Case cases[] = {
        {{"sesion=items.uld", "logfle=x.log"}, 2, "sheetmere: warning: unknown argument 'sesion' (did you mean 'session'?)\n", "-"},
        {{"--sesion", "items.uld"}, 2, "sheetmere: warning: unknown argument 'sesion' (did you mean 'session'?)\n", "-"},
        {{"databse=shop.db", "dbtype=SQLite", "session=items.uld", log}, 0,
         "sheetmere: warning: unknown argument 'databse' (did you mean 'database'?)\n",
         "] [warn]\tunknown argument 'databse' (did you mean 'database'?)\r\n"},
        {{"--session=missing.uld", log}, 1, "sheetmere: error: session file " + abs + "missing.uld does not exist\n",
         "[error]\tsession file: missing.uld not exists.", "Can not logon"},
        {{"--session", "missing.uld", "--logfile", dir.File("run.log")}, 1,
         "sheetmere: error: session file " + abs + "missing.uld does not exist\n", "[error]\tsession file: missing.uld not exists."},
        {{"session=x.txt", log}, 1, "sheetmere: error: invalid session file: " + abs + "x.txt", "[error]\tinvalid session file: x.txt",
         "Can not logon"},
        {{"session=nodb.uld", log}, 1, "sheetmere: error: no logon values: give dbtype= and database=",
         "[error]\tCan not logon Source DB, no cmd params, no ini values."},
        {{"dbtype=Foo", "session=items.uld", log}, 1,
         "sheetmere: error: unknown database type (dbtype=Foo); known types: Oracle, PostgreSQL, SQLite\n", ""},
        {{"dbtype=SQLite", "database=nothere.db", "session=items.uld", log}, 1, "sheetmere: error: cannot log on to " + abs + "nothere.db: ",
         "[error]\tCan not via cmd login database"},
        {{"dbtype=SQLite", "database=shop.db", "table=nothere", "out=o.xlsx", log}, 1,
         "sheetmere: error: nothere: no such table: nothere\n", "] Convert Failed"},
        // Without a log file errors still reach standard error.
        {{"dbtype=SQLite", "database=shop.db", "table=nothere", "out=o.xlsx"}, 1,
         "sheetmere: error: nothere: no such table: nothere\n", "-"},
        {{"dbtype=SQLite", "database=shop.db", "table=items", "out=o.csv", log}, 1,
         "sheetmere: error: out=o.csv: the workbook's name must end in .xlsx, .xlsm or .xls\n", ""},
        {{"session=items.uld", "logfile=" + abs + "no/such/folder/run.log"}, 1,
         "sheetmere: error: cannot write the log file " + abs + "no/such/folder/run.log: No such file or directory\n", "-"},
        {{"workspace=empty.txt", log}, 1, "sheetmere: error: workspace file " + abs + "empty.txt is empty",
         "[error]\tworkspace file: empty.txt is empty."},
        {{"workspace=ws.txt", log}, 1, "sheetmere: error: A workspace logs on once",
         "[error]\tCan not logon Source DB, no cmd params, no ini values."},
        {{"session=csv.uld", log}, 1,
         "sheetmere: error: items: Cannot write " + abs + "items.csv: the supported workbook extensions are .xlsx, .xlsm and .xls\n",
         "] Convert Failed"},
        {{"session=damaged.uld", log}, 1,
         "sheetmere: error: items: " + abs + "damaged.xlsx is not a valid .xlsx file (it is empty or damaged)", "] Convert Failed",
         "not supported"},
        {{"session=items.uld", log}, 0, "sheetmere: wrote 3 rows to " + abs + "items.xlsx [items]\n", "] End Convert"},
    };
    for (const auto& c : cases) {
        std::string label;
        for (const auto& a : c.args) label += a + " ";
        TCmdRun r = RunIn(dir.Path(), dir, c.args);
        EXPECT_EQ(r.code, c.code) << label << "\n" << r.err << r.log;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << label << "\n" << r.err;
        // "-" asks for no log at all; RunIn gives "" both for a missing and for an empty log file.
        if (c.logged == "-")
            EXPECT_EQ(r.log, "") << label;
        else if (!c.logged.empty())
            EXPECT_NE(r.log.find(c.logged), std::string::npos) << label << "\n" << r.log;
        if (!c.notLogged.empty()) EXPECT_EQ(r.log.find(c.notLogged), std::string::npos) << label << "\n" << r.log;
    }
    // -q keeps a successful run silent.
    EXPECT_EQ(RunIn(dir.Path(), dir, {"-q", "session=items.uld"}).err, "");
    // quiet=1 is the same switch as -q and --quiet.
    EXPECT_EQ(RunIn(dir.Path(), dir, {"quiet=1", "session=items.uld"}).err, "");
}

// Every known argument must appear in the help as "  name=" or "  --name". The names in the loop
// below are checked by their name= form alone. NearestArgument gives "" when nothing is close.
TEST(CmdLine, HelpListsEveryArgument) {
    std::string out;
    ASSERT_EQ(testsupport::Run(ShellQuote(ExePath()) + " --help", &out), 0);
    for (const auto& a : KnownArguments()) {
        std::string name = a.Name;
        bool listed = out.find("  " + name + "=") != std::string::npos || out.find("  --" + name) != std::string::npos;
        EXPECT_TRUE(listed) << name << "\n" << out;
    }
    for (const char* name : {"source_sql", "dest_sql", "make_script", "save_session", "query_file"})
        EXPECT_NE(out.find(std::string("  ") + name + "="), std::string::npos) << name;
    EXPECT_EQ(NearestArgument("sesion"), "session");
    EXPECT_EQ(NearestArgument("logfle"), "logfile");
    EXPECT_EQ(NearestArgument("qurey"), "query");
    EXPECT_EQ(NearestArgument("zzzzzzzzzz"), "");
}

TEST(CmdLine, ArgumentExportsMatchTheSameExportFromSessionFiles) {
    TempDir dir;
    MakeSqliteFile(dir.File("shop.db"), kShop);
    // The table: from arguments, and from a session file.
    TCmdRun r = RunIn(dir.Path(), dir, {"dbtype=SQLite", "database=shop.db", "table=items", "out=args.xlsx"});
    // The same table is exported once from arguments alone and once from a session file, and the
    // two workbooks must match.
    ASSERT_EQ(r.code, 0) << r.err;
    WriteFile(dir.File("items.uld"), TableSession("items", "file.xlsx", "shop.db", "SaveType=Replace\r\nRecordLimit=0\r\n"));
    r = RunIn(dir.Path(), dir, {"session=items.uld"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Dump gives each sheet's rows as type:value cells joined by "|", header first, so 3 items
    // make 4 rows; numbers carry one decimal, as in n:1.0.
    auto fromArgs = Dump(dir.File("args.xlsx"));
    EXPECT_EQ(fromArgs, Dump(dir.File("file.xlsx")));
    ASSERT_EQ(fromArgs["items"].size(), 4u);
    EXPECT_EQ(fromArgs["items"][1], "n:1.0|s:Teapot|n:24.9");

    // A query, from a query file, into a named sheet; the same query in a session file.
    WriteFile(dir.File("q.sql"), "select name, price * 2 as twice\nfrom items where id < 3 order by id");
    // --name value, --name=value and name=value forms may be mixed in one run; query_file reads
    // the SQL from a file.
    r = RunIn(dir.Path(), dir, {"--dbtype", "SQLite", "--database=shop.db", "query_file=q.sql", "sheet=Q", "out=qa.xlsx"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("sheetmere: wrote 2 rows to " + dir.File("qa.xlsx") + " [Q]\n"), std::string::npos) << r.err;
    WriteFile(dir.File("q.ulq"), Session("ConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\n"
                                         "Sql=select name, price * 2 as twice{<br>}from items where id < 3 order by id\r\n"
                                         "DestFile=qf.xlsx\r\nSheetName=Q\r\n",
                                         SqliteSourceDb("shop.db")));
    // The session holds the same query, its newline written as {<br>}.
    r = RunIn(dir.Path(), dir, {"session=q.ulq"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Dump(dir.File("qa.xlsx")), Dump(dir.File("qf.xlsx")));
    // price * 2: 24.90 gives 49.8 and 6.5 gives 13.0.
    EXPECT_EQ(Dump(dir.File("qa.xlsx"))["Q"], (std::vector<std::string>{"s:name|s:twice", "s:Teapot|n:49.8", "s:Cup|n:13.0"}));

    // replace=0 adds the rows after the sheet's last row; the default replaces it.
    r = RunIn(dir.Path(), dir, {"dbtype=SQLite", "database=shop.db", "query=select name, price * 2 from items where id = 3",
                                "sheet=Q", "replace=0", "out=qa.xlsx"});
    // Row 3 (Søren, -3 * 2 = -6.0) is added after the header and two rows, giving 4.
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Dump(dir.File("qa.xlsx"))["Q"].back(), "s:Søren|n:-6.0");
    EXPECT_EQ(Dump(dir.File("qa.xlsx"))["Q"].size(), 4u);

    // save_session= writes the session (with its logon); run=0 only writes it. Run later
    // from another folder, the file gives the same workbook.
    ForceDirectories(dir.File("elsewhere"));
    r = RunIn(dir.Path(), dir, {"dbtype=SQLite", "database=shop.db", "table=items", "out=saved.xlsx",
                                "save_session=saved.uld", "run=0"});
    ASSERT_EQ(r.code, 0) << r.err;
    // run=0 saves the session and writes no workbook.
    EXPECT_FALSE(FileExists(dir.File("saved.xlsx")));
    std::string saved = ReadFile(dir.File("saved.uld"));
    EXPECT_NE(saved.find("SourceTable=items"), std::string::npos) << saved;
    EXPECT_NE(saved.find("[SourceDB]"), std::string::npos) << saved;
    // The database is stored with its absolute path, so the session still works when run from the
    // elsewhere folder.
    EXPECT_NE(saved.find("Database=" + dir.File("shop.db")), std::string::npos) << saved;
    struct stat st;
    ASSERT_EQ(stat(dir.File("saved.uld").c_str(), &st), 0);
    // The saved session carries the logon values and may be read only by its owner.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    r = RunIn(dir.File("elsewhere"), dir, {"session=../saved.uld"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Dump(dir.File("saved.xlsx")), fromArgs);
}

TEST(CmdLine, HandWrittenSessionsDefaultsRelativePathsFollowOnSheetsAndLockFiles) {
    TempDir dir;
    ForceDirectories(dir.File("job/out"));
    ForceDirectories(dir.File("cron"));
    // 66000 rows, more than the 65536 a sheet of the old format holds; s has five rows for the
    // record-limit case.
    MakeSqliteFile(dir.File("job/big.db"),
                   "create table t (n integer);"
                   "with recursive c(n) as (select 1 union all select n + 1 from c where n < 66000) "
                   "insert into t select n from c;"
                   "create table s (n integer); insert into s values (1), (2), (3), (4), (5);");
    // No SaveType, no RecordLimit, paths relative to the session's folder; run from another.
    WriteFile(dir.File("job/t.uld"), TableSession("t", "out/t.xlsx", "big.db"));
    // Run twice: with no SaveType the second run replaces the sheet, so it still has 66000 rows
    // plus the header.
    for (int run = 0; run < 2; ++run) {
        TCmdRun r = RunIn(dir.File("cron"), dir, {"session=../job/t.uld"});
        ASSERT_EQ(r.code, 0) << r.err;
        // The count on standard error is printed with a thousands separator.
        EXPECT_NE(r.err.find("sheetmere: wrote 66,000 rows to " + dir.File("job/out/t.xlsx") + " [t]\n"),
                  std::string::npos) << r.err;
    }
    // Replaced, not appended, and one sheet: the format's maximum, not 65536 rows a sheet.
    auto sheets = Dump(dir.File("job/out/t.xlsx"));
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets["t"].size(), 66001u);

    // An explicit limit keeps its meaning: follow-on sheets, named in the log and on stderr.
    WriteFile(dir.File("job/s.uld"), TableSession("s", "out/s.xlsx", "big.db", "RecordLimit=3\r\n"));
    // With RecordLimit=3 the five rows of s spread over s, s_2 and s_3, named on standard error
    // and in the log.
    TCmdRun r = RunIn(dir.File("cron"), dir, {"session=../job/s.uld", "logfile=" + dir.File("run.log")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find(" [s, s_2, s_3]\n"), std::string::npos) << r.err;
    EXPECT_NE(r.log.find("] Rows continued on sheets: s_2, s_3\r\n"), std::string::npos) << r.log;

    // A workspace's sessions resolve against the workspace's folder.
    WriteFile(dir.File("job/ws.txt"), "s.uld\nt.uld\n");
    // Relative names in ws.txt resolve against job, not against cron where the program runs; the
    // log names each session it runs.
    r = RunIn(dir.File("cron"), dir, {"workspace=../job/ws.txt", "session=../job/s.uld", "logfile=" + dir.File("run.log")});
    ASSERT_EQ(r.code, 0) << r.err << r.log;
    EXPECT_NE(r.log.find("] [info]\ts.uld\r\n"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("] [info]\tt.uld\r\n"), std::string::npos) << r.log;

    // A lock file of LibreOffice or Excel beside the target: warned, written anyway.
    for (const char* lock : {".~lock.s.xlsx#", "~$s.xlsx"}) {
        // Lock files named .~lock.NAME# and ~$NAME beside the target only raise a warning, on
        // standard error and in the log, and the run still writes the file and exits 0.
        WriteFile(dir.File(std::string("job/out/") + lock), "x");
        r = RunIn(dir.File("cron"), dir, {"session=../job/s.uld", "logfile=" + dir.File("run.log")});
        EXPECT_EQ(r.code, 0) << r.err;
        std::string warning = "file " + dir.File("job/out/s.xlsx") + " is open in another program (lock file " + lock +
                              "); writing it anyway";
        EXPECT_NE(r.err.find("sheetmere: warning: " + warning + "\n"), std::string::npos) << r.err;
        EXPECT_NE(r.log.find("] Warning: " + warning + "\r\n"), std::string::npos) << r.log;
        // Removed so each lock name is tested on its own.
        std::remove(dir.File(std::string("job/out/") + lock).c_str());
    }
}

// make_script= writes a script, puts the logon values given as arguments into the session (DBType,
// and Database as an absolute path), and writes no workbook.
TEST(CmdLine, ScriptFromMakeScriptRunsUnderCronsEmptyEnvironment) {
    TempDir dir;
    ForceDirectories(dir.File("data"));
    MakeSqliteFile(dir.File("data/shop.db"), kShop);
    WriteFile(dir.File("data/items.uld"), TableSession("items", "items.xlsx", ""));
    TCmdRun r = RunIn(dir.Path(), dir, {"make_script=nightly.sh", "session=data/items.uld", "dbtype=SQLite",
                                        "database=data/shop.db"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::string script = ReadFile(dir.File("nightly.sh"));
    // Absolute paths only: cron starts the script in the home folder.
    EXPECT_NE(script.find("session='" + dir.File("data/items.uld") + "'"), std::string::npos) << script;
    // With no logfile= the log is the session's name with .log, next to the session.
    EXPECT_NE(script.find("logfile='" + dir.File("data/items.log") + "'"), std::string::npos) << script;
    std::string session = ReadFile(dir.File("data/items.uld"));
    EXPECT_NE(session.find("DBType=SQLite"), std::string::npos) << session;
    EXPECT_NE(session.find("Database=" + dir.File("data/shop.db")), std::string::npos) << session;

    std::string out;
    // env -i clears the environment except HOME, and cd / changes the working folder, so the
    // script must work with absolute paths alone.
    int code = testsupport::Run("cd / && env -i HOME=" + ShellQuote(dir.Path()) + " " + ShellQuote(dir.File("nightly.sh")) +
                                    " 2>&1",
                                &out);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("sheetmere: wrote 3 rows to " + dir.File("data/items.xlsx") + " [items]"), std::string::npos) << out;
    EXPECT_NE(ReadFile(dir.File("data/items.log")).find("] Total Convert Records: 3\r\n"), std::string::npos);
    EXPECT_EQ(Dump(dir.File("data/items.xlsx"))["items"].size(), 4u);

    // A session with neither a [SourceDB] section nor logon values cannot make a script.
    WriteFile(dir.File("bare.uld"), TableSession("items", "x.xlsx", ""));
    r = RunIn(dir.Path(), dir, {"make_script=bare.sh", "session=bare.uld"});
    // Exit code 1 and no script written when there is no logon to save.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("which has no [SourceDB] section yet"), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("bare.sh")));
}

TEST(CmdLine, PostgresPasswordsStayOutOfTheCommandLine) {
    const TPgServer pg = PostgresServer();
    // Runs only when a PostgreSQL test server can be reached.
    if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
    const std::string &conn = pg.Conn, &host = pg.Host, &port = pg.Port, &db = pg.Db, &user = pg.User,
                      &pass = pg.Password;
    ASSERT_FALSE(pass.empty());
    TempDir dir;
    ASSERT_EQ(testsupport::Run("psql -q -v ON_ERROR_STOP=1 " + ShellQuote(conn) + " -c " +
                               ShellQuote("drop table if exists cmd_orders; create table cmd_orders (id int, amount numeric(8,2));"
                                          "insert into cmd_orders values (1, 9.5), (2, 20);") +
                               " 2>&1"),
              0);
    std::vector<std::string> logon = {"dbtype=PostgreSQL", std::string("server=") + host, std::string("port=") + port,
                                      std::string("database=") + db, std::string("username=") + user};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = logon;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // A wrong password: the server's words, on standard error, and the log's line as ever.
    TCmdRun r = RunIn(dir.Path(), dir, with({"password=wrong", "schema=public", "table=cmd_orders", "out=o.xlsx",
                                             "logfile=" + dir.File("run.log")}));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(std::string("sheetmere: error: cannot log on to ") + db + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("password authentication failed for user \"") + user + "\""), std::string::npos)
        << r.err;
    EXPECT_NE(r.log.find("[error]\tCan not via cmd login database "), std::string::npos) << r.log;

    // No password on the command line: libpq finds it in PGPASSWORD, or in ~/.pgpass.
    std::string run = "cd " + ShellQuote(dir.Path()) + " && HOME=" + ShellQuote(dir.Path()) + " XDG_CONFIG_HOME=" +
                      ShellQuote(dir.File(".config")) + " %s " + ShellQuote(ExePath());
    for (const auto& a : with({"schema=public", "table=cmd_orders", "out=%s.xlsx"})) run += " " + ShellQuote(a);
    run += " 2>&1";
    auto command = [&](const std::string& env, const std::string& out) {
        std::string c = run;
        c.replace(c.find("%s"), 2, env);
        c.replace(c.find("%s"), 2, out);
        return c;
    };
    std::string out;
    EXPECT_EQ(testsupport::Run(command("PGPASSWORD=" + ShellQuote(pass), "env"), &out), 0) << out;
    WriteFile(dir.File(".pgpass"), std::string(host) + ":" + port + ":" + db + ":" + user + ":" + pass + "\n");
    ::chmod(dir.File(".pgpass").c_str(), 0600);
    EXPECT_EQ(testsupport::Run(command("", "pgpass"), &out), 0) << out;
    auto rows = Dump(dir.File("pgpass.xlsx"))["cmd_orders"];
    EXPECT_EQ(rows, (std::vector<std::string>{"s:id|s:amount", "n:1.0|n:9.5", "n:2.0|n:20.0"}));
    // The password from PGPASSWORD and the one from .pgpass give the same workbook.
    EXPECT_EQ(Dump(dir.File("env.xlsx")), Dump(dir.File("pgpass.xlsx")));
}
