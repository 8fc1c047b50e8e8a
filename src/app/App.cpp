#include "app/App.h"

#include <set>


#include "app/Logger.h"
#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/LegacyText.h"
#include "platform/Registry.h"
#include "platform/System.h"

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
TWindowRunner GetWindowRunner() { return gWindowRunner; }

TApp::TApp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) FArguments.emplace_back(argv[i]);
    AppName = ExeFileName(argc, argv);
    FInstance = this;
    // A damaged value of the settings store is skipped; the log says so, once per run's log.
    SetRegistryWarningHandler([](const std::string& text) {
        static std::set<std::string> logged;
        GlobalLog().Log(llWarn, text);
        if (CmdLineLog().HasAppenders() && logged.insert(text).second) CmdLineLog().Log(llWarn, text);
    });
    // A file of the Windows program in its code page loads; the log says how it was read.
    SetLegacyTextNoticeHandler([](const std::string& text) {
        GlobalLog().Info(text);
        if (CmdLineLog().HasAppenders()) CmdLineLog().Info(text);
    });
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

void TApp::ChangeSourceDBType(const std::string& dbType) {
    throw Exception("There is no source database to change to " + dbType + ".");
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
