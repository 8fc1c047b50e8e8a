#pragma once
// Which rows of an item are exported: all, or a range of rows to skip and rows to load.
#include <string>

#include "session/DataConvertModel.h"

class TConvertRowsSelectOptions : public TDataConvertModel {
public:
    std::string LoadRowsType;  // "All", "Part", or empty for a new session
    int LoadRows = 0;
    int SkipRows = 0;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    bool IsPart() const;  // the load type is "part" in any case
};
