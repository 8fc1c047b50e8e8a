/*
 * Describes a database source for display, and derives its bad-rows file path from the table name.
 */
#include "engine/DBReader.h"

#include <cctype>

#include "platform/Folders.h"

std::string TDBReader::ShortSql(const std::string& sql) {
    if (sql.size() <= 256) return sql;
    // A 300-character query becomes its first 40 characters, a marker, and its last 20; texts up
    // to 256 characters stay whole.
    return sql.substr(0, 40) + "   ......   " + sql.substr(sql.size() - 20);
}

std::string TDBReader::Description() {
    if (SourceKind != "Table") return "From Query: " + ShortSql(SQL);
    if (SchemaName.empty()) return "From Table: " + TableName;
    return "From Table: " + SchemaName + "." + TableName;
}

std::string TDBReader::BadFileName() {
    std::string folder = IncludeTrailingPathDelimiter(GetDocumentsFolder()) + kProductFolder;
    ForceDirectories(folder);
    // The table name becomes a file name: it must not lead out of the folder.
    std::string name;
    // Slashes become underscores and letters become lower case, so "Sales/Q1" gives
    // "sales_q1_bad.csv".
    for (char c : TableName) {
        if (c == '/' || c == '\\') c = '_';
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folder + "/" + name + "_bad.csv";
}
