#pragma once
// The SSH tunnel settings of a logon option.
#include <string>

class TSSHConnectionOption {
public:
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    bool SSHSavePassword = false;
    std::string SSHPassword;  // plain in memory; the key file's passphrase for public-key logons
    bool SSHPasswordEncrypted = false;
    // "Password", or "PublicKey" for a logon with SSHPrivateKeyFile (empty: the SSH agent
    // and the user's default keys). Unattended runs on servers that take no passwords need it.
    std::string SSHAuthentication = "Password";
    std::string SSHPrivateKeyFile;
    // Known host keys; empty means the store in the settings folder.
    std::string SSHKnownHostsFile;
};
