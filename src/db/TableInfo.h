#pragma once
// The structure of one table as the dictionary reads it.
#include <string>
#include <vector>

#include "db/NameValueList.h"

class TTableInfo {
public:
    std::string Schema;
    std::string TableName;
    std::vector<std::string> Columns;  // in table order
    TNameValueList ColumnTypes;        // column = type text
    TNameValueList NotNull;            // column = "-1" / "0"
    TNameValueList PrimaryKey;         // column = "-1" for key columns
    TNameValueList AutoIncrement;      // column = "-1" where the database fills the value
    TNameValueList Defaults;           // column = default expression
    TNameValueList IndexColumns;       // index = columns joined by ","
    TNameValueList IndexKinds;         // index = "UNIQUE" / "NON_UNIQUE"

    // Appends a column to an index's list.
    void AddIndexColumn(const std::string& index, const std::string& column, bool unique) {
        std::string cols = IndexColumns.Value(index);
        IndexColumns.SetValue(index, cols.empty() ? column : cols + "," + column);
        IndexKinds.SetValue(index, unique ? "UNIQUE" : "NON_UNIQUE");
    }
};
