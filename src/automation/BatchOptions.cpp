#include "automation/BatchOptions.h"

#include <sys/stat.h>

#include "platform/Folders.h"
#include "platform/System.h"

std::string ShellQuoteArg(const std::string& text) {
    std::string r = "'";
    for (char c : text) {
        if (c == '\'')
            r += "'\\''";
        else
            r += c;
    }
    return r + "'";
}

std::string MaskPassword(const std::string& text) {
    const std::string key = "password=\"";
    auto pos = text.find(key);
    if (pos == std::string::npos) return text;
    // The value's own quotes, "$", "`" and backslashes come escaped with a backslash: the
    // closing quote is the first one that is not, or the whole password would not be hidden.
    auto close = std::string::npos;
    for (auto i = pos + key.size(); i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            close = i;
            break;
        }
    }
    std::string after = close == std::string::npos ? "" : text.substr(close + 1);
    return text.substr(0, pos) + key + "******\"" + after;
}

std::string DefaultLogFileFor(const std::string& sessionFile) { return ChangeFileExt(sessionFile, ".log"); }
std::string DefaultBatchFileFor(const std::string& sessionFile) { return ChangeFileExt(sessionFile, kBatchFileExt); }

bool TBatchOptions::Validate() {
    if (SessionFile.empty()) {
        ErrorMessage = "Please enter sessoin file name.";
        return false;
    }
    if (LogFile.empty()) {
        ErrorMessage = "Please enter log file name.";
        return false;
    }
    if (BatchFile.empty()) {
        ErrorMessage = "Please enter batch file name.";
        return false;
    }
    return true;
}

std::string TBatchOptions::ScriptText() const {
    std::string program = ProgramPath.empty() ? GetExecutablePath() : ProgramPath;
    // Every value goes through sh quoting: a file name with a quote, "$" or a backquote
    // must stay a file name.
    return "#!/bin/sh\n" + ShellQuoteArg(program) + "  " + Keyword + "=" + ShellQuoteArg(SessionFile) + " logfile=" +
           ShellQuoteArg(LogFile) + "\n";
}

void TBatchOptions::Write() {
    WriteFileAtomic(BatchFile, ScriptText(), 0700);
    // A script replacing an older file must still be runnable.
    ::chmod(BatchFile.c_str(), 0755);
}
