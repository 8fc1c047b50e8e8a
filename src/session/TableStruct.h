#pragma once
// The structure of a source table or query: column names, database and field types,
// the selected columns and a date-format parser for the database type.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "db/FieldTypes.h"

class TDateFormatParser;
class TDBObjectFactory;

class TTableStruct : public TObject {
public:
    TTableStruct();
    ~TTableStruct() override;

    std::string DBType;
    std::string Schema;
    std::string Table;
    std::vector<std::string> FieldNames;
    std::vector<std::string> DBTypes;  // "column=database type" lines
    std::vector<std::string> SelectedNames;
    std::map<std::string, TFieldType> FieldTypes;  // column name -> field kind
    std::map<std::string, int> FieldScales;        // decimals declared by exact decimal columns

    TDateFormatParser* DateFormatParser() const { return FDateFormatParser.get(); }
    // Makes the parser for the database type (through the conversion object factory).
    void CreateDateFormatParser(const std::string& dbType);
    void SetDateFormatParser(std::unique_ptr<TDateFormatParser> parser);
    // Empties names, lists and types.
    void Clear();
    // Destination structure of an export: the columns with their date formats,
    // numeric marks and NullIf texts.
    std::map<std::string, std::string> DateFormats;
    std::vector<std::string> NumericColumns;
    std::map<std::string, std::string> NullIfs;

private:
    std::unique_ptr<TDateFormatParser> FDateFormatParser;
};

// The structure of a database source; knows its database object bundle.
class TDBTableStruct : public TTableStruct {
public:
    TDBObjectFactory* DBObjectFactory = nullptr;
};
