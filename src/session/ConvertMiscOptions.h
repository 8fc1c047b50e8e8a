#pragma once
// The error limit of a run and the log file of the window-mode outputer.
#include <string>

#include "session/DataConvertModel.h"

class TConvertMiscOptions : public TDataConvertModel {
public:
    int ErrorsToAllow = 50;  // 0 means no limit
    std::string LogFile;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
};
