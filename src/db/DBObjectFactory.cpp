/*
 * Builds and owns one connection's objects for a database type. The logon comes first and owns the
 * connection; the dictionary, found by its registered class name, and the SQL executor both borrow
 * that connection.
 */
#include "db/DBObjectFactory.h"

#include "app/RttiUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBTypes.h"
#include "db/UniSqlExecutor.h"

TDBObjectFactory::TDBObjectFactory(const std::string& dbType) : FDBType(dbType) {
    // The logon is created first because the dictionary and the executor both take its connection.
    FLogon = std::make_unique<TDBLogon>(dbType);
    FDictionary = TRttiUtil::CreateAs<TDBDictionary>(DBClassName(dbType, "DBDictionary"));
    FDictionary->SetConnection(FLogon->Connection());
    FSqlExecutor = std::make_unique<TUniSqlExecutor>(FLogon->Connection());
}

TDBObjectFactory::~TDBObjectFactory() {
    // Teardown runs in reverse, so nothing outlives the connection it borrows.
    FSqlExecutor.reset();
    FDictionary.reset();
    FLogon.reset();
}

std::string TDBObjectFactory::GetDBType() const { return FDBType; }
TDBDictionary* TDBObjectFactory::GetDictionary() const { return FDictionary.get(); }
TDBLogon* TDBObjectFactory::GetLogon() const { return FLogon.get(); }
TUniSqlExecutor* TDBObjectFactory::GetSqlExecutor() const { return FSqlExecutor.get(); }
TUniConnection* TDBObjectFactory::Connection() const { return FLogon->Connection(); }
