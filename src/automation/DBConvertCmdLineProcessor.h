#pragma once
// The command line of this program: log on from the arguments or the session file's
// "SourceDB" section, then run a session, a workspace of sessions, a SQL script, an
// export described by the arguments alone, or write a script for a session.
#include <memory>
#include <string>
#include <vector>

#include "automation/CmdLineProcessor.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;
class TConvertSession;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    using TCmdLineProcessor::TCmdLineProcessor;
    ~TDBConvertCmdLineProcessor() override;

    bool DoExecute() override;

    bool Logon();
    bool HasLogonValues() const;
    // Whether the session file has a section of that name (ignoring case).
    bool SessionFileHasSection(const std::string& section) const;
    void RunWorkspace();
    void RunSession();
    void RunSqlFile();
    // table=/query=/query_file= with out=: the session a file would hold, built and run.
    void RunArgumentExport();
    // make_script=: the session's "SourceDB" from the logon values, and the script.
    void MakeScript();

    // The session file as given (log lines name it so) and as the program opens it.
    std::string WorkspaceFile;
    std::string SessionFile;
    std::string SessionPath;
    std::string SqlFile;
    std::string SqlTarget;  // "source", "dest" or "check"
    // Borrowed from the application object, which owns them.
    TDBObjectFactory* SourceDB = nullptr;
    TDBObjectFactory* DestDB = nullptr;
    TDBConvertObjectFactory* SourceConvert = nullptr;
    TDBConvertObjectFactory* DestConvert = nullptr;

private:
    // The sessions a workspace lists: each line as written and as a path.
    std::vector<std::pair<std::string, std::string>> WorkspaceEntries() const;
    // Checks that the named session exists and is one (logged as always); false when not.
    bool CheckSessionFile();
    // Relative paths inside a session resolve against its folder: work there while it runs.
    void EnterFolderOf(const std::string& file);
    void LeaveFolder();
    void RunLoadedSession(std::unique_ptr<TConvertSession> session);
    std::string FLogonSessionPath;  // the session whose "SourceDB" supplies the logon
};

// A logon failure in the words a user needs: "cannot log on to shop: <the server's words>".
// tried: the SQLite file as an absolute path, when the message names it as written.
std::string PlainLogonError(const std::string& message, const std::string& tried = "");
