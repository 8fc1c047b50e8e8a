#pragma once
// Database-neutral logon settings: the SSH tunnel settings and the database type, and the
// exchange with the live connection and its tunnel.
#include <memory>
#include <string>
#include <vector>

#include "db/LogonField.h"
#include "db/LogonOption.h"
#include "db/SSHConnectionOption.h"

class TUniConnection;
class TSSHConnection;

// user@server:port:database of a live connection; empty parts and their separators left out.
std::string MakeEntryName(const TUniConnection& connection);

class TDBLogonOption : public TLogonOption {
public:
    TDBLogonOption();
    ~TDBLogonOption() override;

    bool UseSSH = false;
    std::unique_ptr<TSSHConnectionOption> SSH;

    std::string GetRootKey() const override;
    std::string GetTypeName() const override;
    std::string GetDescription() const override;
    virtual void ReadFromConnection(const TUniConnection& connection) = 0;
    virtual void ApplyToConnection(TUniConnection& connection) = 0;
    virtual std::string GetDBType() const = 0;
    // tunnel may be none (command-line logons run without one).
    virtual void ReadFrom(const TUniConnection& connection, const TSSHConnection* tunnel);
    virtual void ApplyTo(TUniConnection& connection, TSSHConnection* tunnel);
    virtual void Prepare(TUniConnection& connection);
    virtual void AfterLogon(TUniConnection& connection);
    // user@server:port:database from the live connection, parts left out when empty.
    virtual std::string GetEntryName(const TUniConnection& connection) const;
    // Where an SSH tunnel for the connection leads: the server as the SSH host sees it
    // (empty: the SSH host itself) and its port. Raises when the settings name no address.
    virtual void GetTunnelDestination(const TUniConnection& connection, std::string& host, int& port) const;
    // Points the connection at the local end of a tunnel just opened.
    virtual void UseTunnel(TUniConnection& connection, int localPort) const;
    // Follows a tunnel that was opened again on a new local port.
    virtual void FollowTunnel(TUniConnection& connection, int localPort) const;

    // The fields a logon form shows for this database, in display order; computed anew on
    // each call (choices may come from the machine, as Oracle's TNS aliases do).
    virtual std::vector<TLogonField> LogonFields() const = 0;
    // A value by its field name: the type's own fields, "Password" and "UseUnicode".
    // Unknown names read as "" and are not set.
    std::string GetFieldValue(const std::string& name);
    void SetFieldValue(const std::string& name, const std::string& value);
    // The first failing ValuesCheck of the fields, in the order the form checks them.
    bool Validate() override;
    // Whether the connection can go through an SSH tunnel (a local file cannot).
    virtual bool CanTunnel() const { return true; }
    // Added to the message of a failed form logon: advice for the settings just tried.
    virtual std::string FailureHint() const { return ""; }

    // " name=\"value\"" for the command-line fragment. The characters the shell would change
    // inside double quotes ($ ` \ ") get a backslash, so a batch script passes the value on
    // unchanged.
    static std::string ParamPair(const std::string& name, const std::string& value);
    // The trimmed value of the long name, else of the short one.
    static std::string ParamValue(const TNameValueList& values, const std::string& longName,
                                  const std::string& shortName);

protected:
    // The type's own text fields, in storage order, with the default a session file gives.
    struct TField {
        const char* Key;
        std::string* Value;
        const char* IniDefault;
    };
    virtual std::vector<TField> Fields() = 0;

    void ReadRegistryValues(TRegistry& reg) override;
    void WriteRegistryValues(TRegistry& reg) override;
    void ReadIniValues(const TIniFile& ini, const std::string& section) override;
    void WriteIniValues(TIniFile& ini, const std::string& section) override;
};
