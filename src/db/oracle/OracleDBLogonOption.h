#pragma once
// Oracle logon settings: through the Oracle client with a TNS alias ("OCI Connect") or
// directly to host, port and service ("TCP/IP Connect").
#include "db/DBLogonOption.h"

class TOracleDBLogonOption : public TDBLogonOption {
public:
    std::string Username;
    std::string Protocol;  // "OCI Connect" or "TCP/IP Connect"
    std::string Server;
    std::string Port = "1521";
    std::string Database;  // TNS alias, or service name / SID
    std::string Mode;      // "Normal", "SYSDBA", "SYSOPER" (any case)

    void LoadFromParams(const TNameValueList& values) override;
    std::string GetParamsText() const override;
    void ReadFromConnection(const TUniConnection& connection) override;
    void ApplyToConnection(TUniConnection& connection) override;
    std::string GetDBType() const override { return "Oracle"; }
    // The port travels inside the server text; a TNS alias hides the address.
    void GetTunnelDestination(const TUniConnection& connection, std::string& host, int& port) const override;
    void UseTunnel(TUniConnection& connection, int localPort) const override;
    void FollowTunnel(TUniConnection& connection, int localPort) const override;
    // Protocol, then server and port or the alias, the service, user, password, mode and
    // Unicode; the alias list is read from the client's tnsnames.ora on each call.
    std::vector<TLogonField> LogonFields() const override;
    std::string FailureHint() const override;

    // The server text the connection gets (alias, or host:port:service).
    std::string ComposeServerText() const;

protected:
    std::vector<TField> Fields() override;
};
