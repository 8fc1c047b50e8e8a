#pragma once
// The Oracle provider of the access layer, over Oracle's client library (OCI) loaded at
// run time. Server text: "host:port:service" (TCP/IP, option Direct) or a TNS alias.
// Options: "Direct", "ConnectMode" (cmNormal, cmSysDBA, cmSysOper) and "TNSAdmin" (the
// folder of tnsnames.ora; by default TNS_ADMIN's, else the Oracle home's network/admin).
// "UseUnicode" and "CharLength" are taken and left unused: text always travels as UTF-8.
#include <string>
#include <vector>

#include "db/oracle/OciApi.h"
#include "db/UniProvider.h"

class TOciLibrary;

// What OCIServerAttach is given for a server text: an Easy Connect string
// "//host:port/service" for host:port:service, the alias otherwise. Raises when a
// host:port:service text is malformed.
std::string OracleConnectString(const std::string& server);
// The connect descriptor for host:port:sid, tried when the listener knows no service of
// that name (ORA-12514); "" when the server text is no host:port:name.
std::string OracleSidDescriptor(const std::string& server);
// The listener's host and port of a host:port:service text (port 1521 when empty), for
// a tunnel's destination; false for a TNS alias, whose address only the client knows.
bool OracleServerAddress(const std::string& server, std::string& host, int& port);
// The same server text pointed at a local tunnel end: "127.0.0.1:<localPort>:service".
std::string OracleServerVia(const std::string& server, int localPort);
// The hint added to a logon error by its ORA- code ("" when there is none).
std::string OracleLogonHint(int oraCode);
// Whether an ORA- code means the session is gone (ORA-03113, 03114, 03135, a timed-out call).
bool OracleConnectionLost(int oraCode);
// The connect descriptor "(DESCRIPTION=...)" of an alias in folder/tnsnames.ora (names
// compare without case; "ALIAS.WORLD" answers for "ALIAS"); "" when there is none.
std::string OracleAliasDescriptor(const std::string& folder, const std::string& alias);
// This machine's time zone for TIME_ZONE: its region ("Europe/Berlin", from TZ or
// /etc/localtime) when asked for and known, else its current offset ("+01:00").
std::string OracleMachineTimeZone(bool region);
// config.ini [Oracle] CallTimeout: seconds a single round trip to the server may take
// (default 900, 0 for none).
int OracleCallTimeoutSeconds();

class TOracleUniProvider : public TProviderConnection {
public:
    ~TOracleUniProvider() override;
    void Connect(const TConnectParams& params) override;
    void Disconnect() override;
    // False once the session was found lost; the next Connect starts afresh.
    bool Connected() const override { return FSessionBegun && !FLost; }
    std::string ServerVersion() override;
    std::unique_ptr<TProviderCursor> Execute(const std::string& sql, const TCursorOptions& options) override;
    std::vector<std::string> GetTables(const std::string& catalog, const std::string& schema,
                                       const std::string& tableType) override;

    // The warning of the last logon (ORA-28002, the password expires soon), or "".
    const std::string& LogonWarning() const { return FLogonWarning; }
    // Cursors stay on the thread that opened them: a fetch reports a cut value to the
    // program's log, which one thread writes.
    bool ReadsOnAnyThread() const override { return false; }
    const TOciLibrary& Library() const { return *FLib; }

    // Raises the error of the last call that returned rc (nothing for success): an
    // EDBFatalReadError when the session is lost (then Connected() is false) or the
    // cursor ended, else an Exception with Oracle's text.
    void Check(sword rc, const char* what);
    // Text of the first error record ("ORA-nnnnn: ..."), its code in *code.
    std::string ErrorText(int* code = nullptr);

    OCISvcCtx* SvcCtx() const { return FSvc; }
    OCIError* ErrorHandle() const { return FErr; }
    OCIEnv* EnvHandle() const { return FEnv; }

private:
    void FreeHandles();
    sword Attach(const std::string& dblink);
    // The steps of Connect; each failure disconnects and raises.
    [[noreturn]] void Fail(const std::string& message);
    [[noreturn]] void FailLogon(sword rc);
    void AttachServer(const TConnectParams& params);
    void BeginSession(const TConnectParams& params);
    void SetSessionFormats();
    void SetSessionTimeZone();
    void SetCallTimeout();
    const TOciLibrary* FLib = nullptr;
    OCIEnv* FEnv = nullptr;
    OCIError* FErr = nullptr;
    OCIServer* FSrv = nullptr;
    OCISvcCtx* FSvc = nullptr;
    OCISession* FSession = nullptr;
    bool FAttached = false;
    bool FSessionBegun = false;
    bool FLost = false;
    std::string FLogonWarning;
};
