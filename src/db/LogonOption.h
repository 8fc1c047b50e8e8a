#pragma once
// The settings of one database logon and their stores: the registry list of remembered
// connections, a section of a session file and command-line values. Passwords are plain in
// memory and enciphered in every store.
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "db/NameValueList.h"

class TIniFile;
class TRegistry;

class TLogonOption : public TObject {
public:
    std::string Password;
    bool SavePassword = false;
    bool PasswordEncrypted = false;  // set while loading
    std::string ErrorMessage;        // of the last failed Validate
    std::string UseUnicode = "True";
    // The registry store file; empty means the user's store.
    std::string RegistryStore;

    virtual std::string GetRootKey() const = 0;
    // True when the settings are complete, else ErrorMessage says what is missing.
    virtual bool Validate();
    virtual void LoadFromRegistry(const std::string& entryName);
    virtual void SaveToRegistry(const std::string& entryName);
    virtual void LoadFromIni(const std::string& fileName, const std::string& section);
    virtual void SaveToIni(const std::string& fileName, const std::string& section);
    virtual std::string GetTypeName() const;
    virtual void LoadFromParams(const TNameValueList& values);
    // The command-line fragment for batch files (" name=\"value\"" pairs).
    virtual std::string GetParamsText() const;
    virtual std::string GetDescription() const;

    // Remembered entries (sub-key names with "\" restored), never "LastTime".
    std::vector<std::string> ListEntries() const;
    std::string GetLastEntry(const std::string& role = "") const;
    void SetLastEntry(const std::string& entryName, const std::string& role = "");

    // Sub-key name of an entry: "\" is written "//".
    static std::string EntryKeyName(const std::string& entryName);
    static std::string EntryFromKeyName(const std::string& keyName);

protected:
    TRegistry OpenRegistry() const;
    virtual void ReadRegistryValues(TRegistry& reg);
    virtual void WriteRegistryValues(TRegistry& reg);
    virtual void ReadIniValues(const TIniFile& ini, const std::string& section);
    virtual void WriteIniValues(TIniFile& ini, const std::string& section);
};
