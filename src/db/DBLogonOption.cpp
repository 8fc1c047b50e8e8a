/*
 * Holds the settings every database type shares (the SSH tunnel and the Unicode choice) and moves
 * them between the live connection and its tunnel, the registry and session files. Each type
 * supplies its own text fields through Fields(), which the storage loops and the field accessors
 * walk as key and pointer pairs. It also supplies its connection details through
 * ReadFromConnection and ApplyToConnection. SSH settings are read and written only when UseSSH is
 * set, and the SSH password goes to storage encrypted. For a tunnel, GetTunnelDestination reads
 * the target before UseTunnel points the connection at the local end, and FollowTunnel moves it to
 * a new local port.
 */
#include "db/DBLogonOption.h"

#include <cstdio>

#include "db/DBTypes.h"
#include "db/PasswordCipher.h"
#include "db/SSHConnection.h"
#include "db/UniConnection.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "base/StrUtil.h"

// SSH is created here and never reset in this file, so the methods below dereference it without a
// check.
TDBLogonOption::TDBLogonOption() : SSH(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

// The type text passes through RegistryListName, so "SQL Server" gives a key ending in
// "SqlServerList", while "Oracle" stays as it is and gives "OracleList".
std::string TDBLogonOption::GetRootKey() const { return "Software\\Quorvane\\" + RegistryListName(GetDBType()) + "List"; }

std::string TDBLogonOption::GetTypeName() const { return GetDBType(); }

std::string TDBLogonOption::GetDescription() const {
    // UseSSH shows as -1 or 0; UseUnicode is already text and goes in as stored.
    return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") + ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::ReadFrom(const TUniConnection& connection, const TSSHConnection* tunnel) {
    // UseSSH is true only for a tunnel that is given and active, but the SSH settings are copied
    // from any tunnel given, so an inactive one still passes on its host and user.
    UseSSH = tunnel && tunnel->Active();
    if (tunnel) {
        SSH->SSHHost = tunnel->SSHHost;
        SSH->SSHPort = tunnel->SSHPort;
        SSH->SSHUserName = tunnel->SSHUserName;
        SSH->SSHPassword = tunnel->SSHPassword;
        SSH->SSHAuthentication = tunnel->AuthenticationKind;
        SSH->SSHPrivateKeyFile = tunnel->PrivateKeyFile;
        SSH->SSHKnownHostsFile = tunnel->KnownHostsFile;
    }
    ReadFromConnection(connection);
}

void TDBLogonOption::ApplyTo(TUniConnection& connection, TSSHConnection* tunnel) {
    if (tunnel) {
        tunnel->SSHHost = SSH->SSHHost;
        tunnel->SSHPort = SSH->SSHPort;
        tunnel->SSHUserName = SSH->SSHUserName;
        tunnel->SSHPassword = SSH->SSHPassword;
        // An empty authentication kind goes to the tunnel as "Password", the same default the
        // storage readers use.
        tunnel->AuthenticationKind = SSH->SSHAuthentication.empty() ? "Password" : SSH->SSHAuthentication;
        tunnel->PrivateKeyFile = SSH->SSHPrivateKeyFile;
        tunnel->KnownHostsFile = SSH->SSHKnownHostsFile;
    }
    // The tunnel is filled before the type's own fields reach the connection; with no tunnel only
    // the connection is set.
    ApplyToConnection(connection);
}

// Hooks a type may override; the base does nothing before or after a logon.
void TDBLogonOption::Prepare(TUniConnection&) {}

void TDBLogonOption::AfterLogon(TUniConnection&) {}

std::string TDBLogonOption::GetEntryName(const TUniConnection& connection) const { return MakeEntryName(connection); }

// This must be read before UseTunnel, which overwrites Server with the loopback address; the base
// takes the connection's server and port as they are.
void TDBLogonOption::GetTunnelDestination(const TUniConnection& connection, std::string& host, int& port) const {
    host = connection.Server;
    port = connection.Port;
}

void TDBLogonOption::UseTunnel(TUniConnection& connection, int localPort) const {
    connection.Server = "127.0.0.1";
    connection.Port = localPort;
}

void TDBLogonOption::FollowTunnel(TUniConnection& connection, int localPort) const {
    // The connection already goes to the tunnel's host.
    connection.Port = localPort;
}

// "Password" and "UseUnicode" are checked before the type's fields, so a field keyed by either
// name is never read here; a name found nowhere gives an empty string, the same as an empty value.
std::string TDBLogonOption::GetFieldValue(const std::string& name) {
    if (name == "Password") return Password;
    if (name == "UseUnicode") return UseUnicode;
    for (auto& f : Fields())
        if (name == f.Key) return *f.Value;
    return "";
}

// There is no early return: every check runs, so each place whose name matches gets the value, and
// an unknown name changes nothing.
void TDBLogonOption::SetFieldValue(const std::string& name, const std::string& value) {
    if (name == "Password") Password = value;
    if (name == "UseUnicode") UseUnicode = value;
    for (auto& f : Fields())
        if (name == f.Key) *f.Value = value;
}

bool TDBLogonOption::Validate() {
    ErrorMessage.clear();
    // The fields are kept in a local vector because the check-order list is made from it and
    // yields pointers, so the vector must live through the loop; LogonFields builds a new list on
    // every call.
    const std::vector<TLogonField> fields = LogonFields();
    for (const TLogonField* field : LogonFieldsInCheckOrder(fields)) {
        // Fields without a check are skipped. The first non-empty message stops the walk, stays in
        // ErrorMessage and makes the result false.
        if (!field->ValuesCheck) continue;
        ErrorMessage = field->ValuesCheck(GetFieldValue(field->Name));
        if (!ErrorMessage.empty()) return false;
    }
    return true;
}

// Example: user scott, server db1, port 1521 and no database build "scott@db1:1521:", and the
// trailing colon is dropped to give "scott@db1:1521". A port of 0 or less is left out, and a
// connection with only a database gives just its name.
std::string MakeEntryName(const TUniConnection& connection) {
    std::string name;
    if (!connection.Username.empty()) name += connection.Username + "@";
    if (!connection.Server.empty()) name += connection.Server + ":";
    if (connection.Port > 0) name += std::to_string(connection.Port) + ":";
    if (!connection.Database.empty()) name += connection.Database;
    if (!name.empty() && name.back() == ':') name.pop_back();
    return name;
}

std::string TDBLogonOption::ParamPair(const std::string& name, const std::string& value) {
    // Example: name pwd and value a"b$c give a space, then pwd="a\"b\$c". The leading space lets
    // pairs be appended one after another.
    std::string r = " " + name + "=\"";
    for (char c : value) {
        if (c == '"' || c == '$' || c == '`' || c == '\\') r += '\\';
        r += c;
    }
    return r + "\"";
}

std::string TDBLogonOption::ParamValue(const TNameValueList& values, const std::string& longName,
                                       const std::string& shortName) {
    // A long name whose value is only blanks counts as missing, so the short name is tried; an
    // empty short name means there is no fallback.
    std::string v = TrimSpace(values.Value(longName));
    if (v.empty() && !shortName.empty()) v = TrimSpace(values.Value(shortName));
    return v;
}

void TDBLogonOption::ReadRegistryValues(TRegistry& reg) {
    // The base reads its own values first. Here fields come back with an empty default, unlike the
    // ini reader, which uses each field's IniDefault.
    TLogonOption::ReadRegistryValues(reg);
    UseSSH = reg.ReadBoolOr("UseSSH", false);
    for (auto& f : Fields()) *f.Value = reg.ReadStringOr(f.Key, "");
    // The flag is cleared before the branch so an entry without SSH never keeps it from one loaded
    // earlier. With UseSSH off, the other SSH values are left as they were.
    SSH->SSHPasswordEncrypted = false;
    if (UseSSH) {
        SSH->SSHHost = reg.ReadStringOr("SSHHost", "");
        SSH->SSHUserName = reg.ReadStringOr("SSHUserName", "");
        // Raises when missing, as the registry does; a damaged value gives the usual port.
        SSH->SSHPort = reg.ValueExists("SSHPort") ? reg.ReadIntegerOr("SSHPort", 22) : reg.ReadInteger("SSHPort");
        SSH->SSHSavePassword = reg.ValueExists("SSHSavePassword") ? reg.ReadBoolOr("SSHSavePassword", false)
                                                                   : reg.ReadBool("SSHSavePassword");
        SSH->SSHPasswordEncrypted = reg.ReadBoolOr("SSHPasswordEncrypted", false);
        SSH->SSHPassword = reg.ReadStringOr("SSHPassword", "");
        // Only a non-empty value marked encrypted is decrypted; a value without the flag is used
        // as read.
        if (SSH->SSHPasswordEncrypted && !SSH->SSHPassword.empty()) SSH->SSHPassword = DecryptPassword(SSH->SSHPassword);
        // Key logons and a known-host file of their own came later: missing means the defaults.
        SSH->SSHAuthentication = reg.ReadStringOr("SSHAuthentication", "Password");
        SSH->SSHPrivateKeyFile = reg.ReadStringOr("SSHPrivateKeyFile", "");
        SSH->SSHKnownHostsFile = reg.ReadStringOr("SSHKnownHostsFile", "");
    }
}

void TDBLogonOption::WriteRegistryValues(TRegistry& reg) {
    TLogonOption::WriteRegistryValues(reg);
    reg.WriteBool("UseSSH", UseSSH);
    for (auto& f : Fields()) reg.WriteString(f.Key, *f.Value);
    if (UseSSH) {
        reg.WriteString("SSHHost", SSH->SSHHost);
        reg.WriteString("SSHUserName", SSH->SSHUserName);
        reg.WriteInteger("SSHPort", SSH->SSHPort);
        reg.WriteBool("SSHSavePassword", SSH->SSHSavePassword);
        // This is written as true on every save because the password below is either encrypted or
        // empty, so the reader never decrypts plain text.
        reg.WriteBool("SSHPasswordEncrypted", true);
        // The password is stored only when the user chose to save it; otherwise an empty value
        // overwrites any earlier one.
        reg.WriteString("SSHPassword", SSH->SSHSavePassword && !SSH->SSHPassword.empty()
                                           ? EncryptPassword(SSH->SSHPassword)
                                           : "");
        // A key back at its default is removed: left from an earlier key logon it would be
        // read back with the password logon.
        if (SSH->SSHAuthentication != "Password" && !SSH->SSHAuthentication.empty())
            reg.WriteString("SSHAuthentication", SSH->SSHAuthentication);
        else
            reg.DeleteValue("SSHAuthentication");
        // An empty path is deleted rather than written, for the same reason as the authentication
        // kind.
        if (!SSH->SSHPrivateKeyFile.empty())
            reg.WriteString("SSHPrivateKeyFile", SSH->SSHPrivateKeyFile);
        else
            reg.DeleteValue("SSHPrivateKeyFile");
        if (!SSH->SSHKnownHostsFile.empty())
            reg.WriteString("SSHKnownHostsFile", SSH->SSHKnownHostsFile);
        else
            reg.DeleteValue("SSHKnownHostsFile");
    }
}

void TDBLogonOption::ReadIniValues(const TIniFile& ini, const std::string& section) {
    TLogonOption::ReadIniValues(ini, section);
    UseSSH = ini.ReadBool(section, "UseSSH", false);
    // In a session file, each field missing from the section gets its IniDefault.
    for (auto& f : Fields()) *f.Value = ini.ReadString(section, f.Key, f.IniDefault);
    SSH->SSHPasswordEncrypted = false;
    if (UseSSH) {
        SSH->SSHHost = ini.ReadString(section, "SSHHost", "");
        SSH->SSHUserName = ini.ReadString(section, "SSHUserName", "");
        // Unlike the registry reader, a missing port quietly becomes 22 here.
        SSH->SSHPort = ini.ReadInteger(section, "SSHPort", 22);
        SSH->SSHSavePassword = ini.ReadBool(section, "SSHSavePassword", false);
        SSH->SSHPasswordEncrypted = ini.ReadBool(section, "SSHPasswordEncrypted", false);
        SSH->SSHPassword = ini.ReadString(section, "SSHPassword", "");
        if (SSH->SSHPasswordEncrypted && !SSH->SSHPassword.empty()) SSH->SSHPassword = DecryptPassword(SSH->SSHPassword);
        SSH->SSHAuthentication = ini.ReadString(section, "SSHAuthentication", "Password");
        SSH->SSHPrivateKeyFile = ini.ReadString(section, "SSHPrivateKeyFile", "");
        SSH->SSHKnownHostsFile = ini.ReadString(section, "SSHKnownHostsFile", "");
    }
}

void TDBLogonOption::WriteIniValues(TIniFile& ini, const std::string& section) {
    TLogonOption::WriteIniValues(ini, section);
    ini.WriteBool(section, "UseSSH", UseSSH);
    // The type is stored in the section itself; registry entries instead sit under a key that
    // names the type (GetRootKey).
    ini.WriteString(section, "DBType", GetDBType());
    for (auto& f : Fields()) ini.WriteString(section, f.Key, *f.Value);
    if (UseSSH) {
        ini.WriteString(section, "SSHHost", SSH->SSHHost);
        ini.WriteString(section, "SSHUserName", SSH->SSHUserName);
        ini.WriteInteger(section, "SSHPort", SSH->SSHPort);
        ini.WriteBool(section, "SSHSavePassword", SSH->SSHSavePassword);
        ini.WriteBool(section, "SSHPasswordEncrypted", true);
        // Unlike the registry writer, this stores the encrypted password whenever one is set,
        // whatever SSHSavePassword says.
        ini.WriteString(section, "SSHPassword", SSH->SSHPassword.empty() ? "" : EncryptPassword(SSH->SSHPassword));
        // A file that holds a password is marked private through the ini object.
        if (!SSH->SSHPassword.empty()) ini.SetPrivate(true);
        // Only when used, so that files of password logons keep their six keys; one left
        // from an earlier key logon is removed.
        if (SSH->SSHAuthentication != "Password" && !SSH->SSHAuthentication.empty())
            ini.WriteString(section, "SSHAuthentication", SSH->SSHAuthentication);
        else
            ini.DeleteKey(section, "SSHAuthentication");
        if (!SSH->SSHPrivateKeyFile.empty())
            ini.WriteString(section, "SSHPrivateKeyFile", SSH->SSHPrivateKeyFile);
        else
            ini.DeleteKey(section, "SSHPrivateKeyFile");
        if (!SSH->SSHKnownHostsFile.empty())
            ini.WriteString(section, "SSHKnownHostsFile", SSH->SSHKnownHostsFile);
        else
            ini.DeleteKey(section, "SSHKnownHostsFile");
    }
}
