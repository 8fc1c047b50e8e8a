/*
 * Report text goes only to the run's log file; without one it is dropped.
 */
#include "engine/Outputer.h"

#include "app/LogAppender.h"

void TOutputer::Output(const std::string& text) {
    if (!LogFile.empty()) AppendLogLine(LogFile, text);
}
