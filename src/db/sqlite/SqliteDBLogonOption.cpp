/*
 * Moves SQLite logon settings between the logon form, saved parameters and a connection; only the
 * database file path and a password are carried. The form offers a single file field that may also
 * create a new file. Parameters store the path under sqlite_database, and applying the settings to
 * a connection clears the fields that only a server uses.
 */
#include "db/sqlite/SqliteDBLogonOption.h"

#include "db/UniConnection.h"

REGISTER_CLASS(TSqliteDBLogonOption);

std::vector<TDBLogonOption::TField> TSqliteDBLogonOption::Fields() { return {{"Database", &Database, ""}}; }

std::vector<TLogonField> TSqliteDBLogonOption::LogonFields() const {
    TLogonField file{.Name = "Database", .Id = "DatabaseFile", .Caption = "Database &file:", .Kind = TLogonFieldKind::File};
    file.BrowseTitle = "SQLite Database";
    file.BrowseFilter = "SQLite Database (*.db *.sqlite *.sqlite3 *.db3);;All Files (*)";
    // An empty file is an empty SQLite database.
    file.OfferCreate = true;
    file.Check = RequireValue("Please input Database");
    file.ValuesCheck = RequireValue("Please input Database", false);
    return {file};
}

void TSqliteDBLogonOption::LoadFromParams(const TNameValueList& values) {
    // Two keys are given to ParamValue, sqlite_database and database, to look the path up by.
    Database = ParamValue(values, "sqlite_database", "database");
}

std::string TSqliteDBLogonOption::GetParamsText() const { return ParamPair("sqlite_database", Database); }

void TSqliteDBLogonOption::ReadFromConnection(const TUniConnection& connection) {
    Password = connection.Password;
    Database = connection.Database;
}

void TSqliteDBLogonOption::ApplyToConnection(TUniConnection& connection) {
    // Username, Server and Port have no meaning for a file database, so they are cleared while
    // Password is still passed on.
    connection.Username.clear();
    connection.Password = Password;
    connection.Server.clear();
    connection.Port = 0;
    connection.Database = Database;
}
