#pragma once
// The application object: one instance per process that reads the settings, builds the
// long-lived factories, runs the window mode or one command-line job and tears down.
#include <memory>
#include <string>
#include <vector>

#include "app/Exception.h"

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

class TConvertSessionObjectFactory;
class TSessionManager;
class TLogonBatchFileCreator;
class TDBObjectFactory;
class TDBConvertObjectFactory;
class TDBLogonOption;

class TConvertApp : public TDataApp {
public:
    TConvertApp(int argc, char** argv);
    ~TConvertApp() override;
    static TConvertApp& ConvertInstance();  // raises "TConvertApp not create."
    void Run() override;
    virtual void CreateObjects() = 0;
    virtual void FreeObjects() = 0;
    virtual void CreateSessionObjectFactory() = 0;
    TSessionManager* SessionManager() const { return FSessionManager.get(); }
    TLogonBatchFileCreator* BatchFileCreator() const { return FBatchFileCreator.get(); }
    virtual TDBLogonOption* GetSourceLogonOption() const { return nullptr; }
    virtual TDBLogonOption* GetDestLogonOption() const { return nullptr; }
protected:
    std::unique_ptr<TConvertSessionObjectFactory> FSessionObjectFactory;
    std::unique_ptr<TSessionManager> FSessionManager;
    std::unique_ptr<TLogonBatchFileCreator> FBatchFileCreator;
    // Builds the factories (step 3 of the construction); called by the most derived
    // constructor, since virtual calls do not reach derived classes from a base constructor.
    void Construct();
    bool FConstructed = false;
};

class TDBConvertApp : public TConvertApp {
public:
    TDBConvertApp(int argc, char** argv);
    ~TDBConvertApp() override;
    static TDBConvertApp& DBConvertInstance();  // raises "TDBConvertApp not create."
    bool RunCommandLine() override;
    void GetSystemInfo(std::string& info) const override;
    void CreateObjects() override;
    void FreeObjects() override;
    virtual void InitSourceDBType();
    virtual void InitDestDBType() = 0;
    virtual bool SourceIsDest() const;
    std::string GetSourceDBInfo() const;
    std::string GetDestDBInfo() const;

    TDBLogonOption* GetSourceLogonOption() const override;
    TDBLogonOption* GetDestLogonOption() const override;
    TDBObjectFactory* GetSourceDBObjectFactory() const { return FSourceDBObjectFactory.get(); }

    std::string SourceDBType;
    std::string DestDBType;

protected:
    std::unique_ptr<TDBObjectFactory> FSourceDBObjectFactory;
    std::unique_ptr<TDBObjectFactory> FDestDBObjectFactory;  // none here: this product writes files
    std::unique_ptr<TDBConvertObjectFactory> FSourceConvertObjectFactory;
    std::unique_ptr<TDBConvertObjectFactory> FDestConvertObjectFactory;
};

class TTablomir : public TDBConvertApp {
public:
    using TDBConvertApp::TDBConvertApp;
    void RunWindow() override;
    void CreateSessionObjectFactory() override;
    void InitDestDBType() override;
};

class TSheetmere : public TTablomir {
public:
    TSheetmere(int argc, char** argv);
    ~TSheetmere() override;
    // Creates the single instance on first call.
    static TSheetmere& Instance(int argc, char** argv);
};

// The window front end registers itself here; without it window mode prints a notice.
using TWindowRunner = int (*)(TApp& app);
void SetWindowRunner(TWindowRunner runner);

// Unit start-up (loggers, config.ini, start-page flag), then Instance, Run; returns the exit code.
int RunSheetmere(int argc, char** argv);
std::string UsageText();
