#pragma once
// Makes the per-database objects of the conversion engine: row readers on one
// connection and the date-format parser of a database type.
#include <memory>
#include <string>

#include "session/GlobalFactories.h"

class TUniConnection;
class TDBReader;
class TDateFormatParser;

class TDBConvertObjectFactory {
public:
    void SetConnection(TUniConnection* connection) { FConnection = connection; }
    TUniConnection* Connection() const { return FConnection; }
    // A database reader on the factory's connection, fetching the configured read buffer.
    std::unique_ptr<TDBReader> NewReader();
    // The parser registered as "U<type>DateFormatParser.T<type>DateFormatParser".
    static std::unique_ptr<TDateFormatParser> NewDateFormatParser(const std::string& dbType);
    // The read buffer of config.ini, 0 or less and above 65535 replaced by 50.
    static int ReadBufferSize();

private:
    TUniConnection* FConnection = nullptr;
};
