/*
 * Declares the option that the logon dialog, the saved parameter text and a connection fill and
 * read back; the database type it reports is PostgreSQL.
 */
#pragma once
// PostgreSQL logon settings: server, port, database name, user name and password.
#include "db/DBLogonOption.h"

class TPostgresDBLogonOption : public TDBLogonOption {
public:
    std::string Username;
    std::string Server;
    // Kept as text; ApplyToConnection turns it into a number and rejects bad values.
    std::string Port = "5432";
    std::string Database;

    void LoadFromParams(const TNameValueList& values) override;
    std::string GetParamsText() const override;
    void ReadFromConnection(const TUniConnection& connection) override;
    void ApplyToConnection(TUniConnection& connection) override;
    std::string GetDBType() const override { return "PostgreSQL"; }
    std::vector<TLogonField> LogonFields() const override;

protected:
    std::vector<TField> Fields() override;
};
