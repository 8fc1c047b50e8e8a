#include "db/postgres/PostgresDBLogonOption.h"

#include "db/UniConnection.h"

REGISTER_CLASS(TPostgresDBLogonOption);

std::vector<TDBLogonOption::TField> TPostgresDBLogonOption::Fields() {
    return {{"Username", &Username, ""}, {"Server", &Server, ""}, {"Port", &Port, "5432"}, {"Database", &Database, ""}};
}

bool TPostgresDBLogonOption::Validate() {
    // No password check: trust, peer and ~/.pgpass logons need none.
    ErrorMessage.clear();
    if (Username.empty()) ErrorMessage = "Please enter Username.";
    else if (Server.empty()) ErrorMessage = "Please input Server";
    else if (Database.empty()) ErrorMessage = "Please input Database";
    return ErrorMessage.empty();
}

void TPostgresDBLogonOption::LoadFromParams(const TNameValueList& values) {
    Server = ParamValue(values, "postgres_server", "server");
    Port = ParamValue(values, "postgres_port", "port");
    if (Port.empty()) Port = "5432";
    Database = ParamValue(values, "postgres_database", "database");
    Username = ParamValue(values, "postgres_username", "username");
    Password = ParamValue(values, "postgres_password", "password");
}

std::string TPostgresDBLogonOption::GetParamsText() const {
    return ParamPair("postgres_server", Server) + ParamPair("postgres_port", Port) +
           ParamPair("postgres_database", Database) + ParamPair("postgres_username", Username) +
           ParamPair("postgres_password", Password);
}

void TPostgresDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
    Username = connection.Username;
    Password = connection.Password;
    Server = connection.Server;
    Port = connection.Port > 0 ? std::to_string(connection.Port) : "5432";
    Database = connection.Database;
}

void TPostgresDBLogonOption::ApplyToConnection(TUniConnection& connection) {
    connection.Username = Username;
    connection.Password = Password;
    connection.Server = Server;
    int port = 0;
    try {
        size_t used = 0;
        port = std::stoi(Port, &used);
        if (used != Port.size() || port <= 0 || port > 65535) port = -1;
    } catch (const std::exception&) {
        port = Port.empty() ? 5432 : -1;
    }
    if (port < 0) throw Exception("Invalid port: " + Port);
    connection.Port = port;
    connection.Database = Database;
}
