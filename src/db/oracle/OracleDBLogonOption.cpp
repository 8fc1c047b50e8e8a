/*
 * Carries Oracle logon settings between the logon dialog, command-line parameters and a
 * TUniConnection. The server text is the shared form: ComposeServerText builds an alias for "OCI
 * Connect" or host:port:database for "TCP/IP Connect", ApplyToConnection stores it with a matching
 * Direct option, and ReadFromConnection splits it back at its colons. Connect modes map to the
 * connection's cm* values and back in lowercase. The tunnel methods hand the server text to
 * OracleServerAddress and OracleServerVia, so a tunnel works only with the host:port:service form.
 */
#include "db/oracle/OracleDBLogonOption.h"

#include <algorithm>
#include <cctype>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "db/oracle/OracleHome.h"
#include "db/oracle/OracleUniProvider.h"
#include "db/UniConnection.h"

REGISTER_CLASS(TOracleDBLogonOption);

std::vector<TDBLogonOption::TField> TOracleDBLogonOption::Fields() {
    return {{"Username", &Username, ""}, {"Protocol", &Protocol, ""}, {"Server", &Server, ""},
            {"Port", &Port, "1521"},     {"Database", &Database, ""}, {"Mode", &Mode, ""}};
}

namespace {
const char* kOCI = "OCI Connect";
const char* kTCP = "TCP/IP Connect";
}  // namespace

// The alias and SID fields share the name "Database" and show for opposite protocols, so one is
// visible at a time and both use check step 5; username, password, server and port take steps 1 to
// 4.
std::vector<TLogonField> TOracleDBLogonOption::LogonFields() const {
    using K = TLogonFieldKind;
    TLogonField protocol{.Name = "Protocol", .Id = "Protocol", .Caption = "Protocol:", .Kind = K::Choice};
    protocol.Default = kTCP;
    protocol.Hint = "OCI Connect needs the Oracle client on this computer.";
    protocol.Choices = {{kOCI, "OC&I Connect", "OCIConnect"}, {kTCP, "TC&P/IP Connect", "TCPConnect"}};
    protocol.Radio = true;

    TLogonField server{.Name = "Server", .Id = "Server", .Caption = "&Server:", .Default = "127.0.0.1"};
    server.Placeholder = "Server hostname or IP";
    server.ShownWith = "Protocol", server.ShownFor = {kTCP};
    server.Check = RequireValue("Please input Server IP"), server.CheckStep = 3;
    TLogonField port{.Name = "Port", .Id = "Port", .Caption = "P&ort:", .Default = "1521", .MaxLength = 5};
    port.ShownWith = "Protocol", port.ShownFor = {kTCP};
    port.Check = RequireValue("Please input Port"), port.CheckStep = 4;

    // One database value, typed as a service (TCP/IP) or chosen among the client's aliases.
    TLogonField alias{.Name = "Database", .Id = "Alias", .Caption = "&Database:", .Kind = K::Choice, .Editable = true};
    std::vector<std::string> aliases;
    // Without a tnsnames.ora the list stays empty, and the editable field still takes a typed
    // alias.
    LoadTnsAliases(aliases);
    for (const auto& a : aliases) alias.Choices.push_back({a, a, ""});
    alias.ShownWith = "Protocol", alias.ShownFor = {kOCI};
    alias.Check = RequireValue("Please select or input Database"), alias.CheckStep = 5;
    alias.ValuesCheck = RequireValue("Please input Database", false);
    TLogonField sid{.Name = "Database", .Id = "SID", .Caption = "&Database:", .Placeholder = "SID"};
    sid.ShownWith = "Protocol", sid.ShownFor = {kTCP};
    sid.Check = RequireValue("Please input Database"), sid.CheckStep = 5;
    sid.ValuesCheck = alias.ValuesCheck;

    TLogonField user{.Name = "Username", .Id = "Username", .Caption = "&Username:"};
    user.Check = RequireValue("Please input Username"), user.CheckStep = 1;
    user.ValuesCheck = RequireValue("Please enter Username.", false);
    TLogonField password{.Name = "Password", .Id = "Password", .Caption = "Pass&word:", .Kind = K::Password};
    password.Check = RequireValue("Please input Password", false), password.CheckStep = 2;
    password.ValuesCheck = RequireValue("Please enter Password.", false);
    TLogonField mode{.Name = "Mode", .Id = "ConnectAs", .Caption = "Connect &as:", .Kind = K::Choice, .Default = "Normal"};
    mode.Choices = {{"Normal", "Normal", ""}, {"SYSDBA", "SYSDBA", ""}, {"SYSOPER", "SYSOPER", ""}};
    TLogonField unicode{.Name = "UseUnicode", .Id = "UseUnicode", .Caption = "Use U&nicode", .Kind = K::Flag, .Default = "True"};
    return {protocol, server, port, alias, sid, user, password, mode, unicode};
}

std::string TOracleDBLogonOption::FailureHint() const { return OciConnectHint(Protocol); }

// Protocol, Server and Port are not read and keep their values, which ComposeServerText relies on.
// oracle_mode and oracle_unicode are lowercased, the plain mode and unicode fallbacks kept as
// given, and a missing Unicode value becomes "False".
void TOracleDBLogonOption::LoadFromParams(const TNameValueList& values) {
    Username = ParamValue(values, "oracle_username", "username");
    Password = ParamValue(values, "oracle_password", "password");
    Database = ParamValue(values, "oracle_database", "database");
    std::string mode = LowerCase(ParamValue(values, "oracle_mode", ""));
    Mode = mode.empty() ? ParamValue(values, "mode", "") : mode;
    std::string unicode = LowerCase(ParamValue(values, "oracle_unicode", ""));
    if (unicode.empty()) unicode = ParamValue(values, "unicode", "");
    UseUnicode = unicode.empty() ? "False" : unicode;
}

// A database value with two colons passes through unchanged whatever the protocol. Otherwise
// TCP/IP with Server "db1", Port "1521" and Database "ORCL" gives "db1:1521:ORCL", while "OCI
// Connect" gives "ORCL".
std::string TOracleDBLogonOption::ComposeServerText() const {
    if (std::count(Database.begin(), Database.end(), ':') >= 2) return Database;
    // Command-line values set no protocol: a database value without host and port is then a
    // TNS alias, not "::alias".
    if (Protocol == "OCI Connect" || (Protocol.empty() && Server.empty())) return Database;
    return Server + ":" + Port + ":" + Database;
}

// For TCP/IP, oracle_database carries the whole host:port:database text; loading it back puts that
// text in Database, which ComposeServerText then passes through by its two colons.
std::string TOracleDBLogonOption::GetParamsText() const {
    std::string database = Protocol == "OCI Connect" ? Database : ComposeServerText();
    return ParamPair("oracle_username", Username) + ParamPair("oracle_password", Password) +
           ParamPair("oracle_database", database) + ParamPair("oracle_mode", Mode) +
           ParamPair("oracle_unicode", UseUnicode);
}

// No colon means an alias and OCI Connect; otherwise "db1:1521:ORCL" fills server, port and
// database, and "db1:1521" leaves Database empty. Any ConnectMode but the two sys values, or none,
// reads as "normal".
void TOracleDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
    Username = connection.Username;
    Password = connection.Password;
    const std::string& text = connection.Server;
    size_t c1 = text.find(':');
    if (c1 == std::string::npos) {
        Protocol = "OCI Connect";
        Database = text;
        Server.clear();
        Port.clear();
    } else {
        Protocol = "TCP/IP Connect";
        Server = text.substr(0, c1);
        size_t c2 = text.find(':', c1 + 1);
        if (c2 == std::string::npos) {
            Port = text.substr(c1 + 1);
            Database.clear();
        } else {
            Port = text.substr(c1 + 1, c2 - c1 - 1);
            Database = text.substr(c2 + 1);
        }
    }
    auto it = connection.SpecificOptions.find("ConnectMode");
    std::string mode = it == connection.SpecificOptions.end() ? "" : it->second;
    Mode = mode == "cmSysDBA" ? "sysdba" : mode == "cmSysOper" ? "sysoper" : "normal";
    it = connection.SpecificOptions.find("UseUnicode");
    if (it != connection.SpecificOptions.end()) UseUnicode = it->second;
}

void TOracleDBLogonOption::ApplyToConnection(TUniConnection& connection) {
    connection.Username = Username;
    connection.Password = Password;
    // Direct is "True" for text with two or more colons (host:port:database) and "False" for an
    // alias.
    connection.Server = ComposeServerText();
    // Reset as well, so an alias logon after a direct one on the same connection uses the client.
    connection.SpecificOptions["Direct"] =
        std::count(connection.Server.begin(), connection.Server.end(), ':') > 1 ? "True" : "False";
    connection.SpecificOptions["UseUnicode"] = UseUnicode;
    // CharLength is "0" only when UseUnicode reads "true" in any case; "False" or any other text
    // gives "1".
    connection.SpecificOptions["CharLength"] = LowerCase(UseUnicode) == "true" ? "0" : "1";
    // Mode matches case-insensitively, and an empty or unknown mode gives cmNormal; "SYSDBA"
    // becomes cmSysDBA and reads back as "sysdba".
    std::string mode = LowerCase(Mode);
    connection.SpecificOptions["ConnectMode"] =
        mode == "sysdba" ? "cmSysDBA" : mode == "sysoper" ? "cmSysOper" : "cmNormal";
}

// Throws for an alias or an invalid port; otherwise host and port come from the server text, port
// 1521 when empty.
void TOracleDBLogonOption::GetTunnelDestination(const TUniConnection& connection, std::string& host,
                                                int& port) const {
    if (!OracleServerAddress(connection.Server, host, port))
        throw Exception("An SSH tunnel needs the server as host:port:service (TCP/IP Connect), not a TNS alias.");
}

void TOracleDBLogonOption::UseTunnel(TUniConnection& connection, int localPort) const {
    connection.Server = OracleServerVia(connection.Server, localPort);
}

void TOracleDBLogonOption::FollowTunnel(TUniConnection& connection, int localPort) const {
    UseTunnel(connection, localPort);
}
