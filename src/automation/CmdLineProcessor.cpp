#include "automation/CmdLineProcessor.h"


#include "app/LogAppender.h"
#include "app/Logger.h"
#include "base/StrUtil.h"

TCmdLineProcessor::TCmdLineProcessor(std::vector<std::string> arguments)
    : FRawArguments(std::move(arguments)), FLogger(&CmdLineLog()) {}

TCmdLineProcessor::~TCmdLineProcessor() {
    if (FLogAppender) FLogger->RemoveAppender(FLogAppender.get());
}

bool TCmdLineProcessor::ParseArguments() {
    if (FRawArguments.empty()) return false;
    FArguments = FRawArguments;
    FLogFileName = Value("logfile");
    if (FLogAppender) FLogger->RemoveAppender(FLogAppender.get());
    FLogAppender = std::make_unique<TFileLogAppender>(FLogFileName);
    FLogAppender->SetInfoLevel();
    FLogger->AddAppender(FLogAppender.get());
    return true;
}

std::string TCmdLineProcessor::Value(const std::string& name) const {
    for (const auto& a : FArguments) {
        auto eq = a.find('=');
        if (eq == std::string::npos) continue;
        if (SameText(Trim(a.substr(0, eq)), name)) return Trim(a.substr(eq + 1));
    }
    return "";
}

bool TCmdLineProcessor::HasArgument(const std::string& name) const {
    for (const auto& a : FArguments) {
        auto eq = a.find('=');
        if (eq != std::string::npos && SameText(Trim(a.substr(0, eq)), name)) return true;
    }
    return false;
}

bool TCmdLineProcessor::Execute() {
    if (!ParseArguments()) return false;
    try {
        return DoExecute();
    } catch (const std::exception& e) {
        NoteFailure();
        try {
            FLogger->Error(e.what());
        } catch (...) {
        }
        return false;
    }
}
