#include "app/App.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <iostream>

#include "Version.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/System.h"
#include "automation/DBConvertCmdLineProcessor.h"
#include "automation/LogonBatchFileCreator.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "engine/DBConvertObjectFactory.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/SessionManager.h"
#include "session/SourceOptions.h"

TApp* TApp::FInstance = nullptr;

namespace {
TWindowRunner gWindowRunner = nullptr;

std::string ExeFileName(int argc, char** argv) {
    std::string path = argc > 0 && argv[0] ? argv[0] : "sheetmere";
    std::string name = ExtractFileName(path);
    // The first ".exe" goes, in exact case: "SHEETMERE.EXE" stays as it is.
    auto pos = name.find(".exe");
    if (pos != std::string::npos) name.erase(pos, 4);
    return name;
}
}  // namespace

void SetWindowRunner(TWindowRunner runner) { gWindowRunner = runner; }

TApp::TApp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) FArguments.emplace_back(argv[i]);
    AppName = ExeFileName(argc, argv);
    FInstance = this;
}

TApp::~TApp() {
    if (FInstance == this) FInstance = nullptr;
}

bool TApp::IsCommandLineMode() const { return !FArguments.empty(); }

void TApp::InitSettings() {}

TApp& TApp::Instance() {
    if (!FInstance) throw Exception("TApp not create.");
    return *FInstance;
}

bool TApp::HasInstance() { return FInstance != nullptr; }

void TApp::Run() {
    GlobalLog().Debug("Start " + AppName);
    InitSettings();
    if (IsCommandLineMode()) {
        try {
            RunCommandLine();
        } catch (const std::exception& e) {
            GlobalLog().Debug(e.what());
            if (ExitCode == ecSuccess) ExitCode = ecFailed;
        }
        return;
    }
    IsWindowMode = true;
    // Every file of the program lives in the one product folder: a second folder named
    // after the executable would differ from it only in letter case.
    CreateWindowModeLogs(GetExceptionLogFile(kProductFolder));
    try {
        RunWindow();
    } catch (...) {
        FreeWindowModeLogs();
        throw;
    }
    FreeWindowModeLogs();
}

bool TApp::RunCommandLine() { return false; }

void TApp::GetSystemInfo(std::string& info) const {
    info = GetOSDescription() + "\r\n" + "System Language: " + GetSystemLanguage() + "\r\n" +
           "System Decimal Separator: " + GetDecimalSeparator();
}

void TApp::HandleException(const std::string& message) {
    GlobalLog().Error(message);
    if (IsWindowMode) ShowErrorReport(message);
    ClearCapturedErrors();
}

void TDataApp::InitSettings() {
    TApp::InitSettings();
    ProgressStepLimit = 1000;
}

TConvertApp::TConvertApp(int argc, char** argv) : TDataApp(argc, argv) {}

TConvertApp::~TConvertApp() {
    SessionObjectFactory = nullptr;
    FSessionObjectFactory.reset();
}

void TConvertApp::Construct() {
    CreateSessionObjectFactory();
    CreateObjects();
    SessionObjectFactory = FSessionObjectFactory.get();
    FBatchFileCreator = std::make_unique<TLogonBatchFileCreator>(GetSourceLogonOption(), GetDestLogonOption());
    FSessionManager = std::make_unique<TSessionManager>();
    FSessionManager->OnMakeBatchFile = [this](const std::string& sessionFile) {
        auto options = FBatchFileCreator->NewOptions(sessionFile);
        std::string message;
        FBatchFileCreator->Create(*options, message);
    };
    FConstructed = true;
}

TConvertApp& TConvertApp::ConvertInstance() {
    auto* app = dynamic_cast<TConvertApp*>(FInstance);
    if (!app) throw Exception("TConvertApp not create.");
    return *app;
}

void TConvertApp::Run() {
    TDataApp::Run();
    // The instance (and with it the factories) is freed by RunSheetmere, which owns it.
}

TDBConvertApp::TDBConvertApp(int argc, char** argv) : TConvertApp(argc, argv) {}

TDBConvertApp::~TDBConvertApp() = default;

TDBConvertApp& TDBConvertApp::DBConvertInstance() {
    auto* app = dynamic_cast<TDBConvertApp*>(FInstance);
    if (!app) throw Exception("TDBConvertApp not create.");
    return *app;
}

bool TDBConvertApp::RunCommandLine() {
    TDBConvertCmdLineProcessor processor(FArguments);
    processor.SourceDBObjectFactory = FSourceDBObjectFactory.get();
    processor.DestDBObjectFactory = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    processor.SourceConvertObjectFactory = FSourceConvertObjectFactory.get();
    processor.DestConvertObjectFactory = FDestConvertObjectFactory.get();
    processor.SessionObjectFactory = FSessionObjectFactory.get();
    bool result = processor.Execute();
    switch (processor.Outcome()) {
        case roSuccess: ExitCode = ecSuccess; break;
        case roFailed: ExitCode = ecFailed; break;
        case roNothingRun:
            ExitCode = ecNothingToRun;
            std::fprintf(stderr,
                         "sheetmere: nothing to run: give session=, workspace=, sql=, source_sql= or dest_sql= "
                         "(see sheetmere --help)\n");
            break;
    }
    return result;
}

void TDBConvertApp::GetSystemInfo(std::string& info) const { TApp::GetSystemInfo(info); }

void TDBConvertApp::CreateObjects() {
    InitSourceDBType();
    InitDestDBType();
    if (!SourceDBType.empty()) FSourceDBObjectFactory = std::make_unique<TDBObjectFactory>(SourceDBType);
    if (!SourceIsDest() && !DestDBType.empty()) FDestDBObjectFactory = std::make_unique<TDBObjectFactory>(DestDBType);
    FSourceConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
    FDestConvertObjectFactory = std::make_unique<TDBConvertObjectFactory>();
    if (FSourceDBObjectFactory) FSourceConvertObjectFactory->SetConnection(FSourceDBObjectFactory->Connection());
    TDBObjectFactory* dest = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    if (dest) FDestConvertObjectFactory->SetConnection(dest->Connection());
    SourceDBObjectFactory = FSourceDBObjectFactory.get();
    SourceConvertObjectFactory = FSourceConvertObjectFactory.get();
    DestConvertObjectFactory = FDestConvertObjectFactory.get();
}

void TDBConvertApp::FreeObjects() {
    SourceDBObjectFactory = nullptr;
    SourceConvertObjectFactory = nullptr;
    DestConvertObjectFactory = nullptr;
    // The session manager and the batch-file creator borrow the logon options.
    FSessionManager.reset();
    FBatchFileCreator.reset();
    FSourceConvertObjectFactory.reset();
    FDestConvertObjectFactory.reset();
    FDestDBObjectFactory.reset();
    FSourceDBObjectFactory.reset();
}

TDBLogonOption* TDBConvertApp::GetSourceLogonOption() const {
    return FSourceDBObjectFactory ? FSourceDBObjectFactory->GetLogon()->GetOption() : nullptr;
}

TDBLogonOption* TDBConvertApp::GetDestLogonOption() const {
    TDBObjectFactory* dest = SourceIsDest() ? FSourceDBObjectFactory.get() : FDestDBObjectFactory.get();
    return dest ? dest->GetLogon()->GetOption() : nullptr;
}

void TDBConvertApp::InitSourceDBType() {
    // The command line's "dbtype", else the session file's "SourceDB" "DBType", else Oracle.
    std::string type, session;
    for (const auto& a : FArguments) {
        auto eq = a.find('=');
        if (eq == std::string::npos) continue;
        std::string name = a.substr(0, eq);
        if (strcasecmp(name.c_str(), "dbtype") == 0) type = a.substr(eq + 1);
        if (strcasecmp(name.c_str(), "session") == 0) session = a.substr(eq + 1);
    }
    if (type.empty() && !session.empty() && FileExists(session))
        type = TIniFile(session).ReadString("SourceDB", "DBType", "");
    SourceDBType = type.empty() ? "Oracle" : type;
}

bool TDBConvertApp::SourceIsDest() const { return false; }

std::string TDBConvertApp::GetSourceDBInfo() const { return ""; }
std::string TDBConvertApp::GetDestDBInfo() const { return ""; }

void TTablomir::RunWindow() {
    if (gWindowRunner) {
        ExitCode = gWindowRunner(*this);
        return;
    }
    std::fprintf(stderr,
                 "Sheetmere %s: the desktop window is not part of this build.\n"
                 "Run an export with name=value arguments; see 'sheetmere --help'.\n",
                 SHEETMERE_VERSION);
}

void TTablomir::CreateSessionObjectFactory() {
    FSessionObjectFactory = std::make_unique<TTablomirSessionObjectFactory>();
}

void TTablomir::InitDestDBType() { DestDBType.clear(); }

TSheetmere::TSheetmere(int argc, char** argv) : TTablomir(argc, argv) {}

TSheetmere::~TSheetmere() {
    if (FConstructed) FreeObjects();
}

TSheetmere& TSheetmere::Instance(int argc, char** argv) {
    if (!FInstance) {
        auto* app = new TSheetmere(argc, argv);
        try {
            app->Construct();
        } catch (...) {
            delete app;
            throw;
        }
    }
    return static_cast<TSheetmere&>(*FInstance);
}

std::string UsageText() {
    return std::string("Usage: sheetmere [name=value ...]\n"
                       "Without arguments Sheetmere opens its window. With name=value arguments it runs one\n"
                       "export job unattended, appends what happened to the log file and exits.\n"
                       "\n"
                       "  session=FILE        run a saved session (.uld, .ulq, .uls, .ula)\n"
                       "  workspace=FILE      run every session listed in a workspace file\n"
                       "  sql=FILE            run a SQL script\n"
                       "  logfile=FILE        append the run's log to FILE\n"
                       "  dbtype=TYPE         Oracle, PostgreSQL or SQLite (default: the session's SourceDB)\n"
                       "  username=, password=, database=, server=, port=, mode=, unicode=\n"
                       "                      logon values (also with the prefixes oracle_, postgres_, sqlite_)\n"
                       "\n"
                       "Exit codes: 0 the job did what was asked, 1 it failed or an item did not fully\n"
                       "succeed, 2 the command line named nothing to run.\n"
                       "  --help     show this text\n"
                       "  --version  show the version\n");
}

int RunSheetmere(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << UsageText();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "sheetmere " << SHEETMERE_VERSION << "\n";
        return 0;
    }
    // Unit start-up: loggers and the debug memory log, config.ini, the start-page flag.
    GlobalLog();
    int code = ecSuccess;
    try {
        LoadConfigSettings();
        LoadStartPageFlag();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sheetmere: %s\n", e.what());
        return ecFailed;
    }
    TSheetmere* app = nullptr;
    try {
        app = &TSheetmere::Instance(argc, argv);
    } catch (const std::exception& e) {
        // Failures while building the factories are shown once; neither mode runs.
        GlobalLog().Error(e.what());
        ShowErrorReport(e.what());
        std::fprintf(stderr, "sheetmere: %s\n", e.what());
        return ecFailed;
    }
    try {
        app->Run();
        code = app->ExitCode;
    } catch (const std::exception& e) {
        app->HandleException(e.what());
        std::fprintf(stderr, "sheetmere: %s\n", e.what());
        code = ecFailed;
    }
    delete app;
    return code;
}
