/*
 * Runs one session through an executor that writes to a log outputer for the given file, with live
 * progress only when standard error is a terminal. Item events also go to an optional batch
 * outputer. The file form opens the session through the factory and passes it on.
 */
#include "automation/ConvertSessionCmdHandler.h"

#include "engine/BatchOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"

bool TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile,
                                    TBatchOutputer* reporter) {
    return Run(FFactory->OpenSession(sessionFile), logFile, reporter);
}

bool TConvertSessionCmdHandler::Run(std::unique_ptr<TConvertSession> session, const std::string& logFile,
                                    TBatchOutputer* reporter) {
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->LogFile = logFile;
    outputer->TerminalProgress = StdErrIsTerminal();
    auto executor = std::make_unique<TConvertSessionExecutor>();
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    if (reporter) executor->SetBatchOutputer(reporter);
    bool ok = executor->Execute();
    // Success needs both a successful execution and no failed items.
    ok = ok && executor->FailedItems().empty();
    // The executor was given raw pointers to the outputer and the session, so it is destroyed
    // before them.
    executor.reset();
    outputer.reset();
    session.reset();
    return ok;
}
