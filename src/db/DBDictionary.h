#pragma once
// Questions about the database: schemas, tables, views, columns and table structure.
// A dictionary is created by name for the database type and bound to one connection.
#include <memory>
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "db/DBHelper.h"
#include "db/NameValueList.h"
#include "db/TableInfo.h"

class TUniConnection;

class TDBDictionary : public TObject {
public:
    TDBDictionary();
    ~TDBDictionary() override;

    TUniConnection* Connection = nullptr;  // borrowed
    std::string CurrentSchema;
    std::string CurrentTable;

    // Binds the connection and creates the dialect helper for its provider.
    void SetConnection(TUniConnection* connection);
    TDBHelper& Helper() const;

    virtual void GetIndexes(const std::string& schema, const std::string& table, TTableInfo& info);
    virtual void AfterTableInfo(const std::string& schema, const std::string& table, TTableInfo& info);
    virtual std::string NormalizeName(const std::string& name) const;
    virtual std::string GetConnectionText() const;
    virtual std::vector<std::string> GetSchemas() = 0;
    virtual std::string GetCurrentSchema() = 0;
    virtual std::vector<std::string> GetTables(const std::string& schema);
    virtual std::vector<std::string> GetViews(const std::string& schema);
    virtual TNameValueList GetDBFieldTypes(const std::string& schema, const std::string& table);
    virtual std::unique_ptr<TTableInfo> GetTableInfo(const std::string& schema, const std::string& table);
    virtual std::vector<std::string> GetUniqueKeyColumns(const std::string& schema, const std::string& table);
    virtual std::string GetDropTableSql(const std::string& schema, const std::string& table);

    std::string GetQualifiedName(const std::string& schema, const std::string& table) const;
    std::string GetSelectAllSql(const std::string& schema, const std::string& table) const;
    bool CanCountRecords(const std::string& sql) const;
    bool HasSchemas() const;

    // A name as the catalogue holds it: trimmed, and without enclosing double quotes (a
    // doubled quote inside becomes one).
    static std::string CatalogName(const std::string& name);
    // A catalogue name as an SQL string literal of this dialect (quotes escaped).
    std::string NameLiteral(const std::string& name) const;

protected:
    TUniConnection& Conn() const;
    // Runs a query and returns its rows as texts.
    std::vector<std::vector<std::string>> QueryRows(const std::string& sql) const;

private:
    std::unique_ptr<TDBHelper> FHelper;
};
