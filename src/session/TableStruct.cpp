/*
 * Owns a date-format parser, either made from a database type by the conversion object factory or
 * handed in, and empties the column data on request.
 */
#include "session/TableStruct.h"

#include "engine/DateFormatParser.h"
#include "engine/DBConvertObjectFactory.h"

TTableStruct::TTableStruct() = default;
TTableStruct::~TTableStruct() = default;

void TTableStruct::CreateDateFormatParser(const std::string& dbType) {
    FDateFormatParser = TDBConvertObjectFactory::NewDateFormatParser(dbType);
}

void TTableStruct::SetDateFormatParser(std::unique_ptr<TDateFormatParser> parser) {
    FDateFormatParser = std::move(parser);
}

// DBType, Schema, Table and the date-format parser are kept.
void TTableStruct::Clear() {
    FieldNames.clear();
    DBTypes.clear();
    SelectedNames.clear();
    FieldTypes.clear();
    FieldScales.clear();
    DateFormats.clear();
    NumericColumns.clear();
    NullIfs.clear();
}
