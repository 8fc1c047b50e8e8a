/*
 * Builds an SSH tunnel with libssh. Open runs Connect, CheckHostKey, Authenticate, BindLocalPort
 * and OpenFirstChannel in that order, and each of these raises through Fail after releasing
 * everything opened so far. On success a worker thread runs TImpl::Run, which from then on is the
 * only user of the session: it accepts clients on the loopback listen socket and copies bytes both
 * ways between each client socket and its own forwarding channel. Close and the destructor go
 * through Release, which stops and joins that thread before freeing the channel, socket and
 * session. An unknown host key is decided by the tunnel's own question or by the process-wide one
 * set through SetHostKeyQuestion.
 */
#include "db/SSHConnection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <vector>

#include <libssh/libssh.h>

#include "app/App.h"
#include "base/Exception.h"
#include "app/Logger.h"
#include "platform/Folders.h"

namespace {

// The number of consecutive local ports BindLocalPort tries, from LocalPort up to LocalPort + 19.
constexpr int kPortTries = 20;

// The process-wide question is a function-local static, so it exists from its first use;
// SetHostKeyQuestion replaces it and HostKeyAsker reads it.
THostKeyQuestion& HostKeyQuestionHook() {
    static THostKeyQuestion hook;
    return hook;
}

// The question for an unknown key: the tunnel's own, else the front end's in window mode.
const THostKeyQuestion* HostKeyAsker(const THostKeyQuestion& own) {
    // An own question, once set, wins even outside window mode.
    if (own) return &own;
    const THostKeyQuestion& hook = HostKeyQuestionHook();
    // The hook also needs an existing application in window mode; a command-line run gets nullptr,
    // and CheckHostKey then refuses the key.
    if (hook && TApp::HasInstance() && TApp::Instance().IsWindowMode) return &hook;
    return nullptr;
}

// One forwarded TCP connection: the accepted local socket and its SSH channel.
struct TForward {
    int Socket = -1;
    ssh_channel Channel = nullptr;
    // Set once the local side has ended; its socket is then left out of the poll, and EOF has
    // already been sent on the channel.
    bool LocalEof = false;
};

// Frees the channel before closing the socket and nulls both, so a second call does nothing.
void CloseForward(TForward& f) {
    if (f.Channel) {
        ssh_channel_close(f.Channel);
        ssh_channel_free(f.Channel);
        f.Channel = nullptr;
    }
    if (f.Socket >= 0) {
        ::close(f.Socket);
        f.Socket = -1;
    }
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL makes a write to a departed client return an error instead of raising
        // SIGPIPE.
        ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A full socket buffer waits up to a second for room and then retries; only other
            // errors give false, which ends the forward.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 1000);
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Decodes standard base64 and skips every other character, padding '=' included. Each character
// adds six bits to value, and as soon as eight or more are pending, the top eight of them become a
// byte, so four characters give three bytes. Only the low bits + 8 bits of value are read, so bits
// shifted out at the top do not matter.
std::string Base64Decode(const char* text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (const char* c = text; *c; ++c) {
        int v;
        if (*c >= 'A' && *c <= 'Z') v = *c - 'A';
        else if (*c >= 'a' && *c <= 'z') v = *c - 'a' + 26;
        else if (*c >= '0' && *c <= '9') v = *c - '0' + 52;
        else if (*c == '+') v = 62;
        else if (*c == '/') v = 63;
        else continue;
        value = (value << 6) | unsigned(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((value >> bits) & 0xFF));
        }
    }
    return out;
}

// Bits of a public key: the modulus length for RSA, the curve size otherwise.
int KeyBits(ssh_key key) {
    // Curve keys have a fixed size; RSA keys are measured from the public blob, and any other type
    // gives 0.
    switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519: return 256;
    case SSH_KEYTYPE_ECDSA_P256: return 256;
    case SSH_KEYTYPE_ECDSA_P384: return 384;
    case SSH_KEYTYPE_ECDSA_P521: return 521;
    case SSH_KEYTYPE_RSA: {
        // Public blob: string "ssh-rsa", mpint e, mpint n (each with a 4-byte length).
        char* b64 = nullptr;
        if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64) return 0;
        std::string blob = Base64Decode(b64);
        ssh_string_free_char(b64);
        const auto* p = reinterpret_cast<const unsigned char*>(blob.data());
        size_t len = blob.size(), pos = 0;
        int bits = 0;
        // Reads the three length-prefixed fields in turn; a length that runs past the blob stops
        // the loop, and the result stays 0.
        for (int field = 0; field < 3 && pos + 4 <= len; ++field) {
            size_t n = (size_t(p[pos]) << 24) | (size_t(p[pos + 1]) << 16) | (size_t(p[pos + 2]) << 8) | p[pos + 3];
            pos += 4;
            if (pos + n > len) break;
            if (field == 2) {
                size_t i = pos;
                while (i < pos + n && p[i] == 0) ++i;  // sign padding
                if (i < pos + n) {
                    // Counts the significant bits of the modulus. Example: a 257-byte field with a
                    // leading 0x00 and then 0xC0 skips one byte, gives 255 * 8 = 2040 for the
                    // lower bytes and adds 8 for 0xC0, so 2048.
                    bits = static_cast<int>((pos + n - i - 1) * 8);
                    for (unsigned char top = p[i]; top; top >>= 1) ++bits;
                }
            }
            pos += n;
        }
        return bits;
    }
    default: return 0;
    }
}

}  // namespace

// Replaces the question used by every tunnel that has no OnConfirmHostKey of its own.
void SetHostKeyQuestion(THostKeyQuestion question) { HostKeyQuestionHook() = std::move(question); }

// Holds the state shared by Open, Close and the worker thread; Stop and Running are atomic because
// both threads read and write them.
struct TSSHConnection::TImpl {
    ssh_session Session = nullptr;
    int ListenSocket = -1;
    ssh_channel FirstChannel = nullptr;  // opened by Open, used by the first local client
    std::thread Worker;
    std::atomic<bool> Stop{false};
    std::atomic<bool> Running{false};
    std::string DestHost;
    int DestPort = 0;
    int LocalPort = 0;

    // Stops and joins the worker first, since it uses the session, listen socket and first
    // channel, and only then frees them. Calling it again does nothing more, because each resource
    // is nulled once freed.
    void Release() {
        if (Worker.joinable()) {
            Stop = true;
            Worker.join();
        }
        Running = false;
        if (FirstChannel) {
            ssh_channel_close(FirstChannel);
            ssh_channel_free(FirstChannel);
            FirstChannel = nullptr;
        }
        if (ListenSocket >= 0) {
            ::close(ListenSocket);
            ListenSocket = -1;
        }
        if (Session) {
            if (ssh_is_connected(Session)) ssh_disconnect(Session);
            ssh_free(Session);
            Session = nullptr;
        }
    }

    // The forwarding loop: owns the SSH session until Stop is set.
    void Run() {
        // A std::list is used because forwards are erased from the middle while the loop walks it.
        std::list<TForward> forwards;
        std::vector<char> buffer(64 * 1024);
        // Ends on Stop or when the server drops the session; the 50 ms poll timeout bounds how
        // long a Stop waits to be seen.
        while (!Stop && ssh_is_connected(Session)) {
            std::vector<pollfd> fds;
            // fds[0] is the listen socket, fds[1] the session and fds[2 + k] the k-th forward; a
            // forward whose local side ended gets -1, which poll skips.
            fds.push_back({ListenSocket, POLLIN, 0});
            fds.push_back({ssh_get_fd(Session), POLLIN, 0});
            for (auto& f : forwards) fds.push_back({f.LocalEof ? -1 : f.Socket, POLLIN, 0});
            ::poll(fds.data(), fds.size(), 50);

            if (fds[0].revents & POLLIN) {
                int client = ::accept(ListenSocket, nullptr, nullptr);
                if (client >= 0) {
                    // The first client gets the channel OpenFirstChannel already opened; each
                    // later client gets a new channel.
                    ssh_channel ch = FirstChannel;
                    FirstChannel = nullptr;
                    if (!ch) {
                        ch = ssh_channel_new(Session);
                        // A refused channel just closes the local connection; the database
                        // client reports that. (No logging here: the logger is not ours to
                        // use from a second thread.)
                        if (ch && ssh_channel_open_forward(ch, DestHost.c_str(), DestPort, "127.0.0.1", LocalPort) != SSH_OK) {
                            ssh_channel_free(ch);
                            ch = nullptr;
                        }
                    }
                    if (ch) {
                        forwards.push_back({client, ch, false});
                    } else {
                        ::close(client);
                    }
                }
            }

            // i walks fds alongside forwards and grows on every pass, whether or not the forward
            // was erased, so it stays matched to the forwards that existed when fds was built.
            size_t i = 2;
            for (auto it = forwards.begin(); it != forwards.end(); ++i) {
                TForward& f = *it;
                bool dead = false;
                // Local -> remote.
                if (!f.LocalEof && i < fds.size() && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    ssize_t n = ::recv(f.Socket, buffer.data(), buffer.size(), 0);
                    if (n > 0) {
                        // A short write to the channel ends the forward.
                        if (ssh_channel_write(f.Channel, buffer.data(), static_cast<uint32_t>(n)) != n) dead = true;
                    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                        f.LocalEof = true;
                        ssh_channel_send_eof(f.Channel);
                    }
                }
                // Remote -> local: drain what libssh has buffered.
                while (!dead) {
                    int n = ssh_channel_read_nonblocking(f.Channel, buffer.data(), static_cast<uint32_t>(buffer.size()), 0);
                    if (n > 0) {
                        if (!SendAll(f.Socket, buffer.data(), static_cast<size_t>(n))) dead = true;
                    } else {
                        // A read of 0 ends the drain; a read error, or EOF or close from the
                        // remote side, marks the forward dead.
                        if (n < 0 || ssh_channel_is_eof(f.Channel) || ssh_channel_is_closed(f.Channel)) dead = true;
                        break;
                    }
                }
                // A forward is also closed when both directions have ended.
                if (dead || (f.LocalEof && ssh_channel_is_eof(f.Channel))) {
                    CloseForward(f);
                    it = forwards.erase(it);
                } else {
                    ++it;
                }
            }
        }
        // Closes the forwards left when the loop ends, then reports the tunnel as inactive.
        for (auto& f : forwards) CloseForward(f);
        Running = false;
    }
};

TSSHConnection::TSSHConnection() : FImpl(std::make_unique<TImpl>()) {}

// Closing in the destructor stops the worker before FImpl and the session it uses go away.
TSSHConnection::~TSSHConnection() { Close(); }

// True from Open's success until Release, or until the worker sees the session end.
bool TSSHConnection::Active() const { return FImpl->Running; }

std::string TSSHConnection::HostKeyQuestion(const std::string& fingerprint, int keyBits) {
    return "The authenticity of server can not be verified.\nFingerprint for the key received from server: " +
           fingerprint + ".\nKey length: " + std::to_string(keyBits) +
           " bits.\nAre you sure you want to continue connecting?";
}

void TSSHConnection::Close() {
    FImpl->Release();
}

// Releases first, so a failing step of Open leaves nothing open, then throws the message.
[[noreturn]] void TSSHConnection::Fail(const std::string& message) {
    FImpl->Release();
    throw Exception(message);
}

std::string TSSHConnection::Where() const { return SSHHost + ":" + std::to_string(SSHPort); }

// An empty KnownHostsFile selects known_hosts in the application-data folder.
std::string TSSHConnection::KnownHostsPath() const {
    return KnownHostsFile.empty() ? GetAppDataFolder() + "known_hosts" : KnownHostsFile;
}

// The steps run in this order because each uses the session set up by Connect, and the host key is
// checked before any credential is sent.
void TSSHConnection::Open() {
    Close();  // an earlier session ends first
    TImpl& d = *FImpl;
    Connect();
    CheckHostKey();
    Authenticate();
    BindLocalPort();
    OpenFirstChannel();
    // Stop is cleared because Release left it true after an earlier tunnel; Running is set before
    // the thread starts, so Active is true as Open returns.
    d.Stop = false;
    d.Running = true;
    // The lambda holds a reference to TImpl, which lives as long as FImpl and outlives the thread,
    // since Release joins it.
    d.Worker = std::thread([&d] { d.Run(); });
    GlobalLog().Debug("SSH tunnel 127.0.0.1:" + std::to_string(LocalPort) + " -> " + d.DestHost + ":" +
                      std::to_string(d.DestPort) + " via " + Where());
}

void TSSHConnection::Connect() {
    TImpl& d = *FImpl;
    const std::string where = Where();
    d.Session = ssh_new();
    if (!d.Session) Fail("Can not create SSH session");
    const std::string knownHosts = KnownHostsPath();
    // libssh reads the timeout as a long and the port as an int through pointers, so both are
    // copied into locals of those types.
    long timeout = TimeoutSeconds;
    int port = SSHPort;
    bool processConfig = false;  // the user's ~/.ssh/config must not redirect the tunnel
    ssh_options_set(d.Session, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(d.Session, SSH_OPTIONS_HOST, SSHHost.c_str());
    ssh_options_set(d.Session, SSH_OPTIONS_PORT, &port);
    ssh_options_set(d.Session, SSH_OPTIONS_USER, SSHUserName.c_str());
    ssh_options_set(d.Session, SSH_OPTIONS_TIMEOUT, &timeout);
    // The same file is given as both the user store and the global store, so only this file
    // decides which keys are known.
    ssh_options_set(d.Session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str());
    ssh_options_set(d.Session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, knownHosts.c_str());

    // On failure, Fail frees the new session along with everything else.
    if (ssh_connect(d.Session) != SSH_OK) Fail("Can not connect to SSH server " + where + ": " + ssh_get_error(d.Session));
}

// The server's key against the known hosts: a known one passes, a changed one is refused,
// an unknown one is asked about (or refused when nobody can answer) and stored.
void TSSHConnection::CheckHostKey() {
    TImpl& d = *FImpl;
    const std::string where = Where();
    const std::string knownHosts = KnownHostsPath();
    ssh_key serverKey = nullptr;
    if (ssh_get_server_publickey(d.Session, &serverKey) != SSH_OK) Fail("Can not read the host key of " + where);
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    std::string fingerprint;
    // A failed hash leaves fingerprint empty, and the rest of the check still runs.
    if (ssh_get_publickey_hash(serverKey, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == SSH_OK) {
        char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, hashLen);
        if (text) fingerprint = text;
        ssh_string_free_char(text);
        ssh_clean_pubkey_hash(&hash);
    }
    // Size and type are read before the key is freed; only these texts are used afterwards.
    const int bits = KeyBits(serverKey);
    const std::string keyType = ssh_key_type_to_char(ssh_key_type(serverKey)) ? ssh_key_type_to_char(ssh_key_type(serverKey)) : "?";
    ssh_key_free(serverKey);

    const std::string keyText = keyType + " key " + fingerprint + " (" + std::to_string(bits) + " bits)";
    // Each failing case ends in Fail, so the method returns only for a known key or for an unknown
    // key that was accepted.
    switch (ssh_session_is_known_server(d.Session)) {
    case SSH_KNOWN_HOSTS_OK:
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        // Never asked: a changed key may mean someone is in between.
        Fail("The host key of SSH server " + where + " has changed: it sent the " + keyText +
             ", which differs from the one stored in " + knownHosts +
             "; the connection was refused. If the server's key really changed, remove its line from that file.");
        break;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN: {
        // Uses the own question or, in window mode, the front end's; a false answer refuses the
        // key.
        if (const THostKeyQuestion* ask = HostKeyAsker(OnConfirmHostKey)) {
            if (!(*ask)(HostKeyQuestion(fingerprint, bits)))
                Fail("The host key of SSH server " + where + " is not trusted; the connection was refused.");
        } else {
            // Nobody can answer: the message (which the run's log receives) names the key
            // and the line that accepts it.
            char* entry = nullptr;
            std::string line;
            // The entry is trimmed of its line ending so the message can quote it inline.
            if (ssh_session_export_known_hosts_entry(d.Session, &entry) == SSH_OK && entry) {
                line = entry;
                while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            }
            ssh_string_free_char(entry);
            Fail("The host key of SSH server " + where + " is not known: " + keyText +
                 ". Nobody can confirm it in an unattended run, so the connection was refused. To accept it, log on "
                 "once in window mode, or check the fingerprint with the server's administrator and add this line to " +
                 knownHosts + ": " + line);
        }
        // Reached only after a yes. The key is stored so the next connection passes without
        // asking, and a failure to store it is logged without ending the logon.
        if (ssh_session_update_known_hosts(d.Session) != SSH_OK)
            GlobalLog().Error("Can not store the SSH host key in " + knownHosts + ": " + ssh_get_error(d.Session));
        break;
    }
    default:
        // Covers the lookup's error result and any other value.
        Fail("Can not check the host key of SSH server " + where + ": " + ssh_get_error(d.Session));
    }
}

void TSSHConnection::Authenticate() {
    TImpl& d = *FImpl;
    // Starts as denied, so only a success from one of the three paths passes.
    int rc = SSH_AUTH_DENIED;
    // Only the exact text "Password" selects password logon; any other kind uses public keys.
    if (AuthenticationKind == "Password") {
        rc = ssh_userauth_password(d.Session, nullptr, SSHPassword.c_str());
    } else if (!PrivateKeyFile.empty()) {
        ssh_key key = nullptr;
        // An empty SSHPassword is passed as no passphrase at all.
        if (ssh_pki_import_privkey_file(PrivateKeyFile.c_str(), SSHPassword.empty() ? nullptr : SSHPassword.c_str(),
                                        nullptr, nullptr, &key) != SSH_OK)
            Fail("Can not read the SSH private key " + PrivateKeyFile);
        rc = ssh_userauth_publickey(d.Session, nullptr, key);
        ssh_key_free(key);
    } else {
        // Without a key file, libssh tries its automatic public keys, with the same passphrase
        // rule.
        rc = ssh_userauth_publickey_auto(d.Session, nullptr, SSHPassword.empty() ? nullptr : SSHPassword.c_str());
    }
    if (rc != SSH_AUTH_SUCCESS)
        Fail("SSH authentication of user " + SSHUserName + " at " + Where() + " failed: " + ssh_get_error(d.Session));
}

// Local port: the first free one from LocalPort on, found by binding it.
void TSSHConnection::BindLocalPort() {
    TImpl& d = *FImpl;
    // SOCK_CLOEXEC keeps the listen socket out of programs the process starts.
    d.ListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (d.ListenSocket < 0) Fail("Can not use SSH tunneling: " + std::string(std::strerror(errno)));
    // Closed connections of an earlier tunnel on the port must not keep it from being used
    // again; a port someone listens on is still refused.
    int reuse = 1;
    setsockopt(d.ListenSocket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    bool bound = false;
    // Tries up to kPortTries ports with the same socket. Example: with LocalPort 4217 and ports
    // 4217 and 4218 taken, it binds 4219, and LocalPort keeps 4219 for the next Open.
    for (int i = 0; i < kPortTries && !bound; ++i) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        // Loopback only: the tunnel carries a database logon and must not be reachable
        // from other machines.
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(LocalPort));
        // listen is part of the test, so a port that binds but cannot listen also counts as taken.
        if (::bind(d.ListenSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(d.ListenSocket, 8) == 0) {
            bound = true;
        } else {
            ++LocalPort;
        }
    }
    if (!bound) {
        // After all tries LocalPort has been raised kPortTries times; subtracting restores the
        // first port tried.
        LocalPort -= kPortTries;  // keep the starting point for the next attempt
        Fail("Can not use SSH tunneling: bing listen port error.");
    }
    // Non-blocking, so an accept after a poll wake-up whose client has already gone returns at
    // once instead of stalling the worker.
    fcntl(d.ListenSocket, F_SETFL, fcntl(d.ListenSocket, F_GETFL) | O_NONBLOCK);
}

// The channel, opened now so that an unreachable destination fails here.
void TSSHConnection::OpenFirstChannel() {
    TImpl& d = *FImpl;
    // The destination is copied into TImpl so the worker does not read the public fields, which
    // the caller may change while it runs.
    d.DestHost = DestHost.empty() ? SSHHost : DestHost;
    d.DestPort = DestPort;
    d.LocalPort = LocalPort;
    d.FirstChannel = ssh_channel_new(d.Session);
    if (!d.FirstChannel ||
        ssh_channel_open_forward(d.FirstChannel, d.DestHost.c_str(), d.DestPort, "127.0.0.1", LocalPort) != SSH_OK) {
        // The error is read from the session now, before Fail's Release frees it.
        std::string error = ssh_get_error(d.Session);
        if (d.FirstChannel) ssh_channel_free(d.FirstChannel);
        d.FirstChannel = nullptr;
        Fail("Can not forward port " + std::to_string(LocalPort) + " to " + d.DestHost + ":" + std::to_string(d.DestPort) +
             " through " + Where() + ": " + error);
    }
}
