#pragma once
// The application object: one instance per process that reads the settings, builds the
// long-lived factories, runs the window mode or one command-line job and tears down.
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"

// Process exit codes: the run did what it was asked / it failed or an item did not
// fully succeed / the command line named nothing to run.
enum TExitCode { ecSuccess = 0, ecFailed = 1, ecNothingToRun = 2 };

class TApp {
public:
    TApp(int argc, char** argv);
    virtual ~TApp();
    TApp(const TApp&) = delete;
    TApp& operator=(const TApp&) = delete;

    virtual bool IsCommandLineMode() const;
    virtual void InitSettings();
    static TApp& Instance();  // raises "TApp not create." when there is none
    static bool HasInstance();
    virtual void Run();
    virtual bool RunCommandLine();
    virtual void RunWindow() = 0;
    virtual void GetSystemInfo(std::string& info) const;
    // "[Source DB]" / "[Dest DB]" blocks of the Database Information dialog; empty when that
    // database is not connected (or there is none).
    virtual std::string GetSourceDBInfo() const { return ""; }
    virtual std::string GetDestDBInfo() const { return ""; }
    // Window mode: the logon dialog's choice of database type makes the source database
    // objects those of that type. Raises when this application has no source database.
    virtual void ChangeSourceDBType(const std::string& dbType);

    // The application-wide exception hook: log, show in window mode, clear the capture log.
    void HandleException(const std::string& message);

    std::string AppName;
    bool IsWindowMode = false;
    const std::vector<std::string>& Arguments() const { return FArguments; }
    // Outcome of the run, returned by the process (see TExitCode).
    int ExitCode = ecSuccess;

protected:
    std::vector<std::string> FArguments;
    static TApp* FInstance;
};

class TDataApp : public TApp {
public:
    using TApp::TApp;
    void InitSettings() override;
    int ProgressStepLimit = 0;
};

// The window front end registers itself here; without it window mode prints a notice.
using TWindowRunner = int (*)(TApp& app);
void SetWindowRunner(TWindowRunner runner);
// The registered window runner, or nullptr when this build has no window front end.
TWindowRunner GetWindowRunner();
