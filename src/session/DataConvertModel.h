#pragma once
// The base of every option object of a session: it saves itself to and loads itself
// from one section of a session file, compares itself and describes itself for the log.
#include <string>

#include "app/RttiUtil.h"

class TDataConvertModel : public TObject {
public:
    virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
    virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
    // The other object is of the same class.
    virtual bool Equals(TDataConvertModel* other) = 0;
    // Called by the session right after LoadFromFile.
    virtual void AfterLoad() {}
    virtual void Describe(std::string& text);
};
