/*
 * Builds database readers on one shared connection with a bounded fetch size, and date-format
 * parsers by their registered class name.
 */
#include "engine/DBConvertObjectFactory.h"

#include "app/RttiUtil.h"
#include "app/Settings.h"
#include "db/DBTypes.h"
#include "engine/DateFormatParser.h"
#include "engine/UniDBReader.h"


int TDBConvertObjectFactory::ReadBufferSize() {
    int rows = ReadBufferRows;
    // For example, 0 and 70000 both give 50, while 1000 stays 1000.
    return (rows <= 0 || rows > 65535) ? 50 : rows;
}

std::unique_ptr<TDBReader> TDBConvertObjectFactory::NewReader() {
    auto reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(FConnection);
    reader->SetFetchRows(ReadBufferSize());
    return reader;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::NewDateFormatParser(const std::string& dbType) {
    return TRttiUtil::CreateAs<TDateFormatParser>(DBClassName(dbType, "DateFormatParser"));
}
