#include "automation/CmdLineProcessor.h"

#include <strings.h>

#include "app/LogAppender.h"
#include "app/Logger.h"

std::string TrimText(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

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
        if (strcasecmp(TrimText(a.substr(0, eq)).c_str(), name.c_str()) == 0) return TrimText(a.substr(eq + 1));
    }
    return "";
}

bool TCmdLineProcessor::HasArgument(const std::string& name) const {
    for (const auto& a : FArguments) {
        auto eq = a.find('=');
        if (eq != std::string::npos && strcasecmp(TrimText(a.substr(0, eq)).c_str(), name.c_str()) == 0) return true;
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
