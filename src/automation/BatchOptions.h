#pragma once
// A batch script that runs a saved session unattended: one command line with the
// program, "session=" and "logfile=". On this system it is a POSIX shell script.
#include <string>

class TBatchOptions {
public:
    virtual ~TBatchOptions() = default;
    virtual bool Validate();
    virtual void Write();

    std::string Keyword = "session";
    std::string SessionFile;
    std::string LogFile;
    std::string BatchFile;
    std::string ErrorMessage;
    // The program the script starts; the running executable unless set.
    std::string ProgramPath;

    // The script's text.
    std::string ScriptText() const;
};

// Quotes a text for sh so that no character of it is taken as shell syntax.
std::string ShellQuoteArg(const std::string& text);
// Masks the value of the first password="..." in a parameter text.
std::string MaskPassword(const std::string& text);
// Default file names proposed for a session file: the log and the script.
std::string DefaultLogFileFor(const std::string& sessionFile);
std::string DefaultBatchFileFor(const std::string& sessionFile);
inline constexpr const char* kBatchFileExt = ".sh";
