#pragma once
// SQLite logon settings: the path of an existing database file.
#include "db/DBLogonOption.h"

class TSqliteDBLogonOption : public TDBLogonOption {
public:
    std::string Database;  // path of the database file

    void LoadFromParams(const TNameValueList& values) override;
    std::string GetParamsText() const override;
    void ReadFromConnection(const TUniConnection& connection) override;
    void ApplyToConnection(TUniConnection& connection) override;
    std::string GetDBType() const override { return "SQLite"; }
    std::vector<TLogonField> LogonFields() const override;
    bool CanTunnel() const override { return false; }

protected:
    std::vector<TField> Fields() override;
};
