// The Oracle provider over OCI: the connection (environment, attach, logon, session
// settings) and its error checking. The cursor is in OracleUniCursor.cpp, the
// connect-text helpers in OracleConnectText.cpp.
#include "db/oracle/OracleUniProvider.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/Logger.h"
#include "app/Settings.h"
#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/oracle/OciLibrary.h"
#include "db/oracle/OracleHome.h"
#include "db/oracle/OracleUniCursor.h"
#include "base/StrUtil.h"
#include "platform/Folders.h"

static const bool kOracleRegistered =
    (TUniProviders::Register("Oracle", [] { return std::make_unique<TOracleUniProvider>(); }), true);

namespace {

std::string Option(const TSpecificOptions& options, const char* name) {
    auto it = options.find(name);
    return it == options.end() ? std::string() : it->second;
}
// A literal for SQL text: quotes doubled, so a name can not end the literal.
std::string SqlLiteral(const std::string& s) {
    std::string r = "'";
    for (char c : s) {
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "'";
}
}  // namespace

// ---- Connection -----------------------------------------------------------------

TOracleUniProvider::~TOracleUniProvider() { Disconnect(); }

std::string TOracleUniProvider::ErrorText(int* code) {
    OraText buf[3072];
    sb4 errcode = 0;
    buf[0] = 0;
    if (FLib && FErr) FLib->ErrorGet(FErr, 1, nullptr, &errcode, buf, sizeof buf, OCI_HTYPE_ERROR);
    if (code) *code = errcode;
    std::string text(reinterpret_cast<const char*>(buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

bool OracleConnectionLost(int code) {
    switch (code) {
    case 28:     // the session was killed
    case 1012:   // not logged on
    case 1033:   // initialization or shutdown in progress
    case 1034:   // not available
    case 1089:   // immediate shutdown
    case 1092:   // instance terminated
    case 2396:   // idle time exceeded
    case 3113:   // end-of-file on communication channel
    case 3114:   // not connected
    case 3135:   // connection lost contact
    case 3156:   // the call timed out: the client closes the connection
    case 12152:  // unable to send break
    case 12537:  // connection closed
    case 12547:  // lost contact
    case 12570:  // packet reader failure
    case 12571:  // packet writer failure
        return true;
    default:
        return false;
    }
}

void TOracleUniProvider::Check(sword rc, const char* what) {
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) return;
    if (rc == OCI_INVALID_HANDLE) throw Exception(std::string("Oracle ") + what + ": invalid handle");
    int code = 0;
    std::string text = ErrorText(&code);
    if (text.empty()) text = std::string("Oracle ") + what + " failed (" + std::to_string(rc) + ")";
    if (OracleConnectionLost(code)) {
        // The session is gone: Connected() says so, and the next Connect starts afresh.
        FLost = true;
        throw EDBFatalReadError(text);
    }
    if (code == 1002) throw EDBFatalReadError(text);  // fetch out of sequence: the cursor is over
    throw Exception(text);
}

void TOracleUniProvider::FreeHandles() {
    if (!FLib) return;
    if (FSession) FLib->HandleFree(FSession, OCI_HTYPE_SESSION);
    if (FSvc) FLib->HandleFree(FSvc, OCI_HTYPE_SVCCTX);
    if (FSrv) FLib->HandleFree(FSrv, OCI_HTYPE_SERVER);
    if (FErr) FLib->HandleFree(FErr, OCI_HTYPE_ERROR);
    if (FEnv) FLib->HandleFree(FEnv, OCI_HTYPE_ENV);
    FSession = nullptr;
    FSvc = nullptr;
    FSrv = nullptr;
    FErr = nullptr;
    FEnv = nullptr;
}

void TOracleUniProvider::Disconnect() {
    if (!FLib) return;
    if (FSessionBegun) FLib->SessionEnd(FSvc, FErr, FSession, OCI_DEFAULT);
    if (FAttached) FLib->ServerDetach(FSrv, FErr, OCI_DEFAULT);
    FSessionBegun = false;
    FAttached = false;
    FLost = false;
    FreeHandles();
}

sword TOracleUniProvider::Attach(const std::string& dblink) {
    return FLib->ServerAttach(FSrv, FErr, reinterpret_cast<const OraText*>(dblink.data()), static_cast<sb4>(dblink.size()),
                              OCI_DEFAULT);
}

[[noreturn]] void TOracleUniProvider::Fail(const std::string& message) {
    Disconnect();
    throw Exception(message);
}

[[noreturn]] void TOracleUniProvider::FailLogon(sword rc) {
    int code = 0;
    std::string text = rc == OCI_INVALID_HANDLE ? "Oracle logon: invalid handle" : ErrorText(&code);
    std::string hint = OracleLogonHint(code);
    Fail(hint.empty() ? text : text + "\n" + hint);
}

void TOracleUniProvider::Connect(const TConnectParams& params) {
    Disconnect();
    FLib = &TOciLibrary::Get();
    FLogonWarning.clear();

    // The program's text is UTF-8 throughout, so the client converts to AL32UTF8 whatever
    // "UseUnicode" and "CharLength" say: a client character set of one byte per character
    // would turn every character outside it into "?".
    const ub2 charset = OCI_AL32UTF8_ID;
    if (FLib->EnvNlsCreate(&FEnv, OCI_THREADED | OCI_OBJECT, nullptr, nullptr, nullptr, nullptr, 0, nullptr, charset, charset) != OCI_SUCCESS ||
        !FEnv)
        Fail("Can not create the Oracle client environment (" + FLib->Path + ")");
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FErr), OCI_HTYPE_ERROR, 0, nullptr);
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FSrv), OCI_HTYPE_SERVER, 0, nullptr);
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FSvc), OCI_HTYPE_SVCCTX, 0, nullptr);
    FLib->HandleAlloc(FEnv, reinterpret_cast<void**>(&FSession), OCI_HTYPE_SESSION, 0, nullptr);
    if (!FErr || !FSrv || !FSvc || !FSession) Fail("Can not allocate Oracle client handles");

    AttachServer(params);
    FAttached = true;
    Check(FLib->AttrSet(FSvc, OCI_HTYPE_SVCCTX, FSrv, 0, OCI_ATTR_SERVER, FErr), "server");
    BeginSession(params);
    SetSessionFormats();
    SetSessionTimeZone();
    SetCallTimeout();
}

void TOracleUniProvider::AttachServer(const TConnectParams& params) {
    // The TNS folder is not handed to the client through TNS_ADMIN: the client may read
    // it once per process, and setenv is unsafe once threads run. An alias found in the
    // folder's tnsnames.ora is given to the client as its connect descriptor instead.
    // Without the option the folder is that of the tnsnames.ora the alias list is read from
    // (TNS_ADMIN, then the Oracle home's network/admin), so an alias the list shows -- "MYDB"
    // for an entry "MYDB.WORLD" -- is one that logs on.
    std::string tnsAdmin = Option(params.Options, "TNSAdmin");
    if (tnsAdmin.empty()) tnsAdmin = ExtractFilePath(GetTnsNamesFile());
    std::string server = TrimSpace(params.Server);
    if (server.find(':') == std::string::npos && params.Port > 0 && !params.Database.empty())
        server += ":" + std::to_string(params.Port) + ":" + params.Database;  // host, port and service apart
    std::string dblink;
    try {
        dblink = OracleConnectString(server);
    } catch (const Exception& e) {
        Fail(e.what());
    }
    if (dblink == TrimSpace(server) && !tnsAdmin.empty()) {
        std::string descriptor = OracleAliasDescriptor(tnsAdmin, dblink);
        if (!descriptor.empty()) dblink = descriptor;
    }

    sword rc = Attach(dblink);
    if (rc == OCI_SUCCESS || rc == OCI_SUCCESS_WITH_INFO) return;
    int code = 0;
    std::string first = ErrorText(&code);
    std::string sid = code == 12514 ? OracleSidDescriptor(server) : "";
    sword rc2 = sid.empty() ? rc : Attach(sid);
    if (rc2 == OCI_SUCCESS || rc2 == OCI_SUCCESS_WITH_INFO) return;
    if (!sid.empty()) {
        // Neither a service nor a SID of that name: report the service error.
        int code2 = 0;
        std::string second = ErrorText(&code2);
        if (code2 != 12505) FailLogon(rc2);
        Fail(first + "\n" + OracleLogonHint(code));
    }
    FailLogon(rc);
}

void TOracleUniProvider::BeginSession(const TConnectParams& params) {
    FLib->AttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(params.Username.data()),
                  static_cast<ub4>(params.Username.size()), OCI_ATTR_USERNAME, FErr);
    FLib->AttrSet(FSession, OCI_HTYPE_SESSION, const_cast<char*>(params.Password.data()),
                  static_cast<ub4>(params.Password.size()), OCI_ATTR_PASSWORD, FErr);

    std::string mode = UpperCase(TrimSpace(Option(params.Options, "ConnectMode")));
    ub4 sessionMode = mode == "CMSYSDBA" ? OCI_SYSDBA : mode == "CMSYSOPER" ? OCI_SYSOPER : OCI_DEFAULT;
    sword rc = FLib->SessionBegin(FSvc, FErr, FSession, OCI_CRED_RDBMS, sessionMode);
    if (rc == OCI_SUCCESS_WITH_INFO) {
        // ORA-28002 and the like: the session is open, the user is warned.
        FLogonWarning = ErrorText();
        GlobalLog().Log(llWarn, "Oracle logon: " + FLogonWarning);
    } else if (rc != OCI_SUCCESS) {
        FailLogon(rc);
    }
    FSessionBegun = true;
    Check(FLib->AttrSet(FSvc, OCI_HTYPE_SVCCTX, FSession, 0, OCI_ATTR_SESSION, FErr), "session");
}

void TOracleUniProvider::SetSessionFormats() {
    // Dates, timestamps and numbers in the program's forms whatever the client's territory.
    // Timestamps are written with a signed year (SYYYY), so that one before the common
    // era keeps its "-".
    try {
        TCursorOptions options;
        Execute("ALTER SESSION SET NLS_DATE_FORMAT='YYYY-MM-DD HH24:MI:SS'"
                " NLS_TIMESTAMP_FORMAT='SYYYY-MM-DD HH24:MI:SS.FF'"
                " NLS_TIMESTAMP_TZ_FORMAT='SYYYY-MM-DD HH24:MI:SS.FFTZH:TZM'"
                " NLS_NUMERIC_CHARACTERS='.,'",
                options);
    } catch (const Exception& e) {
        Fail(e.what());
    }
}

void TOracleUniProvider::SetSessionTimeZone() {
    // TIMESTAMP WITH LOCAL TIME ZONE values are shown in the session's zone: the zone of
    // this machine, named explicitly so that it does not depend on how the client guesses
    // it. A region the server does not know (ORA-01882) falls back to today's offset.
    TCursorOptions options;
    std::string zone = OracleMachineTimeZone(true);
    for (int attempt = 0; attempt < 2 && !zone.empty(); ++attempt) {
        try {
            Execute("ALTER SESSION SET TIME_ZONE='" + zone + "'", options);
            return;
        } catch (const EDBFatalReadError&) {
            throw;
        } catch (const Exception& e) {
            GlobalLog().Log(llWarn, "Oracle session time zone " + zone + ": " + e.what());
            std::string offset = OracleMachineTimeZone(false);
            if (offset == zone) return;
            zone = offset;
        }
    }
}

void TOracleUniProvider::SetCallTimeout() {
    // A round trip that never comes back (a half-open connection) must not block an
    // export or the connection test for ever. Clients before 18 have no call timeout.
    const int seconds = OracleCallTimeoutSeconds();
    if (seconds <= 0 || FLib->MajorVersion < 18) return;
    ub4 ms = static_cast<ub4>(seconds) * 1000u;
    if (FLib->AttrSet(FSvc, OCI_HTYPE_SVCCTX, &ms, 0, OCI_ATTR_CALL_TIMEOUT, FErr) != OCI_SUCCESS)
        GlobalLog().Log(llWarn, "Oracle call timeout not set: " + ErrorText());
}

std::string TOracleUniProvider::ServerVersion() {
    if (!Connected()) throw Exception("Connection is not connected");
    OraText buf[1024];
    buf[0] = 0;
    Check(FLib->ServerVersion(FSvc, FErr, buf, sizeof buf, static_cast<ub1>(OCI_HTYPE_SVCCTX)), "server version");
    std::string text(reinterpret_cast<const char*>(buf));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::unique_ptr<TProviderCursor> TOracleUniProvider::Execute(const std::string& sql, const TCursorOptions& options) {
    if (!Connected()) throw Exception("Connection is not connected");
    return OracleOpenCursor(this, sql, options);
}

std::vector<std::string> TOracleUniProvider::GetTables(const std::string& catalog, const std::string& schema,
                                                       const std::string& tableType) {
    std::string owner = TrimSpace(schema);
    std::string type = UpperCase(TrimSpace(tableType));
    // Dropped tables wait in the recycle bin under names like "BIN$...==$0"; ALL_TABLES marks
    // them DROPPED = 'YES' (NULL for a partitioned table, which stays).
    std::string sql = "SELECT OBJECT_NAME FROM ALL_OBJECTS o WHERE OWNER = " +
                      (owner.empty() ? std::string("SYS_CONTEXT('USERENV','CURRENT_SCHEMA')") : SqlLiteral(owner)) +
                      (type.empty() ? std::string(" AND OBJECT_TYPE IN ('TABLE','VIEW')") : " AND OBJECT_TYPE = " + SqlLiteral(type)) +
                      " AND NOT EXISTS (SELECT 1 FROM ALL_TABLES t WHERE t.OWNER = o.OWNER AND t.TABLE_NAME = o.OBJECT_NAME"
                      " AND t.DROPPED = 'YES') ORDER BY OBJECT_NAME";
    TCursorOptions options;
    options.FetchRows = 200;
    auto cursor = Execute(sql, options);
    std::vector<std::string> names;
    while (cursor->Fetch()) names.emplace_back(cursor->Text(0));
    return names;
}
