#pragma once
// The command line of this program: log on from the arguments or the session file's
// "SourceDB" section, then run a session, a workspace of sessions or a SQL script.
#include <string>

#include "automation/CmdLineProcessor.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
public:
    using TCmdLineProcessor::TCmdLineProcessor;

    bool DoExecute() override;

    bool Logon();
    bool HasLogonValues() const;
    // Whether the session file has a section of that name (ignoring case).
    bool SessionFileHasSection(const std::string& section) const;
    void RunWorkspace();
    void RunSession();
    void RunSqlFile();

    std::string WorkspaceFile;
    std::string SessionFile;
    std::string SqlFile;
    std::string SqlTarget;  // "source", "dest" or "check"
    // Borrowed from the application object, which owns them.
    TDBObjectFactory* SourceDB = nullptr;
    TDBObjectFactory* DestDB = nullptr;
    TDBConvertObjectFactory* SourceConvert = nullptr;
    TDBConvertObjectFactory* DestConvert = nullptr;
};
