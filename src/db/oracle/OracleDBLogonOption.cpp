#include "db/oracle/OracleDBLogonOption.h"

#include <algorithm>
#include <cctype>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "db/oracle/OracleUniProvider.h"
#include "db/UniConnection.h"

REGISTER_CLASS(TOracleDBLogonOption);

std::vector<TDBLogonOption::TField> TOracleDBLogonOption::Fields() {
    return {{"Username", &Username, ""}, {"Protocol", &Protocol, ""}, {"Server", &Server, ""},
            {"Port", &Port, "1521"},     {"Database", &Database, ""}, {"Mode", &Mode, ""}};
}

bool TOracleDBLogonOption::Validate() {
    ErrorMessage.clear();
    if (Username.empty()) ErrorMessage = "Please enter Username.";
    else if (Password.empty()) ErrorMessage = "Please enter Password.";
    else if (Database.empty()) ErrorMessage = "Please input Database";
    return ErrorMessage.empty();
}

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

std::string TOracleDBLogonOption::ComposeServerText() const {
    if (std::count(Database.begin(), Database.end(), ':') >= 2) return Database;
    // Command-line values set no protocol: a database value without host and port is then a
    // TNS alias, not "::alias".
    if (Protocol == "OCI Connect" || (Protocol.empty() && Server.empty())) return Database;
    return Server + ":" + Port + ":" + Database;
}

std::string TOracleDBLogonOption::GetParamsText() const {
    std::string database = Protocol == "OCI Connect" ? Database : ComposeServerText();
    return ParamPair("oracle_username", Username) + ParamPair("oracle_password", Password) +
           ParamPair("oracle_database", database) + ParamPair("oracle_mode", Mode) +
           ParamPair("oracle_unicode", UseUnicode);
}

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
    connection.Server = ComposeServerText();
    // Reset as well, so an alias logon after a direct one on the same connection uses the client.
    connection.SpecificOptions["Direct"] =
        std::count(connection.Server.begin(), connection.Server.end(), ':') > 1 ? "True" : "False";
    connection.SpecificOptions["UseUnicode"] = UseUnicode;
    connection.SpecificOptions["CharLength"] = LowerCase(UseUnicode) == "true" ? "0" : "1";
    std::string mode = LowerCase(Mode);
    connection.SpecificOptions["ConnectMode"] =
        mode == "sysdba" ? "cmSysDBA" : mode == "sysoper" ? "cmSysOper" : "cmNormal";
}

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
