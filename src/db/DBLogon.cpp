/*
 * Owns a database connection together with its logon option, SSH tunnel and optional dialog, and
 * runs each way of logging on through them. The paths without a dialog first disconnect and close
 * the tunnel, let the option apply its values to the connection, open the tunnel when the option
 * uses SSH, connect, and then call AfterLogon. When connecting fails in ConnectFromOption or
 * LogonFromIni, the tunnel is closed again.
 */
#include "db/DBLogon.h"

#include "app/Logger.h"
#include "app/RttiUtil.h"
#include "base/Exception.h"
#include "db/DBHelper.h"
#include "db/DBLogonForm.h"
#include "db/DBLogonOption.h"
#include "db/DBTypes.h"
#include "db/SSHConnection.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"

TDBLogon::TDBLogon(const std::string& dbType) : FDBType(dbType) {
    FConnection = std::make_unique<TUniConnection>();
    FConnection->LoginPrompt = false;
    FConnection->ProviderName = GetProviderName(dbType);
    FTunnel = std::make_unique<TSSHConnection>();
    // The dialog exists once the window front end has registered one for this type.
    std::string formName = DBClassName(dbType, "LogonForm");
    if (TRttiUtil::IsRegistered(formName)) {
        FLogonForm = TRttiUtil::CreateComponentAs<TDBLogonForm>(formName, nullptr);
        FLogonForm->SSHConnection = FTunnel.get();
        FLogonForm->Logon = this;
    }
    FOption = TRttiUtil::CreateAs<TDBLogonOption>(DBClassName(dbType, "DBLogonOption"));
    if (FLogonForm) FLogonForm->DBLogonOption = FOption.get();
    FOption->Prepare(*FConnection);
}

// The dialog, which holds pointers to the tunnel and to this object, is released first; the tunnel
// is closed before the connection is freed.
TDBLogon::~TDBLogon() {
    FLogonForm.reset();
    FOption.reset();
    if (FTunnel) FTunnel->Close();
    FTunnel.reset();
    FConnection.reset();
}

bool TDBLogon::LogonWithDialog() {
    if (!FLogonForm) throw Exception("There is no logon dialog for " + FDBType + ".");
    FLogonForm->Connection = FConnection.get();
    FLogonForm->FormUseMode = fumSingleLogon;
    FLogonForm->ConnectionChanged();
    FLogonForm->ShowModal();
    // AfterLogon runs whether or not the dialog connected; the result is the connection state once
    // the dialog has closed.
    FOption->AfterLogon(*FConnection);
    return FConnection->Connected();
}

void TDBLogon::ConnectFromOption() {
    FConnection->Disconnect();
    FTunnel->Close();
    FOption->ApplyTo(*FConnection, FTunnel.get());
    try {
        if (FOption->UseSSH) OpenTunnel();
        FConnection->Connect();
    } catch (...) {
        FTunnel->Close();  // open only while its connection is
        throw;
    }
}

void TDBLogon::OpenTunnel() {
    std::string host;
    int port = 0;
    FOption->GetTunnelDestination(*FConnection, host, port);
    FTunnel->DestHost = host;
    FTunnel->Open(port);
    FOption->UseTunnel(*FConnection, FTunnel->LocalPort);
}

void TDBLogon::ReopenTunnel() {
    // The connection still points at the old local end; the tunnel keeps its destination.
    FTunnel->Open();
    FOption->FollowTunnel(*FConnection, FTunnel->LocalPort);
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section) {
    FConnection->Disconnect();
    FTunnel->Close();  // a tunnel of an earlier logon must not outlive its connection
    FOption->LoadFromIni(fileName, section);
    FOption->ApplyTo(*FConnection, FTunnel.get());
    // A tunnel failure gets its own "At SSH connect" message and stops the logon before any
    // connect is tried.
    if (FOption->UseSSH) {
        try {
            OpenTunnel();
        } catch (const std::exception& e) {
            throw Exception("Can not via ini login database " + FConnection->Database + ". At SSH connect: " + e.what());
        }
    }
    try {
        FConnection->Connect();
    } catch (const std::exception& e) {
        FTunnel->Close();  // open only while its connection is
        throw Exception("Can not via ini login database " + FConnection->Database + ". " + e.what());
    }
    FOption->AfterLogon(*FConnection);
    return FConnection->Connected();
}

bool TDBLogon::LogonFromParams(const TNameValueList& values) {
    FConnection->Disconnect();
    FTunnel->Close();
    FOption->LoadFromParams(values);
    try {
        // No tunnel is passed or opened, so command-line logons connect directly; an ApplyTo
        // failure is wrapped like a connect failure.
        FOption->ApplyTo(*FConnection, nullptr);
        FConnection->Connect();
    } catch (const std::exception& e) {
        throw Exception("Can not via cmd login database " + FConnection->Database + ". " + e.what());
    }
    FOption->AfterLogon(*FConnection);
    return FConnection->Connected();
}

bool TDBLogon::EnsureConnected() {
    // A new helper is made for each call; when it has a test query, opening it without error
    // proves the link alive, otherwise the connected flag decides.
    auto helper = TRttiUtil::CreateAs<TDBHelper>(DBClassName(FConnection->ProviderName, "DBHelper"));
    std::string testSql = helper->GetTestSql();
    bool alive = false;
    if (!testSql.empty()) {
        try {
            TUniQuery q(FConnection.get());
            q.SQL = testSql;
            q.Open();
            alive = true;
        } catch (const std::exception&) {
            alive = false;
        }
    } else {
        alive = FConnection->Connected();
    }
    // Reconnect failures are logged and handed to OnShowMessage when set, never raised; the caller
    // learns the outcome only from the returned state.
    if (!alive) {
        try {
            FConnection->Disconnect();
            if (FOption->UseSSH && !FTunnel->Active()) ReopenTunnel();
            FConnection->Connect();
        } catch (const std::exception& e) {
            GlobalLog().Error(e.what());
            if (OnShowMessage) OnShowMessage(e.what());
        }
    }
    return FConnection->Connected();
}

void TDBLogon::Disconnect() {
    FConnection->Disconnect();
    FTunnel->Close();
}

std::string TDBLogon::GetConnectionText() const { return FOption->GetEntryName(*FConnection); }
