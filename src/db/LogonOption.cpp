/*
 * Keeps the logon settings every database shares (the password with its save flag, and UseUnicode)
 * and moves them between memory, a registry key per remembered entry and a session-file section.
 * Load and Save open the store and then call the virtual Read/Write*Values, so subclasses add
 * their own values by overriding those and calling these. The password is deciphered on reading
 * only when the store marks it enciphered, and always enciphered on writing. A root-key value
 * named "Last" + role + "Server" records which entry was used last.
 */
#include "db/LogonOption.h"
#include "base/StrUtil.h"


#include "app/Settings.h"
#include "db/PasswordCipher.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

namespace {

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    size_t pos = 0;
    // Searching resumes after the inserted text, so a replacement that contains from is not
    // matched again.
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        pos += to.size();
    }
    return s;
}

}  // namespace

std::string TLogonOption::EntryKeyName(const std::string& entryName) { return ReplaceAll(entryName, "\\", "//"); }

std::string TLogonOption::EntryFromKeyName(const std::string& keyName) {
    // Both the "//" form and the older "_$slash$_" form decode to "\": "HOST//DB" and
    // "HOST_$slash$_DB" both give "HOST\DB".
    return ReplaceAll(ReplaceAll(keyName, "//", "\\"), "_$slash$_", "\\");
}

// An empty RegistryStore selects the user's store.
TRegistry TLogonOption::OpenRegistry() const { return RegistryStore.empty() ? TRegistry() : TRegistry(RegistryStore); }

bool TLogonOption::Validate() {
    // The base class asks for nothing, so it always passes; subclasses check their own fields.
    ErrorMessage.clear();
    return true;
}

void TLogonOption::LoadFromRegistry(const std::string& entryName) {
    TRegistry reg = OpenRegistry();
    // The entry's key sits under the root key with its "\" encoded, so an entry name never opens a
    // deeper sub-key.
    reg.OpenKey(GetRootKey() + "\\" + EntryKeyName(entryName), true);
    ReadRegistryValues(reg);
}

void TLogonOption::SaveToRegistry(const std::string& entryName) {
    TRegistry reg = OpenRegistry();
    reg.OpenKey(GetRootKey() + "\\" + EntryKeyName(entryName), true);
    WriteRegistryValues(reg);
}

void TLogonOption::ReadRegistryValues(TRegistry& reg) {
    SavePassword = reg.ReadBoolOr("Save Password", false);
    PasswordEncrypted = reg.ReadBoolOr("PasswordEncrypted", false);
    Password = reg.ReadStringOr("Password", "");
    if (PasswordEncrypted && !Password.empty()) Password = DecryptPassword(Password);
    // A missing value leaves "0", not "True" or "False", so callers can tell an entry that never
    // stored the flag.
    if (reg.ValueExists("UseUnicode")) UseUnicode = reg.ReadBoolOr("UseUnicode", false) ? "True" : "False";
    else UseUnicode = "0";
}

void TLogonOption::WriteRegistryValues(TRegistry& reg) {
    reg.WriteBool("Save Password", SavePassword);
    // The flag is always written true: the password value below is either enciphered or empty.
    reg.WriteBool("PasswordEncrypted", true);
    // Without SavePassword an empty string is written, which also wipes a password stored earlier
    // under this entry.
    reg.WriteString("Password", SavePassword && !Password.empty() ? EncryptPassword(Password) : "");
    reg.WriteBool("UseUnicode", RegTextToBool(UseUnicode));
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ReadIniValues(ini, section);
}

void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
    TIniFile ini(fileName);
    ini.BeginUpdate();
    // WriteIniValues is virtual, so the values a subclass writes fall between this BeginUpdate and
    // EndUpdate too.
    WriteIniValues(ini, section);
    ini.EndUpdate();
}

void TLogonOption::ReadIniValues(const TIniFile& ini, const std::string& section) {
    // The session file spells the key "SavePassword", without the space the registry uses.
    SavePassword = ini.ReadBool(section, "SavePassword", false);
    PasswordEncrypted = ini.ReadBool(section, "PasswordEncrypted", false);
    Password = ini.ReadString(section, "Password", "");
    if (PasswordEncrypted && !Password.empty()) Password = DecryptPassword(Password);
    // An absent key gives "", unlike the registry path's "0".
    UseUnicode = ini.ReadString(section, "UseUnicode", "");
}

void TLogonOption::WriteIniValues(TIniFile& ini, const std::string& section) {
    ini.WriteBool(section, "SavePassword", SavePassword);
    ini.WriteBool(section, "PasswordEncrypted", true);
    // A session file keeps the password whatever SavePassword says: unattended runs need it.
    ini.WriteString(section, "Password", Password.empty() ? "" : EncryptPassword(Password));
    // The file is marked private only when an enciphered password was actually written.
    if (!Password.empty()) ini.SetPrivate(true);
    ini.WriteString(section, "UseUnicode", UseUnicode);
}

// Subclasses that take command-line values or describe themselves override these; the base gives
// empty text and ignores values.
std::string TLogonOption::GetTypeName() const { return ""; }

void TLogonOption::LoadFromParams(const TNameValueList&) {}

std::string TLogonOption::GetParamsText() const { return ""; }

std::string TLogonOption::GetDescription() const { return ""; }

std::vector<std::string> TLogonOption::ListEntries() const {
    TRegistry reg = OpenRegistry();
    reg.OpenKey(GetRootKey(), true);
    std::vector<std::string> result;
    for (const auto& name : reg.GetKeyNames())
        if (!SameText(name, "LastTime")) result.push_back(EntryFromKeyName(name));
    return result;
}

std::string TLogonOption::GetLastEntry(const std::string& role) const {
    TRegistry reg = OpenRegistry();
    reg.OpenKey(GetRootKey(), true);
    // The role picks the value: role "" reads "LastServer", role "Target" reads
    // "LastTargetServer".
    return reg.ReadStringOr("Last" + role + "Server", "");
}

void TLogonOption::SetLastEntry(const std::string& entryName, const std::string& role) {
    TRegistry reg = OpenRegistry();
    reg.OpenKey(GetRootKey(), true);
    reg.WriteString("Last" + role + "Server", entryName);
}
