// The parts of the command line that stand in for the window: an export described by
// its arguments alone (the session a file would hold, built and run), writing that session
// to a file, and writing the script of a session for unattended runs.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "app/Logger.h"
#include "automation/CmdLineReporter.h"
#include "automation/DBConvertCmdLineProcessor.h"
#include "automation/LogonBatchOptions.h"
#include "base/StrUtil.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "platform/ExitCleanup.h"
#include "platform/Folders.h"
#include "platform/System.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/MyIniFile.h"

namespace {
bool IsWorkbookExt(const std::string& path) {
    std::string ext = LowerCase(ExtractFileExt(path));
    return ext == ".xlsx" || ext == ".xlsm" || ext == ".xls";
}

// "1"/"0" and their usual spellings; "" for anything else.
std::string Flag(const std::string& value) {
    std::string v = LowerCase(Trim(value));
    if (v == "1" || v == "true" || v == "yes" || v == "on") return "1";
    if (v == "0" || v == "false" || v == "no" || v == "off") return "0";
    return "";
}

// A database file named on the command line is relative to the folder the program was
// started in; in a session file it would be read against the session's folder.
void MakeFilesAbsolute(TDBLogonOption* option, const TCmdLineProcessor& processor) {
    for (const TLogonField& field : option->LogonFields())
        if (field.Kind == TLogonFieldKind::File)
            option->SetFieldValue(field.Name, processor.AbsoluteArgumentPath(option->GetFieldValue(field.Name)));
}

// A private folder for a file that lives only while the session is read from it; a signal
// that ends the run removes both, and a later run removes them after a kill -9.
class TPrivateTempFile {
public:
    explicit TPrivateTempFile(const std::string& name) {
        RemoveStaleTempFolders("sheetmere");
        FFolder = MakePrivateTempFolder("sheetmere");
        Path = FFolder + "/" + name;
        TExitCleanup::Add(Path);
    }
    ~TPrivateTempFile() {
        std::error_code ec;
        std::filesystem::remove_all(FFolder, ec);
        TExitCleanup::Remove(Path);
        TExitCleanup::Remove(FFolder);
    }
    std::string Path;

private:
    std::string FFolder;
};
}  // namespace

void TDBConvertCmdLineProcessor::RunArgumentExport() {
    std::string table = Value("table");
    std::string query = Value("query");
    std::string queryFile = Value("query_file");
    std::string out = Value("out");
    std::string saveFile = Value("save_session");
    int sources = !table.empty() + !query.empty() + !queryFile.empty();
    auto fail = [this](const std::string& text) {
        Error(text);
        NoteFailure();
    };
    if (sources == 0) return fail("table=, query= or query_file= names what to export, out= where to write it");
    if (sources > 1) return fail("give only one of table=, query= and query_file=");
    if (out.empty()) return fail("out= names the workbook to write: an .xlsx, .xlsm or .xls file");
    std::string outPath = AbsoluteArgumentPath(out);
    if (!IsWorkbookExt(outPath))
        return fail("out=" + out + ": the workbook's name must end in .xlsx, .xlsm or .xls");
    std::string sql = query;
    if (!queryFile.empty()) {
        std::string path = AbsoluteArgumentPath(queryFile);
        if (!FileExists(path)) return fail("query file " + path + " does not exist");
        if (!ReadWholeFile(path, sql)) return fail("cannot read the query file " + path);
        sql = Trim(sql);
    }
    std::string replace = Value("replace").empty() ? "1" : Flag(Value("replace"));
    if (replace.empty()) return fail("replace=" + Value("replace") + ": write replace=1 (replace the sheet) or replace=0 (add rows)");
    std::string run = Value("run").empty() ? "1" : Flag(Value("run"));
    if (run.empty()) return fail("run=" + Value("run") + ": write run=1 or run=0");
    // The sheet-look keys of a session file, by their names in lower case.
    std::string look;
    for (const char* key : {"DateCells", "NumberFormats", "HeaderStyle", "FreezeHeader", "AutoFilter", "FitColumns"}) {
        std::string name = LowerCase(key);
        if (Value(name).empty()) continue;
        std::string on = Flag(Value(name));
        if (on.empty()) return fail(name + "=" + Value(name) + ": write " + name + "=1 or " + name + "=0");
        if (on == "1") look += std::string(key) + "=1\r\n";
    }
    bool isTable = !table.empty();
    std::string sheet = Value("sheet");
    if (sheet.empty()) sheet = isTable ? table : "Query";
    std::string ext = isTable ? ".uld" : ".ulq";
    // A line break would begin a key of its own in the session below (a forged SaveType=).
    for (const char* name : {"schema", "table", "out", "sheet"})
        if (Value(name).find_first_of("\r\n") != std::string::npos)
            return fail(std::string(name) + "= holds a line break, which a session file cannot hold");

    // The session exactly as a hand-written file would hold it.
    std::string text = "[Unload]\r\n";
    text += isTable ? "ConvertType=TableToExcel\r\nSourceType=Table\r\n" : "ConvertType=QueryToExcel\r\nSourceType=Query\r\n";
    text += "DestType=Excel\r\n";
    if (isTable)
        text += "SourceSchema=" + Value("schema") + "\r\nSourceTable=" + table + "\r\n";
    else
        text += "Sql=" + EncodeLineBreaks(sql) + "\r\n";
    text += "DestFile=" + outPath + "\r\nSheetName=" + sheet + "\r\nSaveType=" + (replace == "1" ? "Replace" : "Append") +
            "\r\nRecordLimit=0\r\n" + look;

    TDBLogonOption* option = SourceDB ? SourceDB->GetLogon()->GetOption() : nullptr;
    if (!saveFile.empty()) {
        std::string savePath = AbsoluteArgumentPath(saveFile);
        if (ExtractFileExt(savePath) != ext)
            return fail(std::string("save_session=") + saveFile + ": a " + (isTable ? "table" : "query") +
                        " export is saved in a " + ext + " file");
        if (FileExists(savePath)) {
            std::error_code ec;
            std::filesystem::copy_file(savePath, savePath + ".bak", std::filesystem::copy_options::overwrite_existing, ec);
        }
        WriteFileAtomic(savePath, text, 0600);
        if (option && HasLogonValues()) {
            option->LoadFromParams(TNameValueList::FromLines(FArguments));
            MakeFilesAbsolute(option, *this);
            option->SaveToIni(savePath, "SourceDB");
            ::chmod(savePath.c_str(), 0600);
        }
        FLogger->Info("session saved: " + savePath);
        if (run == "0") {
            NoteSuccess();
            if (!Quiet()) std::fprintf(stderr, "sheetmere: wrote session %s\n", savePath.c_str());
            return;
        }
    } else if (run == "0") {
        return fail("run=0 only makes sense with save_session=FILE");
    }

    if (!Logon()) return NoteFailure();
    FLogger->Info("export from arguments: " + (isTable ? table : sql) + " -> " + outPath);
    TPrivateTempFile file("arguments" + ext);
    WriteFileAtomic(file.Path, text, 0600);
    std::unique_ptr<TConvertSession> session =
        Sessions->NewSession(TConvertTypeOptions::FromConvertType(isTable ? "TableToExcel" : "QueryToExcel"));
    session->LoadModels(file.Path);
    RunLoadedSession(std::move(session));
}

void TDBConvertCmdLineProcessor::MakeScript() {
    auto fail = [this](const std::string& text) {
        Error(text);
        NoteFailure();
    };
    std::string scriptPath = AbsoluteArgumentPath(Value("make_script"));
    if (SessionFile.empty()) return fail("make_script= needs session=FILE: the session the script runs");
    if (!FileExists(SessionPath)) return fail("session file " + SessionPath + " does not exist");
    if (!Sessions || !Sessions->IsSessionFile(SessionPath))
        return fail("invalid session file: " + SessionPath + " (a session file ends in .uld, .ulq, .uls or .ula)");
    TDBLogonOption* option = nullptr;
    if (HasLogonValues()) {
        option = SourceDB ? SourceDB->GetLogon()->GetOption() : nullptr;
        if (option) {
            option->LoadFromParams(TNameValueList::FromLines(FArguments));
            MakeFilesAbsolute(option, *this);
        }
    } else if (!SessionFileHasSection("SourceDB")) {
        return fail("make_script=: give the logon values (dbtype=, database=, ...) to store in " + SessionPath +
                    ", which has no [SourceDB] section yet");
    }
    TLogonBatchOptions batch(option, nullptr);
    batch.SessionFile = SessionPath;
    // The script names everything absolutely: cron starts it in the home folder.
    batch.LogFile = LogFileName().empty() ? ChangeFileExt(SessionPath, ".log") : LogFileName();
    batch.BatchFile = scriptPath;
    batch.ProgramPath = GetExecutablePath();
    if (!batch.Validate()) return fail(batch.ErrorMessage);
    batch.Write();
    FLogger->Info("File " + scriptPath + " Created.");
    NoteSuccess();
    if (!Quiet())
        std::fprintf(stderr, "sheetmere: wrote script %s (runs %s, logs to %s)\n", scriptPath.c_str(),
                     SessionPath.c_str(), batch.LogFile.c_str());
}
