#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "app/Logger.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBLogonTestSupport.h"
#include "db/DBObjectFactory.h"
#include "db/PasswordCipher.h"
#include "db/SSHConnection.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/UniConnection.h"
#include "db/UniSqlExecutor.h"
#include "platform/IniFile.h"

using testsupport::TempDir;

namespace {

using testsupport::ErrorOf;

// Collects what reaches the Global logger while it lives.
class TLogCapture {
public:
    TLogCapture() { GlobalLog().AddAppender(&FAppender); }
    ~TLogCapture() { GlobalLog().RemoveAppender(&FAppender); }
    std::string Text() const { return FAppender.GetText(); }

private:
    TMemoryLogAppender FAppender;
};

// Threads of this process.
size_t Threads() {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Whether 127.0.0.1:port can be bound and listened on (nobody else listens there). Like the
// tunnel, with SO_REUSEADDR: a closed connection of the port may still wait out TIME_WAIT.
bool CanListen(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int reuse = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

TEST(DBLogon, SqliteFromParamsAndIni) {
    TempDir dir;
    std::string path = dir.File("data.db");
    MakeSqliteFile(path, "create table T (a integer, b text); insert into T values (1, 'x');");

    TDBObjectFactory factory("SQLite");
    EXPECT_EQ(factory.GetDBType(), "SQLite");
    EXPECT_EQ(factory.Connection()->ProviderName, "SQLite");
    EXPECT_EQ(factory.GetLogon()->LogonForm(), nullptr);  // the dialog comes with the window mode
    EXPECT_NE(ErrorOf([&] { factory.GetLogon()->LogonWithDialog(); }), "");

    EXPECT_TRUE(factory.GetLogon()->LogonFromParams(TNameValueList::FromLines({"database=" + path})));
    EXPECT_EQ(factory.GetLogon()->GetConnectionText(), path);
    EXPECT_EQ(factory.GetDictionary()->GetTables(""), (std::vector<std::string>{"T"}));
    EXPECT_TRUE(factory.GetSqlExecutor()->Execute("create table U (c text);\ninsert into U values ('it''s');"));
    EXPECT_NE(ErrorOf([&] { factory.GetSqlExecutor()->Execute("insert into U values ('a'); insert into Nope values (1);"); })
                  .find("Nope"),
              std::string::npos);
    EXPECT_TRUE(factory.GetLogon()->EnsureConnected());
    factory.GetLogon()->Disconnect();
    EXPECT_FALSE(factory.Connection()->Connected());
    EXPECT_TRUE(factory.GetLogon()->EnsureConnected());  // opened again with the same settings

    // The session file's section, written by the option and read back by another logon.
    std::string session = dir.File("job.uld");
    factory.GetLogon()->GetOption()->SaveToIni(session, "SourceDB");
    EXPECT_EQ(TIniFile(session).ReadString("SourceDB", "DBType"), "SQLite");
    TDBObjectFactory other("sqlite");
    EXPECT_TRUE(other.GetLogon()->LogonFromIni(session, "SourceDB"));
    EXPECT_EQ(other.GetDictionary()->GetTables("").size(), 2u);
}

TEST(DBLogon, SqliteMissingFileAndUnknownType) {
    TempDir dir;
    std::string path = dir.File("missing.db");
    TDBObjectFactory factory("SQLite");
    std::string message = ErrorOf([&] { factory.GetLogon()->LogonFromParams(TNameValueList::FromLines({"sqlite_database=" + path})); });
    EXPECT_EQ(message.rfind("Can not via cmd login database " + path + ". ", 0), 0u) << message;
    EXPECT_NE(message.find("missing.db\""), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(path));  // opened without being created
    EXPECT_FALSE(factory.Connection()->Connected());

    std::string session = dir.File("job.uld");
    testsupport::WriteFile(session, "[SourceDB]\r\nDBType=SQLite\r\nDatabase=" + path + "\r\n");
    message = ErrorOf([&] { factory.GetLogon()->LogonFromIni(session, "SourceDB"); });
    EXPECT_EQ(message.rfind("Can not via ini login database " + path + ". ", 0), 0u) << message;

    EXPECT_EQ(ErrorOf([] { TDBObjectFactory f("Informix"); }),
              "Can not find class type: UInformixDBLogonOption.TInformixDBLogonOption");
}

TEST(DBLogon, PostgresLogons) {
    REQUIRE_PG_SERVER();
    TempDir dir;
    TLogCapture log;
    std::string password = EnvText("SHEETMERE_TEST_PG_PASSWORD");
    std::string db = EnvText("SHEETMERE_TEST_PG_DB");

    TDBObjectFactory factory("PostgreSQL");
    EXPECT_EQ(factory.Connection()->ProviderName, "PostgreSQL");
    ASSERT_TRUE(factory.GetLogon()->LogonFromParams(TNameValueList::FromLines(PgParams())));
    EXPECT_EQ(factory.GetLogon()->GetConnectionText(), EnvText("SHEETMERE_TEST_PG_USER") + "@" +
                                                           EnvText("SHEETMERE_TEST_PG_HOST") + ":" +
                                                           EnvText("SHEETMERE_TEST_PG_PORT") + ":" + db);
    EXPECT_EQ(factory.GetDictionary()->GetConnectionText(), factory.GetLogon()->GetConnectionText());
    EXPECT_TRUE(factory.GetLogon()->EnsureConnected());

    // The session file keeps the password enciphered; a logon from it works.
    std::string session = dir.File("job.uld");
    factory.GetLogon()->GetOption()->SaveToIni(session, "SourceDB");
    std::string text = testsupport::ReadFile(session);
    EXPECT_EQ(text.find("Password=" + password + "\r"), std::string::npos);
    EXPECT_NE(text.find("Password=" + EncryptPassword(password) + "\r"), std::string::npos);
    TDBObjectFactory fromIni("PostgreSQL");
    EXPECT_TRUE(fromIni.GetLogon()->LogonFromIni(session, "SourceDB"));

    // Failures carry the logon's prefix and the reason, never the password.
    struct Case {
        std::string name;
        std::vector<std::string> extra;
    } cases[] = {
        {"wrong password", {"password=wrong-Secret-42"}},
        {"unknown host", {"server=no-such-host.invalid"}},
        {"closed port", {"port=" + std::to_string(ClosedPort())}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> params = c.extra;  // first match wins: the case's value
        for (const auto& p : PgParams()) params.push_back(p.substr(p.find('_') + 1));
        TDBObjectFactory f("PostgreSQL");
        std::string message = ErrorOf([&] { f.GetLogon()->LogonFromParams(TNameValueList::FromLines(params)); });
        EXPECT_EQ(message.rfind("Can not via cmd login database " + db + ". ", 0), 0u) << c.name << ": " << message;
        EXPECT_GT(message.size(), ("Can not via cmd login database " + db + ". ").size()) << c.name;
        EXPECT_EQ(message.find("wrong-Secret-42"), std::string::npos) << c.name;
        EXPECT_FALSE(f.Connection()->Connected()) << c.name;
    }
    // A stored password that is not hexadecimal.
    testsupport::WriteFile(session, "[SourceDB]\r\nDBType=PostgreSQL\r\nPasswordEncrypted=1\r\nPassword=xyz\r\n");
    TDBObjectFactory garbled("PostgreSQL");
    EXPECT_EQ(ErrorOf([&] { garbled.GetLogon()->LogonFromIni(session, "SourceDB"); }), "Error: not a Hex String");

    EXPECT_EQ(log.Text().find(password), std::string::npos);
    EXPECT_EQ(log.Text().find("wrong-Secret-42"), std::string::npos);
}

TEST(DBLogon, PostgresThroughTunnel) {
    REQUIRE_PG_SERVER();
    if (EnvText("SHEETMERE_TEST_SSH_HOST").empty()) {
        if (testsupport::InCI()) FAIL() << "sshd test service is missing";
        GTEST_SKIP() << "no sshd test service";
    }
    TempDir dir;
    TScopedEnv home("XDG_CONFIG_HOME", dir.Path());  // an empty known-host store
    std::string session = dir.File("job.uld");
    {
        TDBObjectFactory f("PostgreSQL");
        auto* o = f.GetLogon()->GetOption();
        o->LoadFromParams(TNameValueList::FromLines(PgParams()));
        o->UseSSH = true;
        o->SSH->SSHHost = EnvText("SHEETMERE_TEST_SSH_HOST");
        o->SSH->SSHPort = std::atoi(EnvText("SHEETMERE_TEST_SSH_PORT").c_str());
        o->SSH->SSHUserName = EnvText("SHEETMERE_TEST_SSH_USER");
        // A key logon works whether or not the sshd takes passwords.
        o->SSH->SSHAuthentication = "PublicKey";
        o->SSH->SSHPrivateKeyFile = EnvText("SHEETMERE_TEST_SSH_KEY");
        o->SaveToIni(session, "SourceDB");
    }
    // Unattended, an unknown host key is refused: the logon names the SSH step.
    TDBObjectFactory f("PostgreSQL");
    std::string message = ErrorOf([&] { f.GetLogon()->LogonFromIni(session, "SourceDB"); });
    EXPECT_EQ(message.rfind("Can not via ini login database " + EnvText("SHEETMERE_TEST_PG_DB") + ". At SSH connect: ", 0),
              0u)
        << message;
    EXPECT_FALSE(f.Connection()->Connected());

    // Once the key is accepted the logon runs through the tunnel; Disconnect closes both.
    const size_t threadsBefore = Threads();
    f.GetLogon()->SSHConnection()->OnConfirmHostKey = [](const std::string&) { return true; };
    // Away from 4217, where the tunnels of tests running alongside would take the freed port.
    // The first free port from a start of our own: other test runs on the machine hold some.
    int freePort = 20000 + static_cast<int>(getpid() % 20000);
    while (!CanListen(freePort) && freePort < 45000) ++freePort;
    f.GetLogon()->SSHConnection()->LocalPort = freePort;
    ASSERT_TRUE(f.GetLogon()->LogonFromIni(session, "SourceDB"));
    EXPECT_TRUE(f.GetLogon()->SSHConnection()->Active());
    EXPECT_EQ(f.Connection()->Server, "127.0.0.1");
    EXPECT_EQ(f.Connection()->Port, f.GetLogon()->SSHConnection()->LocalPort);
    EXPECT_TRUE(f.GetLogon()->EnsureConnected());
    EXPECT_EQ(f.GetDictionary()->GetCurrentSchema(), "public");
    EXPECT_EQ(Threads(), threadsBefore + 1);  // the forwarding thread
    EXPECT_FALSE(CanListen(f.Connection()->Port));

    // A tunnel that was lost is opened again when the connection is.
    f.GetLogon()->SSHConnection()->Close();
    f.Connection()->Disconnect();
    EXPECT_TRUE(f.GetLogon()->EnsureConnected());
    EXPECT_TRUE(f.GetLogon()->SSHConnection()->Active());
    EXPECT_EQ(f.Connection()->Port, f.GetLogon()->SSHConnection()->LocalPort);

    // Disconnect closes both: no port left listening, no thread left running.
    int port = f.Connection()->Port;
    f.GetLogon()->Disconnect();
    EXPECT_FALSE(f.GetLogon()->SSHConnection()->Active());
    EXPECT_FALSE(f.Connection()->Connected());
    EXPECT_TRUE(CanListen(port));
    EXPECT_EQ(Threads(), threadsBefore);

    // A database logon that fails through the tunnel leaves no tunnel behind either.
    {
        TIniFile ini(session);
        ini.WriteString("SourceDB", "PasswordEncrypted", "0");
        ini.WriteString("SourceDB", "Password", "not-the-password");
    }
    std::string failed = ErrorOf([&] { f.GetLogon()->LogonFromIni(session, "SourceDB"); });
    EXPECT_EQ(failed.rfind("Can not via ini login database " + EnvText("SHEETMERE_TEST_PG_DB") + ". ", 0), 0u) << failed;
    EXPECT_EQ(failed.find("At SSH connect"), std::string::npos) << failed;
    EXPECT_FALSE(f.GetLogon()->SSHConnection()->Active());
    EXPECT_EQ(Threads(), threadsBefore);
}
