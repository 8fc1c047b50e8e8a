// Exports through an SSH tunnel, run by the sheetmere executable: the session file's
// [SourceDB] section names the tunnel, the sshd of scripts/test-services carries it to
// the test PostgreSQL server. Unattended runs refuse what nobody can confirm.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "automation/ExportSupport.h"
#include "db/postgres/PostgresDBLogonOption.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using namespace testsupport;
using namespace exportsupport;

namespace {

// Returns an empty string for an unset variable, so every check below treats unset and empty
// alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

class TunnelExport : public ::testing::Test {
protected:
    void SetUp() override {
        // Missing services skip the test on a developer machine but fail it under CI, so a CI run
        // cannot pass without running the tunnel tests.
        if (Env("SHEETMERE_TEST_SSH_HOST").empty() || PostgresConnInfo().empty()) {
            if (InCI()) FAIL() << "sshd/PostgreSQL test services are not running";
            GTEST_SKIP() << "start scripts/test-services to run the tunnel tests";
        }
        // KnownHosts lives in this folder inside Dir, so each test starts with no trusted host key
        // unless TrustServer or the test writes one.
        ForceDirectories(Dir.File(".config/Sheetmere"));
        std::string psql = "psql -q -v ON_ERROR_STOP=1 " + ShellQuote(PostgresConnInfo()) + " -c ";
        // The table is dropped and recreated on every test, so the rows are always the two that
        // ExpectExported checks: a null amount and a non-ASCII note. ON_ERROR_STOP makes psql exit
        // nonzero on any SQL error, which the assertion then catches.
        ASSERT_EQ(testsupport::Run(psql + ShellQuote("drop table if exists tunnel_orders; create table tunnel_orders (id int, "
                                        "amount numeric(10,2), note text); insert into tunnel_orders values "
                                        "(1, 49.80, 'through ssh'), (2, null, 'Søren');") +
                      " 2>&1"),
                  0);
    }

    // A session for tunnel_orders whose logon goes through the test sshd.
    void WriteSession(const std::string& name, const std::string& authentication, const std::string& password) {
        std::string file = Dir.File(name);
        // The session is written with an empty source section; SaveToIni below adds the logon
        // under [SourceDB] to the same file.
        WriteFile(file, Session("ConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                "SourceSchema=public\r\nSourceTable=tunnel_orders\r\nDestFile=" + name +
                                    ".xlsx\r\nSheetName=Orders\r\nSaveType=Replace\r\nRecordLimit=0\r\n",
                                ""));
        TPostgresDBLogonOption o;
        // This host is reached from the sshd's side of the tunnel, so it need not be an address
        // this test process can reach.
        o.Server = Env("SHEETMERE_TEST_PG_HOST");  // as the SSH server sees it
        o.Port = Env("SHEETMERE_TEST_PG_PORT");
        o.Database = Env("SHEETMERE_TEST_PG_DB");
        o.Username = Env("SHEETMERE_TEST_PG_USER");
        o.Password = Env("SHEETMERE_TEST_PG_PASSWORD");
        o.UseSSH = true;
        o.SSH->SSHHost = Env("SHEETMERE_TEST_SSH_HOST");
        // atoi yields 0 for an unset or non-numeric port variable.
        o.SSH->SSHPort = std::atoi(Env("SHEETMERE_TEST_SSH_PORT").c_str());
        o.SSH->SSHUserName = Env("SHEETMERE_TEST_SSH_USER");
        o.SSH->SSHPassword = password;
        o.SSH->SSHAuthentication = authentication;
        // Only non-password logons get the private key file; a "Password" session has no key to
        // fall back on.
        if (authentication != "Password") o.SSH->SSHPrivateKeyFile = Env("SHEETMERE_TEST_SSH_KEY");
        o.SaveToIni(file, "SourceDB");
    }

    std::string KnownHosts() const { return Dir.File(".config/Sheetmere/known_hosts"); }
    // Copies the test sshd's host key lines into KnownHosts, so a run trusts the server without
    // first being refused.
    void TrustServer() { WriteFile(KnownHosts(), ReadFile(Env("SHEETMERE_TEST_SSH_KNOWN_HOSTS"))); }

    // ExpectExported checks a header row of strings, integers read back as floats ("1.0"), 49.80
    // as 49.8, and the null amount as an empty cell "-".
    void ExpectExported(const std::string& name) {
        EXPECT_EQ(Dump(Dir.File(name + ".xlsx"))["Orders"],
                  (std::vector<std::string>{"s:id|s:amount|s:note", "n:1.0|n:49.8|s:through ssh", "n:2.0|-|s:Søren"}));
    }

    TempDir Dir;
};

// Holds 127.0.0.1:port listening (without ever accepting) while it lives; -1 when the
// port is already taken by someone else, which serves the test as well.
struct TPortHolder {
    explicit TPortHolder(int port) {
        // Binds loopback only, with a listen backlog of 1; connections are never accepted, so the
        // port stays occupied for as long as the object lives.
        Fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        // On a failed bind or listen the socket is closed and Fd becomes -1, so the destructor
        // does not close it a second time.
        if (::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(Fd, 1) != 0) {
            ::close(Fd);
            Fd = -1;
        }
    }
    ~TPortHolder() {
        if (Fd >= 0) ::close(Fd);
    }
    int Fd;
};

}  // namespace

TEST_F(TunnelExport, UnknownHostKeyIsRefusedAndAcceptedByTheLoggedLine) {
    WriteSession("key.uld", "PublicKey", "");
    // No host key is trusted yet, so this unattended run has to stop at the SSH connect with exit
    // code 1 and write no workbook.
    TRun r = RunSheetmere(Dir, {"session=key.uld"});
    EXPECT_EQ(r.code, 1) << r.out << r.log;
    EXPECT_FALSE(FileExists(Dir.File("key.uld.xlsx")));
    // The log names the key by the fingerprint ssh-keygen shows and says how to accept it.
    std::string keygen;
    ASSERT_EQ(testsupport::Run("ssh-keygen -lf " + ShellQuote(Env("SHEETMERE_TEST_SSH_KNOWN_HOSTS")), &keygen), 0);
    // Keeps the token from "SHA256:" up to the next space of the ssh-keygen line, so the log is
    // compared against the same fingerprint text ssh-keygen prints.
    std::string fingerprint = keygen.substr(keygen.find("SHA256:"));
    fingerprint = fingerprint.substr(0, fingerprint.find(' '));
    std::string where = Env("SHEETMERE_TEST_SSH_HOST") + ":" + Env("SHEETMERE_TEST_SSH_PORT");
    ExpectLogLines(r.log, {"[error]\tCan not via ini login database " + Env("SHEETMERE_TEST_PG_DB") +
                               ". At SSH connect: The host key of SSH server " + where +
                               " is not known: ssh-ed25519 key " + fingerprint + " (256 bits).",
                           "log on once in window mode", "add this line to " + KnownHosts() + ": "});
    // KnownHosts must be absent or empty: the refused run writes no key for itself.
    EXPECT_FALSE(FileExists(KnownHosts()) && !ReadFile(KnownHosts()).empty());

    // Doing what the log says lets the next unattended run through.
    std::string marker = "add this line to " + KnownHosts() + ": ";
    // Takes the text after the marker up to the end of its log line; this is the exact line a user
    // would paste.
    size_t at = r.log.find(marker);
    ASSERT_NE(at, std::string::npos);
    std::string line = r.log.substr(at + marker.size());
    line = line.substr(0, line.find_first_of("\r\n"));
    EXPECT_NE(line.find("ssh-ed25519 "), std::string::npos) << line;
    // That logged line on its own, as the whole known_hosts file, has to be enough for the next
    // run to trust the server.
    WriteFile(KnownHosts(), line + "\n");
    r = RunSheetmere(Dir, {"session=key.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    ExpectExported("key.uld");
    ExpectLogLines(r.log, {"] Total Convert Records: 2\r\n"});
}

TEST_F(TunnelExport, ExportWithKeyAndPasswordWhileTheFirstPortIsTakenAndWrongPasswordRefused) {
    TrustServer();
    // The holder lives until the end of the test, so every run below sees port 4217 taken.
    TPortHolder taken(4217);  // the tunnel moves on to the next free port
    WriteSession("key.uld", "PublicKey", "");
    TRun r = RunSheetmere(Dir, {"session=key.uld"});
    ASSERT_EQ(r.code, 0) << r.out << r.log;
    ExpectExported("key.uld");

    // Password logons need an sshd started as root (scripts/test-services).
    if (!Env("SHEETMERE_TEST_SSH_PASSWORD").empty()) {
        WriteSession("pw.uld", "Password", Env("SHEETMERE_TEST_SSH_PASSWORD"));
        // The plain password must not appear anywhere in the saved session file.
        EXPECT_EQ(ReadFile(Dir.File("pw.uld")).find(Env("SHEETMERE_TEST_SSH_PASSWORD")), std::string::npos);
        r = RunSheetmere(Dir, {"session=pw.uld"});
        ASSERT_EQ(r.code, 0) << r.out << r.log;
        ExpectExported("pw.uld");
    }
    // The wrong-password case runs even when SHEETMERE_TEST_SSH_PASSWORD is unset; it only needs
    // the refusal, not a working password logon.
    WriteSession("bad.uld", "Password", "not-the-password");
    r = RunSheetmere(Dir, {"session=bad.uld"});
    EXPECT_EQ(r.code, 1) << r.out << r.log;
    ExpectLogLines(r.log, {"[error]\tCan not via ini login database " + Env("SHEETMERE_TEST_PG_DB") +
                           ". At SSH connect: SSH authentication of user " + Env("SHEETMERE_TEST_SSH_USER") + " at "});
    // The rejected password must not be echoed into the log.
    EXPECT_EQ(r.log.find("not-the-password"), std::string::npos);
    EXPECT_FALSE(FileExists(Dir.File("bad.uld.xlsx")));
}
