/*
 * Builds and owns the source and destination database factories and the two conversion factories
 * of a database-converting application, and publishes raw pointers to them through the
 * process-wide pointers such as SourceDBObjectFactory. CreateObjects first settles the database
 * types through InitSourceDBType and the derived class's InitDestDBType, then makes the factories
 * and hands each conversion factory the connection of its database factory. FreeObjects clears the
 * published pointers before releasing the owners. When SourceIsDest is true, every destination
 * lookup falls back to the source factory, so the destination slot may stay empty.
 * ChangeSourceDBType swaps the source factory at run time, parks the old one for reuse, and
 * rewires everything that held the old connection.
 */
#include "main/DBConvertApp.h"

#include <cstdio>

#include "automation/CmdLineArguments.h"
#include "automation/DBConvertCmdLineProcessor.h"
#include "automation/LogonBatchFileCreator.h"
#include "base/StrUtil.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBTypes.h"
#include "db/UniConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"

TDBConvertApp::TDBConvertApp(int argc, char** argv) : TConvertApp(argc, argv) {}

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp& TDBConvertApp::DBConvertInstance() {
    // FInstance holds the running application of any TConvertApp kind; the cast yields null both
    // when none exists and when it is no database application, and both cases raise the same
    // error.
    auto* app = dynamic_cast<TDBConvertApp*>(FInstance);
    if (!app) throw Exception("TDBConvertApp not create.");
    return *app;
}

bool TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor(FArguments);
    processor.SourceDB = FSourceDBObjectFactory.get();
    // With SourceIsDest the destination database factory is never created, so the source factory
    // stands in for it.
    processor.DestDB = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    processor.SourceConvert = FSourceConvertObjectFactory.get();
    processor.DestConvert = FDestConvertObjectFactory.get();
    processor.Sessions = FSessionObjectFactory.get();
    bool result = processor.Execute();
    // Maps the processor's outcome onto the process exit code; the boolean from Execute is still
    // returned separately to the caller.
    switch (processor.Outcome()) {
        case roSuccess: ExitCode = ecSuccess; break;
        case roFailed: ExitCode = ecFailed; break;
        case roNothingRun:
            ExitCode = ecNothingToRun;
            std::fprintf(stderr,
                         "sheetmere: nothing to run: give session=, workspace=, table=/query= with out=, sql=, "
                         "source_sql= or make_script= (see sheetmere --help)\n");
            break;
    }
    return result;
}

void TDBConvertApp::GetSystemInfo(std::string& info) const {
    TApp::GetSystemInfo(info);
    TDBObjectFactory* dest = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    for (auto [factory, label] : {std::pair{FSourceDBObjectFactory.get(), "Source DB Version: "},
                                  std::pair{dest, "Dest DB Version: "}}) {
        // An absent factory (no type was set, or no destination in this product) or an unconnected
        // one adds no line.
        if (!factory || !factory->Connection()->Connected()) continue;
        try {
            // label is a plain const char*, so the std::string on the left is what makes +
            // concatenate, giving for example "\r\nSource DB Version: " followed by the server's
            // version text.
            info += std::string("\r\n") + label + factory->Connection()->GetServerVersion();
        } catch (const std::exception& e) {
            // System information goes into error reports: a lost server must not hide the rest.
            info += std::string("\r\n") + label + e.what();
        }
    }
}

void TDBConvertApp::CreateObjects() {
    InitSourceDBType();
    InitDestDBType();
    // The types must be settled before this point because the factory constructors take the type
    // name; an empty type leaves the factory null, which every later user checks for.
    if (!SourceDBType.empty()) FSourceDBObjectFactory = std::make_unique<TDBObjectFactory>(SourceDBType);
    if (!SourceIsDest() && !DestDBType.empty()) FDestDBObjectFactory = std::make_unique<TDBObjectFactory>(DestDBType);
    // Both conversion factories are always made, even without database factories, because
    // ChangeSourceDBType calls SetConnection on them without a null check.
    FSourceConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
    FDestConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
    if (FSourceDBObjectFactory) FSourceConvertObjectFactory->SetConnection(FSourceDBObjectFactory->Connection());
    TDBObjectFactory* dest = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    if (dest) FDestConvertObjectFactory->SetConnection(dest->Connection());
    // Published only after every object is wired, so no reader sees a conversion factory without
    // its connection.
    SourceDBObjectFactory = FSourceDBObjectFactory.get();
    DestDBObjectFactory = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    SourceConvertObjectFactory = FSourceConvertObjectFactory.get();
    DestConvertObjectFactory = FDestConvertObjectFactory.get();
}

void TDBConvertApp::FreeObjects() {
    // The published pointers are cleared first, so nothing outside reaches a factory while it is
    // being destroyed.
    SourceDBObjectFactory = nullptr;
    DestDBObjectFactory = nullptr;
    SourceConvertObjectFactory = nullptr;
    DestConvertObjectFactory = nullptr;
    // The session manager and the batch-file creator borrow the logon options.
    AppSessionManager = nullptr;
    FSessionManager.reset();
    FBatchFileCreator.reset();
    // The conversion factories were handed the database factories' connections, so they are
    // released before the database factories; the idle factories go last.
    FSourceConvertObjectFactory.reset();
    FDestConvertObjectFactory.reset();
    FDestDBObjectFactory.reset();
    FSourceDBObjectFactory.reset();
    FIdleSourceDBObjectFactories.clear();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
    // Null when no source type was set and so no factory was made.
    return FSourceDBObjectFactory ? FSourceDBObjectFactory->GetLogon()->GetOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
    TDBObjectFactory* dest = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    return dest ? dest->GetLogon()->GetOption() : nullptr;
}

void TDBConvertApp::InitSourceDBType() {
    // The command line's "dbtype", else the session file's "SourceDB" "DBType", else Oracle;
    // read as the command-line processor reads them (trimmed, first occurrence).
    std::string type = ArgumentValue(FArguments, "dbtype");
    std::string session = ArgumentValue(FArguments, "session");
    // from only names where the type came from for the error message, e.g. "dbtype=Foo" or
    // "DBType=Foo in s.uld".
    std::string from = "dbtype=" + type;
    // The session file is read only when no dbtype argument was given and the file exists; a
    // missing file falls through to the Oracle default.
    if (type.empty() && !session.empty() && FileExists(session)) {
        type = TIniFile(session).ReadString("SourceDB", "DBType", "");
        from = "DBType=" + type + " in " + session;
    }
    if (type.empty()) {
        SourceDBType = "Oracle";
        return;
    }
    // CanonicalDBType returns empty for an unrecognised name, which is then reported with the
    // known types joined by ", ".
    SourceDBType = CanonicalDBType(type);
    if (SourceDBType.empty()) {
        std::string known;
        for (const auto& t : KnownDBTypes()) known += (known.empty() ? "" : ", ") + t;
        throw Exception("unknown database type (" + from + "); known types: " + known);
    }
}

// Separate source and destination by default; a derived class can override this to share one
// database.
bool TDBConvertApp::SourceIsDest() const { return false; }

namespace {
// "[<title>]", "DB Type: ", "Version: " and an empty line, for a connected database.
std::string DBInfoBlock(const std::string& title, TDBObjectFactory* factory) {
    // An empty string for an absent or unconnected factory, so the caller's text simply leaves the
    // block out.
    if (!factory || !factory->Connection()->Connected()) return "";
    return "[" + title + "]\r\nDB Type: " + factory->GetDBType() + "\r\nVersion: " +
           factory->Connection()->GetServerVersion() + "\r\n\r\n";
}
}  // namespace

std::string TDBConvertApp::GetSourceDBInfo() const { return DBInfoBlock("Source DB", FSourceDBObjectFactory.get()); }

std::string TDBConvertApp::GetDestDBInfo() const {
    // A shared source and destination is already described by the source block.
    if (SourceIsDest()) return "";
    return DBInfoBlock("Dest DB", FDestDBObjectFactory.get());
}

void TDBConvertApp::ChangeSourceDBType(const std::string& dbType) {
    // Types are compared after NormalizeDBType, so another spelling of the current type keeps the
    // current factory and its connection.
    if (FSourceDBObjectFactory && NormalizeDBType(FSourceDBObjectFactory->GetDBType()) == NormalizeDBType(dbType))
        return;
    std::unique_ptr<TDBObjectFactory> next;
    // An idle factory of the requested type is taken out of the list and reused instead of
    // building a new one.
    for (auto it = FIdleSourceDBObjectFactories.begin(); it != FIdleSourceDBObjectFactories.end(); ++it) {
        if (NormalizeDBType((*it)->GetDBType()) == NormalizeDBType(dbType)) {
            next = std::move(*it);
            FIdleSourceDBObjectFactories.erase(it);
            break;
        }
    }
    // The new factory is obtained before the current one is touched, so an unknown type raises
    // with the old factory still in place.
    if (!next) next = std::make_unique<TDBObjectFactory>(dbType);  // raises for an unknown type
    if (FSourceDBObjectFactory) {
        // Disconnected but kept in the idle list rather than destroyed, so objects still pointing
        // into it stay valid.
        FSourceDBObjectFactory->GetLogon()->Disconnect();
        FIdleSourceDBObjectFactories.push_back(std::move(FSourceDBObjectFactory));
    }
    FSourceDBObjectFactory = std::move(next);
    // SourceDBType takes the factory's own spelling of the type, not the caller's.
    SourceDBType = FSourceDBObjectFactory->GetDBType();
    // The conversion factory and the published pointer follow the new connection; with
    // SourceIsDest the destination side is rewired to it too.
    FSourceConvertObjectFactory->SetConnection(FSourceDBObjectFactory->Connection());
    SourceDBObjectFactory = FSourceDBObjectFactory.get();
    if (SourceIsDest()) {
        FDestConvertObjectFactory->SetConnection(FSourceDBObjectFactory->Connection());
        DestDBObjectFactory = FSourceDBObjectFactory.get();
    }
    // The batch files name the logon values of the database the user is logged on to.
    if (FBatchFileCreator) {
        FBatchFileCreator->SourceLogonOption = GetSourceLogonOption();
        FBatchFileCreator->DestLogonOption = GetDestLogonOption();
    }
}
