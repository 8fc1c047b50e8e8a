#include "automation/ConvertSessionCmdHandler.h"

#include <memory>

#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"

bool TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
    std::unique_ptr<TConvertSession> session = FFactory->OpenSession(sessionFile);
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->LogFile = logFile;
    outputer->TerminalProgress = StdErrIsTerminal();
    auto executor = std::make_unique<TConvertSessionExecutor>();
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    bool ok = executor->Execute();
    ok = ok && executor->FailedItems().empty();
    executor.reset();
    outputer.reset();
    session.reset();
    return ok;
}
