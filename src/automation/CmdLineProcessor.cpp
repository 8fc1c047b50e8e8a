#include "automation/CmdLineProcessor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/LogAppender.h"
#include "app/Logger.h"
#include "automation/CmdLineArguments.h"
#include "automation/CmdLineReporter.h"
#include "base/StrUtil.h"
#include "platform/Folders.h"

std::string AbsolutePathFrom(const std::string& folder, const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    return (std::filesystem::path(folder) / path).lexically_normal().string();
}

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> arguments)
    : FRawArguments(std::move(arguments)), FLogger(&CmdLineLog()) {
    std::error_code ec;
    FStartFolder = std::filesystem::current_path(ec).string();
}

TCmdLineProcessor::~TCmdLineProcessor() {
    if (FLogAppender) FLogger->RemoveAppender(FLogAppender.get());
}

std::string TCmdLineProcessor::AbsoluteArgumentPath(const std::string& path) const {
    return AbsolutePathFrom(FStartFolder, path);
}

bool TCmdLineProcessor::ParseArguments() {
    if (FRawArguments.empty()) return false;
    FArguments = FRawArguments;
    // The run may change folders (relative paths of a session resolve against its own
    // folder): the log file stays where the command line meant it.
    FLogFileName = AbsoluteArgumentPath(Value("logfile"));
    if (FLogAppender) FLogger->RemoveAppender(FLogAppender.get());
    if (!FLogFileName.empty()) {
        // A log that cannot be written would lose the whole record of the run: say so now.
        std::string error;
        try {
            FILE* f = OpenPrivateLog(FLogFileName);
            if (f) std::fclose(f);
            else error = "cannot write the log file " + FLogFileName + ": " + std::strerror(errno);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (!error.empty()) {
            PrintError(error);
            NoteFailure();
            return false;
        }
    }
    FLogAppender = std::make_unique<TFileLogAppender>(FLogFileName);
    FLogAppender->SetInfoLevel();
    FLogger->AddAppender(FLogAppender.get());
    // Standard error has had them already; the log of an unattended run keeps them too.
    for (const auto& warning : ::ParseArguments(FArguments).Warnings) FLogger->Log(llWarn, warning);
    return true;
}

std::string TCmdLineProcessor::Value(const std::string& name) const { return ArgumentValue(FArguments, name); }

bool TCmdLineProcessor::HasArgument(const std::string& name) const { return HasArgumentValue(FArguments, name); }

bool TCmdLineProcessor::Quiet() const {
    std::string q = LowerCase(Value("quiet"));
    return !q.empty() && q != "0" && q != "false" && q != "no";
}

void TCmdLineProcessor::Error(const std::string& logText, const std::string& plainText) {
    PrintError(plainText.empty() ? logText : plainText);
    try {
        FLogger->Error(logText);
    } catch (const std::exception& e) {
        PrintError(e.what());
    }
}


bool TCmdLineProcessor::Execute() {
    if (!ParseArguments()) return false;
    try {
        return DoExecute();
    } catch (const std::exception& e) {
        NoteFailure();
        Error(e.what());
        return false;
    }
}
