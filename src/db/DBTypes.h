#pragma once
// Database type texts ("Oracle", "PostgreSQL", "SQLite", ...) and the names derived from them.
#include <string>

// "postgres" -> "Postgres", "sql server" -> "MsSql", "mysql" -> "Mysql", "sqlite" -> "Sqlite",
// "dbf" -> "DBF" (contained, any case); any other text is kept.
std::string NormalizeDBType(const std::string& dbType);
// The access layer's provider name: "PostgreSQL", "SQL Server", "MySQL", "SQLite", or the
// normalised type ("Oracle").
std::string GetProviderName(const std::string& dbType);
// Qualified registered name of a type's class of a kind: ("Oracle", "DBHelper") ->
// "UOracleDBHelper.TOracleDBHelper".
std::string DBClassName(const std::string& dbType, const std::string& kind);
// The part of the remembered-connection registry key: "PostgreSQL" -> "Postgres",
// "SQL Server" -> "SqlServer", "SQLite" -> "Sqlite", others as given.
std::string RegistryListName(const std::string& dbType);
