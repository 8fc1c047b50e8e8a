#pragma once
// What the wizard tests share: a logged-on source database (the demo SQLite file or the test
// PostgreSQL server) with the factories a session and its run need.
#include <string>

#include "db/DBObjectFactory.h"
#include "engine/DBConvertObjectFactory.h"
#include "session/ConvertSessionObjectFactory.h"
#include "support/TestSupport.h"

class TWizardDb {
public:
    // An SQLite file.
    explicit TWizardDb(const std::string& sqliteFile);
    // The test PostgreSQL server.
    explicit TWizardDb(const testsupport::TPgServer& server);
    ~TWizardDb();
    TDBObjectFactory DB;
    TDBConvertObjectFactory Convert;
    TTablomirSessionObjectFactory Sessions;

private:
    void Install();
};

// The demo database (examples/demo.sql, with a view "big_orders") in the folder.
std::string DemoDatabase(const testsupport::TempDir& dir);
// Runs SQL on the test PostgreSQL server (fails the test on an error).
void PsqlRun(const testsupport::TPgServer& server, const std::string& sql);
