#pragma once
// Runs the program's unattended mode from name=value arguments: the "logfile" value
// receives every message of the run, errors also go to standard error; subclasses decide
// what runs.
#include <memory>
#include <string>
#include <vector>

class TLogger;
class TFileLogAppender;
class TConvertSessionObjectFactory;

// What a command-line run came to, for the process exit code.
enum TRunOutcome { roNothingRun, roSuccess, roFailed };

class TCmdLineProcessor {
public:
    explicit TCmdLineProcessor(std::vector<std::string> arguments);
    virtual ~TCmdLineProcessor();
    TCmdLineProcessor(const TCmdLineProcessor&) = delete;
    TCmdLineProcessor& operator=(const TCmdLineProcessor&) = delete;

    virtual bool DoExecute() { return false; }

    bool Execute();
    bool ParseArguments();
    // The trimmed value of the first argument of that name (names ignore case), or "".
    std::string Value(const std::string& name) const;
    bool HasArgument(const std::string& name) const;
    const std::vector<std::string>& Arguments() const { return FArguments; }
    const std::string& LogFileName() const { return FLogFileName; }
    // quiet=1 (or -q): no closing line on standard error when the run succeeds.
    bool Quiet() const;

    TConvertSessionObjectFactory* Sessions = nullptr;

    // Outcome of the run: a failure anywhere wins over success.
    TRunOutcome Outcome() const { return FOutcome; }
    void NoteSuccess() {
        if (FOutcome == roNothingRun) FOutcome = roSuccess;
    }
    void NoteFailure() { FOutcome = roFailed; }

    // An error: the log line as the log has always had it, and on standard error the
    // same words or plainer ones (an absolute path where the log names the file as given).
    void Error(const std::string& logText, const std::string& plainText = "");

    // The folder the program was started in; relative arguments resolve against it.
    const std::string& StartFolder() const { return FStartFolder; }
    std::string AbsoluteArgumentPath(const std::string& path) const;

protected:
    std::vector<std::string> FRawArguments;
    std::vector<std::string> FArguments;
    std::string FLogFileName;
    std::string FStartFolder;
    TLogger* FLogger;
    std::unique_ptr<TFileLogAppender> FLogAppender;
    TRunOutcome FOutcome = roNothingRun;
};

// The path made absolute against the folder (an absolute path stays as it is; "" stays "").
std::string AbsolutePathFrom(const std::string& folder, const std::string& path);
