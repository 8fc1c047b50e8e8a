/*
 * Builds the source database the wizard tests run against. Each constructor logs a factory on to
 * SQLite or PostgreSQL from name-value parameters. Install then points the global source, convert
 * and session factories at this object's members, and the destructor clears them again. The free
 * helpers make the demo SQLite file and run SQL through psql.
 */
#include "ui/wizard/WizardTestSupport.h"

#include <gtest/gtest.h>

#include "db/DBLogon.h"
#include "db/NameValueList.h"
#include "session/GlobalFactories.h"

TWizardDb::TWizardDb(const std::string& sqliteFile) : DB("SQLite") {
    TNameValueList values;
    values.Add("database", sqliteFile);
    DB.GetLogon()->LogonFromParams(values);
    Install();
}

TWizardDb::TWizardDb(const testsupport::TPgServer& server) : DB("PostgreSQL") {
    TNameValueList values;
    values.Add("server", server.Host);
    values.Add("port", server.Port);
    values.Add("database", server.Db);
    values.Add("username", server.User);
    values.Add("password", server.Password);
    DB.GetLogon()->LogonFromParams(values);
    Install();
}

void TWizardDb::Install() {
    // The convert factory takes the connection that is already logged on, so Install must run
    // after LogonFromParams.
    Convert.SetConnection(DB.Connection());
    SourceDBObjectFactory = &DB;
    SourceConvertObjectFactory = &Convert;
    SessionObjectFactory = &Sessions;
}

TWizardDb::~TWizardDb() {
    // The globals are reset so that nothing keeps pointing at members of a destroyed object.
    SourceDBObjectFactory = nullptr;
    SourceConvertObjectFactory = nullptr;
    SessionObjectFactory = nullptr;
}

std::string DemoDatabase(const testsupport::TempDir& dir) {
    std::string file = dir.File("demo.db");
    testsupport::MakeSqliteFile(file, testsupport::ReadFile(testsupport::SourceDir() + "/examples/demo.sql") +
                                          "\ncreate view big_orders as select * from orders where amount > 30;\n");
    return file;
}

void PsqlRun(const testsupport::TPgServer& server, const std::string& sql) {
    // stderr is folded into the output, and ON_ERROR_STOP makes psql exit non-zero on the first
    // failed statement.
    std::string command = "psql -q -v ON_ERROR_STOP=1 " + testsupport::ShellQuote(server.Conn) + " -c " +
                          testsupport::ShellQuote(sql) + " 2>&1";
    // ASSERT_EQ in a void function returns only from this function. The calling test carries on
    // unless it checks for a fatal failure.
    ASSERT_EQ(testsupport::Run(command), 0) << command;
}
