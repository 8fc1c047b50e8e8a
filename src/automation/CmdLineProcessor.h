#pragma once
// Runs the program's unattended mode from name=value arguments: the "logfile" value
// receives every message of the run; subclasses decide what runs.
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

    TConvertSessionObjectFactory* Sessions = nullptr;

    // Outcome of the run: a failure anywhere wins over success.
    TRunOutcome Outcome() const { return FOutcome; }
    void NoteSuccess() {
        if (FOutcome == roNothingRun) FOutcome = roSuccess;
    }
    void NoteFailure() { FOutcome = roFailed; }

protected:
    std::vector<std::string> FRawArguments;
    std::vector<std::string> FArguments;
    std::string FLogFileName;
    TLogger* FLogger;
    std::unique_ptr<TFileLogAppender> FLogAppender;
    TRunOutcome FOutcome = roNothingRun;
};

