/*
 * Maps free-form database type texts to the short names used for class names, provider names and
 * registry keys.
 */
#include "db/DBTypes.h"
#include "base/StrUtil.h"


#include <algorithm>
#include <cctype>

std::string NormalizeDBType(const std::string& dbType) {
    std::string l = LowerCase(dbType);
    // This is a substring test on the lowered text: "PostgreSQL" and "postgres" both give
    // "Postgres", and "Microsoft SQL Server" gives "MsSql".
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
    // Example: "PostgreSQL" and "DBDictionary" give "UPostgresDBDictionary.TPostgresDBDictionary".
    return "U" + n + kind + ".T" + n + kind;
}

std::string RegistryListName(const std::string& dbType) {
    // Only whole-text, case-insensitive matches count here, not the substring rule of
    // NormalizeDBType, so "postgres" stays "postgres".
    if (SameText(dbType, "PostgreSQL")) return "Postgres";
    if (SameText(dbType, "SQL Server")) return "SqlServer";
    if (SameText(dbType, "SQLite")) return "Sqlite";
    return dbType;
}
