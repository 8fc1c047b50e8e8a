#pragma once
// An SSH tunnel for a database connection: a local port on 127.0.0.1 whose connections
// are forwarded through an SSH server to the database's host and port.
//
// Usage by the logon: fill the fields, set DestHost/DestPort to the database server as
// the SSH server sees it, call Open(), then point the database connection at
// "127.0.0.1" and LocalPort. Close() (or the destructor) ends the forwarding.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// How the window front end asks about an unknown host key: given the question text, true
// trusts and remembers the key. Set once when the window mode starts; every tunnel of the
// process uses it. It is only asked in window mode: command-line runs, where nobody can
// answer, refuse unknown keys and log how to accept them.
using THostKeyQuestion = std::function<bool(const std::string& question)>;
void SetHostKeyQuestion(THostKeyQuestion question);

class TSSHConnection {
public:
    TSSHConnection();
    ~TSSHConnection();
    TSSHConnection(const TSSHConnection&) = delete;
    TSSHConnection& operator=(const TSSHConnection&) = delete;

    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    // "Password" authenticates with SSHPassword; any other text with a public key.
    std::string AuthenticationKind = "Password";
    // The password, or for public-key logons the key file's passphrase (may be empty).
    std::string SSHPassword;
    // Private key for public-key logons; empty uses the SSH agent and ~/.ssh default keys.
    std::string PrivateKeyFile;
    // First local port tried; after Open it holds the port in use and keeps it for the
    // next tunnel.
    int LocalPort = 4217;
    // Where the SSH server connects to; an empty host means the SSH host itself.
    std::string DestHost;
    int DestPort = 0;
    // Connect and authentication timeout, seconds.
    int TimeoutSeconds = 15;
    // Known host keys; empty means "known_hosts" in the application-data folder.
    std::string KnownHostsFile;

    // Asked when the server's host key is not in the store: gets the question text and
    // returns true to trust and remember the key. When unset the process-wide question of
    // SetHostKeyQuestion is asked in window mode; otherwise (unattended runs) an unknown key
    // is refused with a message that names it and says how to accept it.
    THostKeyQuestion OnConfirmHostKey;

    // Connects, authenticates, binds the local port and starts forwarding on a thread of
    // its own. Raises Exception with the reason on failure (nothing stays open then).
    void Open();
    // The same with the destination port given (the host stays DestHost).
    void Open(int destPort) {
        DestPort = destPort;
        Open();
    }
    void Close();
    bool Active() const;

    // The question shown for an unknown host key.
    static std::string HostKeyQuestion(const std::string& fingerprint, int keyBits);

private:
    // The steps of Open; each failure releases what was opened and raises.
    [[noreturn]] void Fail(const std::string& message);
    std::string Where() const;
    std::string KnownHostsPath() const;
    void Connect();
    void CheckHostKey();
    void Authenticate();
    void BindLocalPort();
    void OpenFirstChannel();
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
