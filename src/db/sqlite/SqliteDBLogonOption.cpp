#include "db/sqlite/SqliteDBLogonOption.h"

#include "db/UniConnection.h"

REGISTER_CLASS(TSqliteDBLogonOption);

std::vector<TDBLogonOption::TField> TSqliteDBLogonOption::Fields() { return {{"Database", &Database, ""}}; }

bool TSqliteDBLogonOption::Validate() {
    ErrorMessage.clear();
    if (Database.empty()) ErrorMessage = "Please input Database";
    return ErrorMessage.empty();
}

void TSqliteDBLogonOption::LoadFromParams(const TNameValueList& values) {
    Database = ParamValue(values, "sqlite_database", "database");
}

std::string TSqliteDBLogonOption::GetParamsText() const { return ParamPair("sqlite_database", Database); }

void TSqliteDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
    Password = connection.Password;
    Database = connection.Database;
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection& connection) {
    connection.Username.clear();
    connection.Password = Password;
    connection.Server.clear();
    connection.Port = 0;
    connection.Database = Database;
}
