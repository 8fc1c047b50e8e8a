#pragma once
// Logging on to a database: the connection, its logon option, the SSH tunnel and the
// logon dialog (window mode), and the logons without a dialog.
#include <functional>
#include <memory>
#include <string>

#include "db/NameValueList.h"

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;
class TDBLogonForm;

class TDBLogon {
public:
    // Raises "Can not find class type: ..." for a type without a logon option class.
    explicit TDBLogon(const std::string& dbType);
    ~TDBLogon();
    TDBLogon(const TDBLogon&) = delete;
    TDBLogon& operator=(const TDBLogon&) = delete;

    // Shows the logon dialog; raises when the front end has none for this type.
    bool LogonWithDialog();
    // From a session-file section ("SourceDB"); raises "Can not via ini login database ...".
    bool LogonFromIni(const std::string& fileName, const std::string& section);
    // From command-line values; raises "Can not via cmd login database ...".
    bool LogonFromParams(const TNameValueList& values);
    // Tests the connection and opens it again when it was lost; true when open.
    bool EnsureConnected();
    // The logon dialog's connect: the option's values go to the connection, the tunnel is
    // opened when the option asks for one, then the connection opens. Raises on failure,
    // with the tunnel closed again.
    void ConnectFromOption();
    void Disconnect();
    std::string GetConnectionText() const;
    TDBLogonOption* GetOption() const { return FOption.get(); }

    const std::string& DBType() const { return FDBType; }
    TUniConnection* Connection() const { return FConnection.get(); }
    TSSHConnection* SSHConnection() const { return FTunnel.get(); }
    TDBLogonForm* LogonForm() const { return FLogonForm.get(); }

    // How a failure to reconnect is shown (a message box in window mode); logged always.
    std::function<void(const std::string& message)> OnShowMessage;

private:
    // Opens the tunnel to the connection's port and points the connection at its local end.
    void OpenTunnel();
    // Opens a tunnel that was lost again, to the same destination, and follows its port.
    void ReopenTunnel();
    std::string FDBType;
    std::unique_ptr<TSSHConnection> FTunnel;
    std::unique_ptr<TDBLogonForm> FLogonForm;
    std::unique_ptr<TDBLogonOption> FOption;
    std::unique_ptr<TUniConnection> FConnection;
};
