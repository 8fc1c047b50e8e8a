#include "db/DBTypes.h"
#include "app/StrUtil.h"

#include <strings.h>

#include <algorithm>
#include <cctype>

std::string NormalizeDBType(const std::string& dbType) {
    std::string l = LowerCase(dbType);
    if (l.find("postgres") != std::string::npos) return "Postgres";
    if (l.find("sql server") != std::string::npos) return "MsSql";
    if (l.find("mysql") != std::string::npos) return "Mysql";
    if (l.find("sqlite") != std::string::npos) return "Sqlite";
    if (l.find("dbf") != std::string::npos) return "DBF";
    return dbType;
}

std::string GetProviderName(const std::string& dbType) {
    std::string n = NormalizeDBType(dbType);
    if (n == "MsSql") return "SQL Server";
    if (n == "Mysql") return "MySQL";
    if (n == "Postgres") return "PostgreSQL";
    if (n == "Sqlite") return "SQLite";
    return n;
}

std::string DBClassName(const std::string& dbType, const std::string& kind) {
    std::string n = NormalizeDBType(dbType);
    return "U" + n + kind + ".T" + n + kind;
}

std::string RegistryListName(const std::string& dbType) {
    if (strcasecmp(dbType.c_str(), "PostgreSQL") == 0) return "Postgres";
    if (strcasecmp(dbType.c_str(), "SQL Server") == 0) return "SqlServer";
    if (strcasecmp(dbType.c_str(), "SQLite") == 0) return "Sqlite";
    return dbType;
}
