/*
 * Holds PostgreSQL logon settings and moves them between the logon dialog's field list, a saved
 * name/value parameter text, and a connection object in both directions. Port stays text
 * throughout and becomes a number only when it is applied to a connection, where it is checked.
 */
#include "db/postgres/PostgresDBLogonOption.h"

#include "db/UniConnection.h"

REGISTER_CLASS(TPostgresDBLogonOption);

std::vector<TDBLogonOption::TField> TPostgresDBLogonOption::Fields() {
    // Each entry binds a stored name to its member and a default; only Port has one, 5432.
    return {{"Username", &Username, ""}, {"Server", &Server, ""}, {"Port", &Port, "5432"}, {"Database", &Database, ""}};
}

std::vector<TLogonField> TPostgresDBLogonOption::LogonFields() const {
    TLogonField server{.Name = "Server", .Id = "Server", .Caption = "&Server:", .Default = "127.0.0.1"};
    server.Placeholder = "Server hostname or IP";
    // The comma operator sets the check and its step in one statement. Steps run from 1 for
    // Username to 5 for Database, which differs from the order of the returned list.
    server.Check = RequireValue("Please input Server IP"), server.CheckStep = 3;
    server.ValuesCheck = RequireValue("Please input Server", false);
    TLogonField port{.Name = "Port", .Id = "Port", .Caption = "P&ort:", .Default = "5432", .MaxLength = 5};
    port.Check = RequireValue("Please input Port"), port.CheckStep = 4;
    TLogonField database{.Name = "Database", .Id = "Database", .Caption = "&Database:"};
    database.Check = RequireValue("Please input Database"), database.CheckStep = 5;
    database.ValuesCheck = RequireValue("Please input Database", false);
    TLogonField user{.Name = "Username", .Id = "Username", .Caption = "&Username:"};
    user.Check = RequireValue("Please input Username"), user.CheckStep = 1;
    user.ValuesCheck = RequireValue("Please enter Username.", false);
    // No password check: trust, peer and ~/.pgpass logons need none.
    TLogonField password{.Name = "Password", .Id = "Password", .Caption = "Pass&word:", .Kind = TLogonFieldKind::Password};
    password.CheckStep = 2;
    return {server, port, database, user, password};
}

void TPostgresDBLogonOption::LoadFromParams(const TNameValueList& values) {
    // Each setting is looked up by a postgres_ prefixed name and by a plain one; an empty port
    // falls back to 5432 below.
    Server = ParamValue(values, "postgres_server", "server");
    Port = ParamValue(values, "postgres_port", "port");
    if (Port.empty()) Port = "5432";
    Database = ParamValue(values, "postgres_database", "database");
    Username = ParamValue(values, "postgres_username", "username");
    Password = ParamValue(values, "postgres_password", "password");
}

std::string TPostgresDBLogonOption::GetParamsText() const {
    // Writes the prefixed names that LoadFromParams also accepts, the password included.
    return ParamPair("postgres_server", Server) + ParamPair("postgres_port", Port) +
           ParamPair("postgres_database", Database) + ParamPair("postgres_username", Username) +
           ParamPair("postgres_password", Password);
}

void TPostgresDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
    Username = connection.Username;
    Password = connection.Password;
    Server = connection.Server;
    // A connection port of 0 or less shows as the default 5432.
    Port = connection.Port > 0 ? std::to_string(connection.Port) : "5432";
    Database = connection.Database;
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) {
    connection.Username = Username;
    connection.Password = Password;
    connection.Server = Server;
    int port = 0;
    // Port must parse whole as a number from 1 to 65535. For 5432x, stoi reads 5432 but used is 4
    // of 5, so it is rejected. Out-of-range or non-numeric text makes stoi throw.
    try {
        size_t used = 0;
        port = std::stoi(Port, &used);
        if (used != Port.size() || port <= 0 || port > 65535) port = -1;
    } catch (const std::exception&) {
        // Empty text falls back to 5432; any other unparsable text throws below, after Username,
        // Password and Server were already copied to the connection.
        port = Port.empty() ? 5432 : -1;
    }
    if (port < 0) throw Exception("Invalid port: " + Port);
    connection.Port = port;
    connection.Database = Database;
}
