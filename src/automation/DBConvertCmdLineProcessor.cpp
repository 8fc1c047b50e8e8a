/*
 * Carries out a database export run from the command line. DoExecute picks one mode from the
 * arguments (a script, an export described by arguments, a workspace, one session or a SQL file),
 * checks the files named, logs on, and runs the work. Sessions are opened and run with the current
 * folder set to their own, so their relative paths resolve there. LeaveFolder goes back to the
 * start folder afterwards and on exceptions. Outcomes are recorded through NoteSuccess and
 * NoteFailure, with a closing line on standard error and the full messages in the log.
 */
#include "automation/DBConvertCmdLineProcessor.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/Logger.h"
#include "automation/CmdLineReporter.h"
#include "automation/ConvertSessionCmdHandler.h"
#include "base/StrUtil.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "db/SqlRunText.h"
#include "db/UniSqlExecutor.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/LegacyText.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"

// Returns to the start folder in case the process is still inside a session's folder.
TDBConvertCmdLineProcessor::~TDBConvertCmdLineProcessor() { LeaveFolder(); }

// The order is fixed: make_script, then an argument export, then workspace, session and the SQL
// files. Only a failed logon returns false; other failures are recorded in the outcome.
bool TDBConvertCmdLineProcessor::DoExecute() {
    SessionFile = Value("session");
    SessionPath = AbsoluteArgumentPath(SessionFile);
    WorkspaceFile = Value("workspace");
    bool argumentExport = false;
    // Any of these means the export is described by the arguments, not by a session file.
    for (const char* name : {"table", "query", "query_file", "out", "save_session"})
        if (!Value(name).empty()) argumentExport = true;
    bool script = !Value("make_script").empty();
    // Nothing named to run: no logon either (the exit code tells the caller).
    bool anything = argumentExport || script;
    for (const char* name : {"workspace", "session", "source_sql", "dest_sql", "sql"})
        if (!Value(name).empty()) anything = true;
    // Nothing named: the outcome stays roNothingRun.
    if (!anything) return true;
    if (script) {
        MakeScript();
        return true;
    }
    if (argumentExport) {
        RunArgumentExport();
        return true;
    }
    // Files named on the command line are checked before any logon: a mistyped path is
    // reported as what it is, not as a logon without values.
    if (!WorkspaceFile.empty()) {
        std::string path = AbsoluteArgumentPath(WorkspaceFile);
        if (!FileExists(path)) {
            Error("workspace file: " + WorkspaceFile + " not exists.", "workspace file " + path + " does not exist");
            NoteFailure();
            return true;
        }
        bool listsAny = false;
        for (const auto& entry : WorkspaceEntries()) listsAny = listsAny || !Trim(entry.first).empty();
        if (!listsAny) {
            Error("workspace file: " + WorkspaceFile + " is empty.",
                  "workspace file " + path + " is empty: it lists no session files, one path per line");
            NoteFailure();
            return true;
        }
    } else if (!SessionFile.empty() && !CheckSessionFile()) {
        return true;
    }
    // Its error has already been reported by Logon.
    if (!Logon()) {
        NoteFailure();
        return false;
    }
    // Workspace comes before session, and session before the SQL files; the three SQL arguments
    // differ only in which database runs the script.
    if (!WorkspaceFile.empty()) {
        RunWorkspace();
    } else if (!SessionFile.empty()) {
        RunSession();
    } else if (!Value("source_sql").empty()) {
        SqlFile = AbsoluteArgumentPath(Value("source_sql"));
        SqlTarget = "source";
        RunSqlFile();
    } else if (!Value("dest_sql").empty()) {
        SqlFile = AbsoluteArgumentPath(Value("dest_sql"));
        SqlTarget = "dest";
        RunSqlFile();
    } else if (!Value("sql").empty()) {
        SqlFile = AbsoluteArgumentPath(Value("sql"));
        SqlTarget = "check";
        RunSqlFile();
    }
    return true;
}

// Any argument whose name contains "database" or "server", in any letter case (sqlite_database=
// for example), puts the logon on the command line, even when its value is empty.
bool TDBConvertCmdLineProcessor::HasLogonValues() const {
    for (const auto& a : FArguments) {
        auto eq = a.find('=');
        std::string name = LowerCase(a.substr(0, eq == std::string::npos ? a.size() : eq));
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionFileHasSection(const std::string& section) const {
    if (SessionPath.empty()) return false;
    for (const auto& s : TIniFile(SessionPath).ReadSections())
        if (SameText(s, section)) return true;
    return false;
}

// Each non-blank line becomes a pair: the line as written, for messages, and its path made
// absolute against the workspace's folder. For example, "s/a.uld" in /w/list.txt gives /w/s/a.uld.
// Carriage returns before line feeds are dropped.
std::vector<std::pair<std::string, std::string>> TDBConvertCmdLineProcessor::WorkspaceEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::string path = AbsoluteArgumentPath(WorkspaceFile);
    std::string folder = ExtractFilePath(path);
    std::string text;
    ReadTextFile(path, text);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines separate, they name no session.
        if (TrimSpace(line).empty()) continue;
        // The sessions of a workspace resolve against the workspace's folder.
        entries.emplace_back(line, AbsolutePathFrom(folder, line));
    }
    return entries;
}

// A file with no folder part leaves the current folder unchanged; a folder that cannot be entered
// raises.
void TDBConvertCmdLineProcessor::EnterFolderOf(const std::string& file) {
    std::string folder = ExtractFilePath(file);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0)
        throw Exception("Cannot enter the folder " + folder + " of " + file);
}

void TDBConvertCmdLineProcessor::LeaveFolder() {
    // The result is ignored, so this can run from the destructor and from catch blocks.
    if (!FStartFolder.empty()) (void)::chdir(FStartFolder.c_str());
}

// With no database set, the logon counts as done. Command-line values win over the session file.
// The source falls back to the TargetDB section when source and destination are the same factory.
bool TDBConvertCmdLineProcessor::Logon() {
    if (!SourceDB && !DestDB) return true;
    try {
        bool result = false;
        TNameValueList values = TNameValueList::FromLines(FArguments);
        bool hasValues = HasLogonValues();
        if (SourceDB) {
            TDBLogon* logon = SourceDB->GetLogon();
            if (hasValues) {
                result = logon->LogonFromParams(values);
            } else if (SessionFileHasSection("SourceDB")) {
                // A SQLite file named relative to the session is found from the session's folder.
                EnterFolderOf(SessionPath);
                result = logon->LogonFromIni(SessionPath, "SourceDB");
                // When LogonFromIni throws, the catch block below leaves the folder instead.
                LeaveFolder();
            } else if (DestDB == SourceDB && SessionFileHasSection("TargetDB")) {
                EnterFolderOf(SessionPath);
                result = logon->LogonFromIni(SessionPath, "TargetDB");
                LeaveFolder();
            } else {
                Error("Can not logon Source DB, no cmd params, no ini values.",
                      SessionFile.empty() ? "no logon values: give dbtype= and database= (see sheetmere --help)"
                                          : "no logon values: give dbtype= and database= (see sheetmere --help), or "
                                            "add a [SourceDB] section to " + SessionPath + " (make_script= writes one)");
                // For a workspace, the hint names the first listed session that has its own
                // [SourceDB] section, since such sections are not read here.
                if (!WorkspaceFile.empty()) {
                    std::string withLogon;
                    for (const auto& entry : WorkspaceEntries()) {
                        if (entry.second.empty() || !FileExists(entry.second)) continue;
                        for (const auto& s : TIniFile(entry.second).ReadSections())
                            if (SameText(s, "SourceDB") && withLogon.empty()) withLogon = entry.first;
                    }
                    if (!withLogon.empty())
                        Error("A workspace logs on once, before its sessions run: from the logon values of the "
                              "command line or from the [SourceDB] section of the session= file. The [SourceDB] "
                              "sections of the sessions it lists are not read; add session=" + withLogon + ".");
                }
                return false;
            }
            if (!result) return false;
        }
        // The destination logs on separately only when it is a different factory, and result then
        // holds the destination's logon.
        if (DestDB && DestDB != SourceDB) {
            TDBLogon* logon = DestDB->GetLogon();
            if (hasValues)
                result = logon->LogonFromParams(values);
            else if (SessionFileHasSection("TargetDB"))
                result = logon->LogonFromIni(SessionPath, "TargetDB");
            else {
                Error("Can not logon Target DB, no cmd params, no ini values.");
                return false;
            }
        }
        return result;
    } catch (const std::exception& e) {
        LeaveFolder();
        // A SQLite file is named by the path that was tried, not as written.
        std::string tried;
        // For SQLite only, the message names the path that was tried. This is sqlite_database= or
        // database= resolved against the start folder, or the session's Database value resolved
        // against the session's folder.
        if (SourceDB && SourceDB->GetLogon()->GetOption()->GetDBType() == "SQLite") {
            if (HasLogonValues()) {
                tried = Value("sqlite_database").empty() ? Value("database") : Value("sqlite_database");
                tried = AbsoluteArgumentPath(tried);
            } else if (!SessionPath.empty()) {
                tried = AbsolutePathFrom(ExtractFilePath(SessionPath),
                                         Trim(TIniFile(SessionPath).ReadString("SourceDB", "Database", "")));
            }
        }
        // The log keeps the original text, and standard error gets the plainer one.
        Error(e.what(), PlainLogonError(e.what(), tried));
        return false;
    }
}

// Rewrites the two logon failure forms, so "Can not via cmd login database shop. timeout" becomes
// "cannot log on to shop: timeout". The name is replaced by the tried path when one is given. Any
// other text, or one without ". " after the name, is returned unchanged.
std::string PlainLogonError(const std::string& message, const std::string& tried) {
    // "Can not via cmd login database shop. <the server's words>": the server's words are
    // the cause; the rest says where it happened.
    for (const char* head : {"Can not via cmd login database ", "Can not via ini login database "}) {
        std::string h = head;
        if (message.compare(0, h.size(), h) != 0) continue;
        std::string rest = message.substr(h.size());
        auto stop = rest.find(". ");
        if (stop == std::string::npos) break;
        std::string database = rest.substr(0, stop);
        if (!tried.empty()) database = tried;
        return "cannot log on to " + (database.empty() ? std::string("the database") : database) + ": " +
               rest.substr(stop + 2);
    }
    return message;
}

// Logon has already happened once. Each listed session then runs in turn, with SessionFile and
// SessionPath overwritten for it. A missing or invalid session is reported without stopping the
// rest.
void TDBConvertCmdLineProcessor::RunWorkspace() {
    std::string path = AbsoluteArgumentPath(WorkspaceFile);
    if (!FileExists(path)) {
        Error("workspace file: " + WorkspaceFile + " not exists.", "workspace file " + path + " does not exist");
        NoteFailure();
        return;
    }
    FLogger->Info(WorkspaceFile);
    for (const auto& entry : WorkspaceEntries()) {
        SessionFile = entry.first;
        SessionPath = entry.second;
        RunSession();
    }
}

// Tells a missing file apart from one the session factory does not accept, including when there is
// no factory; both record a failure.
bool TDBConvertCmdLineProcessor::CheckSessionFile() {
    if (!FileExists(SessionPath)) {
        Error("session file: " + SessionFile + " not exists.",
              SessionPath.empty() ? "session file: (empty name) not exists." : "session file " + SessionPath + " does not exist");
        NoteFailure();
        return false;
    }
    if (!Sessions || !Sessions->IsSessionFile(SessionPath)) {
        FLogger->Info(SessionFile);
        Error("invalid session file: " + SessionFile,
              "invalid session file: " + SessionPath + " (a session file ends in .uld, .ulq, .uls or .ula)");
        NoteFailure();
        return false;
    }
    return true;
}

void TDBConvertCmdLineProcessor::RunSession() {
    if (!FileExists(SessionPath)) {
        CheckSessionFile();
        return;
    }
    FLogger->Info(SessionFile);
    if (!Sessions || !Sessions->IsSessionFile(SessionPath)) {
        Error("invalid session file: " + SessionFile,
              "invalid session file: " + SessionPath + " (a session file ends in .uld, .ulq, .uls or .ula)");
        NoteFailure();
        return;
    }
    // The session is opened and run from inside its own folder. The folder is left here when
    // opening throws, and by RunLoadedSession otherwise.
    EnterFolderOf(SessionPath);
    std::unique_ptr<TConvertSession> session;
    try {
        session = Sessions->OpenSession(SessionPath);
    } catch (...) {
        LeaveFolder();
        throw;
    }
    RunLoadedSession(std::move(session));
}

void TDBConvertCmdLineProcessor::RunLoadedSession(std::unique_ptr<TConvertSession> session) {
    // A new reporter for each session, so each closing line covers only that session.
    TCmdLineReporter reporter;
    TConvertSessionCmdHandler handler(Sessions);
    bool ok = false;
    try {
        ok = handler.Run(std::move(session), FLogFileName, &reporter);
    } catch (...) {
        LeaveFolder();
        throw;
    }
    LeaveFolder();
    if (ok) {
        NoteSuccess();
        if (!Quiet()) std::fprintf(stderr, "sheetmere: %s\n", reporter.Summary().c_str());
    } else {
        NoteFailure();
        std::string summary = reporter.Summary();
        // A failure with every item succeeded means the run stopped outside any item, where the
        // item summary alone would read like success.
        if (reporter.AllSucceeded()) summary = "error: the session did not run to its end (see the log)";
        std::fprintf(stderr, "sheetmere: %s\n", summary.c_str());
    }
}

// sql= uses the source and falls back to the destination; source_sql= and dest_sql= use only their
// own database.
void TDBConvertCmdLineProcessor::RunSqlFile() {
    TDBObjectFactory* factory = nullptr;
    if (SqlTarget == "source")
        factory = SourceDB;
    else if (SqlTarget == "dest")
        factory = DestDB;
    else
        factory = SourceDB ? SourceDB : DestDB;
    if (!factory) {
        Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.",
              "dest_sql=: this program has no destination database; use sql= or source_sql=");
        NoteFailure();
        return;
    }
    FLogger->Info("start execute sql.");
    try {
        TUniSqlExecutor executor(factory->Connection());
        std::string text;
        if (!ReadWholeFile(SqlFile, text)) throw Exception("Cannot open \"" + SqlFile + "\"");
        FLogger->Info(MaskStringLiterals(text));  // a script may set passwords
        executor.Execute(text);
        NoteSuccess();
        if (!Quiet()) std::fprintf(stderr, "sheetmere: ran %s\n", SqlFile.c_str());
    } catch (const std::exception& e) {
        Error(std::string("exception: ") + e.what(), SqlFile + ": " + e.what());
        NoteFailure();
    }
    // Logged on both the success and the failure path, so the start line always has an end line.
    FLogger->Info("end execute sql.");
}
