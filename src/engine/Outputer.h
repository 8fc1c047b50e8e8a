#pragma once
// Where a run reports: the base writes time-stamped lines to the run's log file.
#include <string>

#include "app/RttiUtil.h"

// Created by name (the session object factory's NewLogOutputer).
class TOutputer : public TObject {
public:
    virtual void Attach() = 0;
    virtual void Reset() {}
    // Appends the text as one time-stamped line to the log file, when one is set.
    virtual void Output(const std::string& text);

    std::string LogFile;
};
