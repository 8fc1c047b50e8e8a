// Logging on to Oracle from a session file and asking the Oracle dictionary, against the
// OCI test double (ORACLE_HOME is pointed at it by OracleProvider_test.cpp's environment);
// and an Oracle logon through the SSH tunnel of the test services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBLogonTestSupport.h"
#include "db/DBLogonOption.h"
#include "db/NameValueList.h"
#include "db/DBObjectFactory.h"
#include "db/SSHConnection.h"
#include "db/UniConnection.h"
#include "db/UniSqlExecutor.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

bool RealServer() { return !EnvText("SHEETMERE_TEST_ORACLE").empty(); }

// A [SourceDB] section for the double's SCOTT over TCP/IP; extra lines are appended.
std::string OracleSection(const std::string& server, const std::string& port, const std::string& password,
                          const std::string& extra = "") {
    return "[SourceDB]\r\nDBType=Oracle\r\nUsername=scott\r\nPasswordEncrypted=0\r\nPassword=" + password +
           "\r\nProtocol=TCP/IP Connect\r\nServer=" + server + "\r\nPort=" + port +
           "\r\nDatabase=FREEPDB1\r\nMode=Normal\r\nUseUnicode=True\r\n" + extra;
}

using testsupport::ErrorOf;

}  // namespace

TEST(OracleLogon, FromSessionFileTablesAndViews) {
    if (RealServer()) GTEST_SKIP() << "needs the test double's accounts";
    TempDir dir;
    std::string session = dir.File("job.uld");

    testsupport::WriteFile(session, OracleSection("localhost", "1521", "wrong"));
    TDBObjectFactory bad("Oracle");
    std::string message = ErrorOf([&] { bad.GetLogon()->LogonFromIni(session, "SourceDB"); });
    EXPECT_EQ(message.rfind("Can not via ini login database . ORA-01017: ", 0), 0u) << message;

    testsupport::WriteFile(session, OracleSection("localhost", "1521", "tiger"));
    TDBObjectFactory f("Oracle");
    ASSERT_TRUE(f.GetLogon()->LogonFromIni(session, "SourceDB"));
    EXPECT_EQ(f.Connection()->Server, "localhost:1521:FREEPDB1");
    EXPECT_TRUE(f.GetLogon()->EnsureConnected());  // "select sysdate from dual"

    // Tables and views of a schema come through the access layer's metadata.
    ASSERT_TRUE(f.GetSqlExecutor()->Execute("CREATE TABLE SM_INFO (ID NUMBER(9))"));
    f.GetSqlExecutor()->Execute("CREATE VIEW SM_INFO_V AS SELECT ID FROM SM_INFO");
    TDBDictionary* d = f.GetDictionary();
    auto tables = d->GetTables("SCOTT");
    auto views = d->GetViews("SCOTT");
    EXPECT_NE(std::find(tables.begin(), tables.end(), "SM_INFO"), tables.end());
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "SM_INFO_V"), tables.end());
    EXPECT_NE(std::find(views.begin(), views.end(), "SM_INFO_V"), views.end());
    f.GetSqlExecutor()->Execute("DROP VIEW SM_INFO_V");
    f.GetSqlExecutor()->Execute(d->GetDropTableSql("SCOTT", "SM_INFO"));
    tables = d->GetTables("SCOTT");
    EXPECT_EQ(std::find(tables.begin(), tables.end(), "SM_INFO"), tables.end());
}

TEST(OracleLogon, ThroughTheSshTunnel) {
    if (RealServer()) GTEST_SKIP() << "needs the test double";
    REQUIRE_PG_SERVER();
    if (EnvText("SHEETMERE_TEST_SSH_HOST").empty()) {
        if (testsupport::InCI()) FAIL() << "sshd test service is missing";
        GTEST_SKIP() << "no sshd test service";
    }
    TempDir dir;
    TScopedEnv home("XDG_CONFIG_HOME", dir.Path());
    std::string session = dir.File("job.uld");
    // The "listener" behind the SSH server is the test PostgreSQL port: the double accepts
    // any port where something answers, so only a working tunnel lets the logon through.
    const std::string listener = EnvText("SHEETMERE_TEST_PG_PORT");
    testsupport::WriteFile(session, OracleSection("127.0.0.1", listener, "tiger",
                                                  "UseSSH=1\r\nSSHHost=" + EnvText("SHEETMERE_TEST_SSH_HOST") +
                                                      "\r\nSSHPort=" + EnvText("SHEETMERE_TEST_SSH_PORT") +
                                                      "\r\nSSHUserName=" + EnvText("SHEETMERE_TEST_SSH_USER") +
                                                      "\r\nSSHSavePassword=0\r\nSSHAuthentication=PublicKey\r\n"
                                                      "SSHPrivateKeyFile=" + EnvText("SHEETMERE_TEST_SSH_KEY") + "\r\n"));
    TDBObjectFactory f("Oracle");
    TSSHConnection* tunnel = f.GetLogon()->SSHConnection();
    tunnel->OnConfirmHostKey = [](const std::string&) { return true; };
    ASSERT_TRUE(f.GetLogon()->LogonFromIni(session, "SourceDB"));
    EXPECT_TRUE(tunnel->Active());
    EXPECT_EQ(tunnel->DestHost, "127.0.0.1");
    EXPECT_EQ(std::to_string(tunnel->DestPort), listener);
    EXPECT_EQ(f.Connection()->Server, "127.0.0.1:" + std::to_string(tunnel->LocalPort) + ":FREEPDB1");
    EXPECT_EQ(f.GetDictionary()->GetCurrentSchema(), "SCOTT");
    f.GetLogon()->Disconnect();
    EXPECT_FALSE(tunnel->Active());

    // A TNS alias hides the listener's address: no tunnel can be set up for it.
    testsupport::WriteFile(session, "[SourceDB]\r\nDBType=Oracle\r\nUsername=scott\r\nPasswordEncrypted=0\r\nPassword=tiger"
                                    "\r\nProtocol=OCI Connect\r\nDatabase=DOUBLE\r\nUseSSH=1\r\nSSHHost=127.0.0.1\r\n"
                                    "SSHPort=22\r\nSSHUserName=x\r\nSSHSavePassword=0\r\n");
    TDBObjectFactory alias("Oracle");
    std::string message = ErrorOf([&] { alias.GetLogon()->LogonFromIni(session, "SourceDB"); });
    EXPECT_NE(message.find("At SSH connect: An SSH tunnel needs the server as host:port:service (TCP/IP Connect), not a TNS alias."), std::string::npos) << message;
}

// An alias whose tnsnames.ora entry carries the default domain ("MYDB.WORLD") is listed as
// users type it, and that name logs on: with the file in TNS_ADMIN's folder and with it in
// the Oracle home's network/admin.
TEST(OracleLogon, AliasWithDomainFromTheListLogsOn) {
    if (RealServer()) GTEST_SKIP() << "needs the test double's services";
    TempDir dir;
    const std::string entry = "MYDB.WORLD =\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = localhost)(PORT = 1521))\n"
                              "    (CONNECT_DATA = (SERVICE_NAME = FREEPDB1)))\n";
    // An Oracle home of its own whose lib is the double's.
    const std::string home = dir.File("home");
    std::filesystem::create_directories(home + "/network/admin");
    std::filesystem::create_directories(dir.File("admin"));
    std::filesystem::create_directory_symlink(EnvText("ORACLE_HOME") + "/lib", home + "/lib");
    testsupport::WriteFile(home + "/network/admin/tnsnames.ora", entry);
    testsupport::WriteFile(dir.File("admin/tnsnames.ora"), entry);
    struct Case {
        const char* how;
        std::string tnsAdmin;
    } cases[] = {{"TNS_ADMIN", dir.File("admin")}, {"ORACLE_HOME", ""}};
    for (const auto& c : cases) {
        TScopedEnv oracleHome("ORACLE_HOME", home);
        TScopedEnv tnsAdmin("TNS_ADMIN", c.tnsAdmin);
        if (c.tnsAdmin.empty()) unsetenv("TNS_ADMIN");
        TDBObjectFactory f("Oracle");
        std::vector<std::string> listed;
        for (const auto& field : f.GetLogon()->GetOption()->LogonFields())
            if (field.Id == "Alias")
                for (const auto& choice : field.Choices) listed.push_back(choice.Value);
        EXPECT_EQ(listed, (std::vector<std::string>{"MYDB"})) << c.how;
        TNameValueList values;
        values.Add("oracle_username", "scott");
        values.Add("oracle_password", "tiger");
        values.Add("oracle_database", "MYDB");
        std::string error = ErrorOf([&] { EXPECT_TRUE(f.GetLogon()->LogonFromParams(values)) << c.how; });
        EXPECT_EQ(error, "") << c.how;
        EXPECT_EQ(f.Connection()->Server, "MYDB") << c.how;
        EXPECT_EQ(f.GetDictionary()->GetCurrentSchema(), "SCOTT") << c.how;
    }
}

// A dropped table waits in the recycle bin under a "BIN$" name (ALL_TABLES.DROPPED = 'YES'):
// it is no table to export.
TEST(OracleLogon, RecycleBinTablesAreLeftOut) {
    if (RealServer()) GTEST_SKIP() << "a real server names its recycle-bin tables itself";
    TDBObjectFactory f("Oracle");
    TNameValueList values;
    values.Add("oracle_username", "scott");
    values.Add("oracle_password", "tiger");
    values.Add("oracle_database", "localhost:1521:FREEPDB1");
    ASSERT_TRUE(f.GetLogon()->LogonFromParams(values));
    ASSERT_TRUE(f.GetSqlExecutor()->Execute("CREATE TABLE SM_KEPT (ID NUMBER(9))"));
    ASSERT_TRUE(f.GetSqlExecutor()->Execute("CREATE TABLE \"BIN$9ZQTmAIwIr7gYwEAAH8NBw==$0\" (ID NUMBER(9))"));
    auto tables = f.GetDictionary()->GetTables("SCOTT");
    EXPECT_NE(std::find(tables.begin(), tables.end(), "SM_KEPT"), tables.end());
    for (const auto& t : tables) EXPECT_NE(t.rfind("BIN$", 0), 0u) << t;
    f.GetSqlExecutor()->Execute("DROP TABLE SM_KEPT");
    f.GetSqlExecutor()->Execute("DROP TABLE \"BIN$9ZQTmAIwIr7gYwEAAH8NBw==$0\"");
}
