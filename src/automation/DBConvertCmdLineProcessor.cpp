#include "automation/DBConvertCmdLineProcessor.h"
#include "base/StrUtil.h"


#include <fstream>

#include "app/Logger.h"
#include "automation/ConvertSessionCmdHandler.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "db/UniSqlExecutor.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "session/ConvertSessionObjectFactory.h"

bool TDBConvertCmdLineProcessor::DoExecute() {
    SessionFile = Value("session");
    // Nothing named to run: no logon either (the exit code tells the caller).
    bool anything = false;
    for (const char* name : {"workspace", "session", "source_sql", "dest_sql", "sql"})
        if (!Value(name).empty()) anything = true;
    if (!anything) return true;
    if (!Logon()) {
        NoteFailure();
        return false;
    }
    WorkspaceFile = Value("workspace");
    if (!WorkspaceFile.empty()) {
        RunWorkspace();
    } else if (!SessionFile.empty()) {
        RunSession();
    } else if (!Value("source_sql").empty()) {
        SqlFile = Value("source_sql");
        SqlTarget = "source";
        RunSqlFile();
    } else if (!Value("dest_sql").empty()) {
        SqlFile = Value("dest_sql");
        SqlTarget = "dest";
        RunSqlFile();
    } else if (!Value("sql").empty()) {
        SqlFile = Value("sql");
        SqlTarget = "check";
        RunSqlFile();
    }
    return true;
}

bool TDBConvertCmdLineProcessor::HasLogonValues() const {
    for (const auto& a : FArguments) {
        auto eq = a.find('=');
        std::string name = a.substr(0, eq == std::string::npos ? a.size() : eq);
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionFileHasSection(const std::string& section) const {
    if (SessionFile.empty()) return false;
    for (const auto& s : TIniFile(SessionFile).ReadSections())
        if (SameText(s, section)) return true;
    return false;
}

bool TDBConvertCmdLineProcessor::Logon() {
    if (!SourceDB && !DestDB) return true;
    try {
        bool result = false;
        TNameValueList values = TNameValueList::FromLines(FArguments);
        bool hasValues = HasLogonValues();
        if (SourceDB) {
            TDBLogon* logon = SourceDB->GetLogon();
            if (hasValues)
                result = logon->LogonFromParams(values);
            else if (SessionFileHasSection("SourceDB"))
                result = logon->LogonFromIni(SessionFile, "SourceDB");
            else if (DestDB == SourceDB && SessionFileHasSection("TargetDB"))
                result = logon->LogonFromIni(SessionFile, "TargetDB");
            else {
                FLogger->Error("Can not logon Source DB, no cmd params, no ini values.");
                return false;
            }
            if (!result) return false;
        }
        if (DestDB && DestDB != SourceDB) {
            TDBLogon* logon = DestDB->GetLogon();
            if (hasValues)
                result = logon->LogonFromParams(values);
            else if (SessionFileHasSection("TargetDB"))
                result = logon->LogonFromIni(SessionFile, "TargetDB");
            else {
                FLogger->Error("Can not logon Target DB, no cmd params, no ini values.");
                return false;
            }
        }
        return result;
    } catch (const std::exception& e) {
        FLogger->Error(e.what());
        return false;
    }
}

void TDBConvertCmdLineProcessor::RunWorkspace() {
    if (!FileExists(WorkspaceFile)) {
        FLogger->Error("workspace file: " + WorkspaceFile + " not exists.");
        NoteFailure();
        return;
    }
    FLogger->Info(WorkspaceFile);
    std::ifstream in(WorkspaceFile, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        SessionFile = line;
        RunSession();
    }
}

void TDBConvertCmdLineProcessor::RunSession() {
    if (!FileExists(SessionFile)) {
        FLogger->Error("session file: " + SessionFile + " not exists.");
        NoteFailure();
        return;
    }
    FLogger->Info(SessionFile);
    if (!Sessions || !Sessions->IsSessionFile(SessionFile)) {
        FLogger->Error("invalid session file: " + SessionFile);
        NoteFailure();
        return;
    }
    TConvertSessionCmdHandler handler(Sessions);
    if (handler.Run(SessionFile, FLogFileName))
        NoteSuccess();
    else
        NoteFailure();
}

void TDBConvertCmdLineProcessor::RunSqlFile() {
    TDBObjectFactory* factory = nullptr;
    if (SqlTarget == "source")
        factory = SourceDB;
    else if (SqlTarget == "dest")
        factory = DestDB;
    else
        factory = SourceDB ? SourceDB : DestDB;
    if (!factory) {
        FLogger->Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
        NoteFailure();
        return;
    }
    FLogger->Info("start execute sql.");
    try {
        TUniSqlExecutor executor(factory->Connection());
        std::string text;
        if (!ReadWholeFile(SqlFile, text)) throw Exception("Cannot open \"" + SqlFile + "\"");
        FLogger->Info(text);
        executor.Execute(text);
        NoteSuccess();
    } catch (const std::exception& e) {
        FLogger->Error(std::string("exception: ") + e.what());
        NoteFailure();
    }
    FLogger->Info("end execute sql.");
}
