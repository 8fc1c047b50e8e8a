#pragma once
// A reader of a database table or query: what it runs and how many rows it found.
#include <string>
#include <vector>

#include "engine/DataReader.h"

class TDBReader : public TDataReader {
public:
    std::string SourceKind;  // "Table" or "Query"
    std::string SQL;
    std::string SchemaName;
    std::string TableName;

    int RecordCount() override { return FRecordCount; }
    int FieldCount() override { return static_cast<int>(FFieldNames.size()); }
    std::string Description() override;
    std::string BadFileName() override;
    virtual void SetFetchRows(int rows) = 0;
    virtual int GetFetchRows() = 0;

    const std::vector<std::string>& FieldNames() const { return FFieldNames; }
    // A long SQL text shortened for one line of display.
    static std::string ShortSql(const std::string& sql);

protected:
    int FRecordCount = 0;  // -1 when counting failed, 0 after Close
    std::vector<std::string> FFieldNames;
};
