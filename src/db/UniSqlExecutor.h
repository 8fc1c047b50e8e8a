#pragma once
// The access layer (Uni*): runs SQL scripts on one connection.
#include <string>

class TUniConnection;

class TUniSqlExecutor {
public:
    explicit TUniSqlExecutor(TUniConnection* connection) : FConnection(connection) {}
    // Logs the text and runs it as a script; the first failing statement stops the script
    // and its message is raised. True when the whole script ran.
    bool Execute(const std::string& sql);
    TUniConnection* Connection() const { return FConnection; }

private:
    TUniConnection* FConnection;  // borrowed
};
