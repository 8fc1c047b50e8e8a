#pragma once
// The base of the logon dialog that the window front end provides per database type
// (registered as "U<Type>LogonForm.T<Type>LogonForm"). The core only drives it.
#include "app/RttiUtil.h"

class TUniConnection;
class TSSHConnection;
class TDBLogonOption;
class TDBLogon;

enum TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

class TDBLogonForm : public TComponent {
public:
    explicit TDBLogonForm(TComponent* owner = nullptr) : TComponent(owner) {}
    TFormUseMode FormUseMode = fumSingleLogon;
    TUniConnection* Connection = nullptr;        // borrowed
    TSSHConnection* SSHConnection = nullptr;     // borrowed
    TDBLogonOption* DBLogonOption = nullptr;     // borrowed
    TDBLogon* Logon = nullptr;                   // borrowed: the logon that shows this dialog
    // Called once the connection is set: fills the alias and recent lists.
    virtual void ConnectionChanged() {}
    // Shows the dialog until the user connects or cancels.
    virtual void ShowModal() = 0;
};
