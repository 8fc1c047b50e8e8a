#pragma once
// Everything that belongs to one database connection: the logon object (with the
// connection), the dictionary and the SQL executor, built for a database type.
#include <memory>
#include <string>

class TDBLogon;
class TDBDictionary;
class TUniSqlExecutor;
class TUniConnection;

class TDBObjectFactory {
public:
    // Raises "Can not find class type: ..." for a type whose classes are not registered.
    explicit TDBObjectFactory(const std::string& dbType);
    virtual ~TDBObjectFactory();
    TDBObjectFactory(const TDBObjectFactory&) = delete;
    TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

    virtual std::string GetDBType() const;
    virtual TDBDictionary* GetDictionary() const;
    virtual TDBLogon* GetLogon() const;
    virtual TUniSqlExecutor* GetSqlExecutor() const;
    TUniConnection* Connection() const;

private:
    std::string FDBType;
    std::unique_ptr<TDBLogon> FLogon;
    std::unique_ptr<TDBDictionary> FDictionary;
    std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};
