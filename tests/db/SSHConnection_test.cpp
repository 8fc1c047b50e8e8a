// The SSH tunnel against the sshd and PostgreSQL server that scripts/test-services
// starts: queries go through the tunnel, bad credentials and unknown host keys fail.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "app/App.h"
#include "base/Exception.h"
#include "app/Logger.h"
#include "db/SSHConnection.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Skips (or fails in CI) when the test services are not running.
#define REQUIRE_SSHD()                                                                   \
    do {                                                                                 \
        if (Env("SHEETMERE_TEST_SSH_HOST").empty() || PostgresConnInfo().empty()) {      \
            if (InCI()) FAIL() << "sshd/PostgreSQL test services are not running";       \
            GTEST_SKIP() << "start scripts/test-services to run the SSH tests";          \
        }                                                                                \
    } while (0)

class SSHTunnelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Env("SHEETMERE_TEST_SSH_HOST").empty())
            WriteFile(Dir.File("known_hosts"), ReadFile(Env("SHEETMERE_TEST_SSH_KNOWN_HOSTS")));
    }
    // A tunnel to the test PostgreSQL server with the trusted host key.
    void Configure(TSSHConnection& t) {
        t.SSHHost = Env("SHEETMERE_TEST_SSH_HOST");
        t.SSHPort = std::atoi(Env("SHEETMERE_TEST_SSH_PORT").c_str());
        t.SSHUserName = Env("SHEETMERE_TEST_SSH_USER");
        t.SSHPassword = Env("SHEETMERE_TEST_SSH_PASSWORD");
        t.KnownHostsFile = Dir.File("known_hosts");
        t.DestHost = Env("SHEETMERE_TEST_PG_HOST");
        t.DestPort = std::atoi(Env("SHEETMERE_TEST_PG_PORT").c_str());
    }
    TempDir Dir;
};

// Runs "select 40+2" on the test database through 127.0.0.1:port with the access
// layer's PostgreSQL provider, as a logon through the tunnel does.
std::string QueryThrough(int port) {
    try {
        TUniConnection conn;
        conn.ProviderName = "PostgreSQL";
        conn.Server = "127.0.0.1";
        conn.Port = port;
        conn.Database = Env("SHEETMERE_TEST_PG_DB");
        conn.Username = Env("SHEETMERE_TEST_PG_USER");
        conn.Password = Env("SHEETMERE_TEST_PG_PASSWORD");
        conn.Connect();
        TUniQuery q(&conn);
        q.SQL = "select 40+2";
        q.Open();
        return q.Fields(0).AsString();
    } catch (const Exception& e) {
        return std::string("failed: ") + e.what();
    }
}

int BindLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An application in window mode whose window is the given function.
class TWindowApp : public TApp {
public:
    explicit TWindowApp(std::function<void()> window) : TApp(1, Argv()), FWindow(std::move(window)) {}
    void RunWindow() override { FWindow(); }

private:
    static char** Argv() {
        static char name[] = "sheetmere";
        static char* argv[] = {name, nullptr};
        return argv;
    }
    std::function<void()> FWindow;
};

}  // namespace

TEST_F(SSHTunnelTest, QueryThroughTunnelWithPasswordAndWithKey) {
    REQUIRE_SSHD();
    struct Case { const char* kind; bool useKey; };
    for (Case c : {Case{"Password", false}, Case{"PublicKey", true}}) {
        SCOPED_TRACE(c.kind);
        if (!c.useKey && Env("SHEETMERE_TEST_SSH_PASSWORD").empty()) continue;  // sshd without root
        TSSHConnection tunnel;
        Configure(tunnel);
        tunnel.AuthenticationKind = c.kind;
        if (c.useKey) {
            tunnel.PrivateKeyFile = Env("SHEETMERE_TEST_SSH_KEY");
            tunnel.SSHPassword.clear();
        }
        // Away from 4217 (the default start), where tunnels of tests running alongside would
        // take the port this one frees and answer the check after Close.
        EXPECT_EQ(tunnel.LocalPort, 4217);
        const int start = 20000 + static_cast<int>(getpid() % 20000);
        tunnel.LocalPort = start;
        ASSERT_NO_THROW(tunnel.Open());
        EXPECT_TRUE(tunnel.Active());
        EXPECT_GE(tunnel.LocalPort, start);
        EXPECT_EQ(QueryThrough(tunnel.LocalPort), "42");
        EXPECT_EQ(QueryThrough(tunnel.LocalPort), "42");  // a second connection, a second channel
        int port = tunnel.LocalPort;
        tunnel.Close();
        EXPECT_FALSE(tunnel.Active());
        EXPECT_NE(QueryThrough(port), "42");
    }
}

TEST_F(SSHTunnelTest, WrongPasswordFails) {
    REQUIRE_SSHD();
    // (An sshd without root takes no passwords at all; the logon must fail the same way.)
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.SSHPassword = "not-the-password";
    try {
        tunnel.Open();
        FAIL() << "opened with a wrong password";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("SSH authentication of user " + tunnel.SSHUserName), std::string::npos) << e.what();
    }
    EXPECT_FALSE(tunnel.Active());
}

TEST_F(SSHTunnelTest, UnknownHostKeyIsRefusedUnattendedAndRememberedWhenAccepted) {
    REQUIRE_SSHD();
    WriteFile(Dir.File("known_hosts"), "");
    {
        TSSHConnection tunnel;
        Configure(tunnel);
        tunnel.AuthenticationKind = "PublicKey";
        tunnel.PrivateKeyFile = Env("SHEETMERE_TEST_SSH_KEY");
        // Unattended: refused, and the message (which goes to the run's log) names the key
        // and the line that accepts it.
        std::string text;
        try {
            tunnel.Open();
        } catch (const Exception& e) {
            text = e.what();
        }
        EXPECT_FALSE(tunnel.Active());
        EXPECT_EQ(ReadFile(Dir.File("known_hosts")), "");
        EXPECT_NE(text.find(" is not known: ssh-ed25519 key SHA256:"), std::string::npos) << text;
        EXPECT_NE(text.find("add this line to " + Dir.File("known_hosts") + ": [127.0.0.1]:"), std::string::npos) << text;

        // The front end's process-wide question is asked only in window mode.
        int asked = 0;
        SetHostKeyQuestion([&](const std::string&) { return ++asked > 0; });
        EXPECT_THROW(tunnel.Open(), Exception);
        EXPECT_EQ(asked, 0);
        SetHostKeyQuestion(nullptr);

        // In window mode the user is asked; an accepted key is stored and not asked again.
        std::string question;
        tunnel.OnConfirmHostKey = [&](const std::string& q) { question = q; return true; };
        ASSERT_NO_THROW(tunnel.Open());
        EXPECT_EQ(question.rfind("The authenticity of server can not be verified.\nFingerprint for the key received from server: SHA256:", 0), 0u) << question;
        EXPECT_NE(question.find("Key length: 256 bits.\nAre you sure you want to continue connecting?"), std::string::npos);
        tunnel.Close();
        tunnel.OnConfirmHostKey = nullptr;
        ASSERT_NO_THROW(tunnel.Open());
        EXPECT_EQ(QueryThrough(tunnel.LocalPort), "42");
    }
}

TEST_F(SSHTunnelTest, LocalPortSkipsBusyPortsAndGivesUpAfterTwenty) {
    REQUIRE_SSHD();
    // A block of 21 free ports somewhere above the default, so parallel tests do not meet.
    int base = 0;
    std::vector<int> held;
    for (int start = 43000 + (getpid() % 200) * 25; start < 60000 && base == 0; start += 25) {
        held.clear();
        for (int p = start; p < start + 21; ++p) {
            int fd = BindLoopback(p);
            if (fd < 0) break;
            held.push_back(fd);
        }
        if (held.size() == 21) base = start;
        else for (int fd : held) ::close(fd);
    }
    ASSERT_NE(base, 0);
    // Keep base..base+19 busy: all 20 tries fail.
    ::close(held[20]);
    {
        TSSHConnection tunnel;
        Configure(tunnel);
        tunnel.AuthenticationKind = "PublicKey";
        tunnel.PrivateKeyFile = Env("SHEETMERE_TEST_SSH_KEY");
        tunnel.LocalPort = base;
        try {
            tunnel.Open();
            FAIL() << "opened with every port busy";
        } catch (const Exception& e) {
            EXPECT_STREQ(e.what(), "Can not use SSH tunneling: bing listen port error.");
        }
        EXPECT_EQ(tunnel.LocalPort, base);
        // Free the last of the twenty: that one is taken.
        ::close(held[19]);
        ASSERT_NO_THROW(tunnel.Open());
        EXPECT_EQ(tunnel.LocalPort, base + 19);
        EXPECT_EQ(QueryThrough(tunnel.LocalPort), "42");
    }
    for (int i = 0; i < 19; ++i) ::close(held[i]);
}

TEST_F(SSHTunnelTest, WindowModeAsksTheFrontEndsQuestionForEveryTunnel) {
    REQUIRE_SSHD();
    WriteFile(Dir.File("known_hosts"), "");
    const std::string oldConfig = Env("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", Dir.Path().c_str(), 1);  // the window mode's exception log
    std::vector<std::string> questions;
    SetHostKeyQuestion([&](const std::string& q) {
        questions.push_back(q);
        return true;
    });
    std::string outcome;
    TWindowApp app([&] {
        TSSHConnection tunnel;  // set up by no one: the front end's question is asked
        Configure(tunnel);
        tunnel.AuthenticationKind = "PublicKey";
        tunnel.PrivateKeyFile = Env("SHEETMERE_TEST_SSH_KEY");
        try {
            tunnel.Open();
            outcome = QueryThrough(tunnel.LocalPort);
        } catch (const Exception& e) {
            outcome = e.what();
        }
    });
    app.Run();
    SetHostKeyQuestion(nullptr);
    if (oldConfig.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
    EXPECT_EQ(outcome, "42");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind("The authenticity of server can not be verified.", 0), 0u);
    EXPECT_NE(ReadFile(Dir.File("known_hosts")).find("ssh-ed25519"), std::string::npos);  // remembered
}

TEST_F(SSHTunnelTest, ChangedHostKeyIsRefusedEvenWhenSomeoneWouldAccept) {
    REQUIRE_SSHD();
    // The server's address with another key, as after a man in the middle.
    ASSERT_EQ(testsupport::Run("ssh-keygen -q -t ed25519 -N '' -f " + ShellQuote(Dir.File("other")) + " >/dev/null"), 0);
    std::string known = ReadFile(Env("SHEETMERE_TEST_SSH_KNOWN_HOSTS"));
    std::string other = ReadFile(Dir.File("other.pub"));
    WriteFile(Dir.File("known_hosts"), known.substr(0, known.find(' ')) + " " + other.substr(0, other.rfind(' ')) + "\n");
    TSSHConnection tunnel;
    Configure(tunnel);
    tunnel.AuthenticationKind = "PublicKey";
    tunnel.PrivateKeyFile = Env("SHEETMERE_TEST_SSH_KEY");
    bool asked = false;
    tunnel.OnConfirmHostKey = [&](const std::string&) { return asked = true; };
    std::string message;
    try {
        tunnel.Open();
    } catch (const Exception& e) {
        message = e.what();
    }
    EXPECT_FALSE(asked);
    EXPECT_FALSE(tunnel.Active());
    EXPECT_NE(message.find("has changed: it sent the ssh-ed25519 key SHA256:"), std::string::npos) << message;
}
