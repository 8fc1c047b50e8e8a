#pragma once
// The SSH tunnel settings of a logon option.
#include <string>

class TSSHConnectionOption {
public:
    std::string SSHHost;
    int SSHPort = 22;
    std::string SSHUserName;
    bool SSHSavePassword = false;
    std::string SSHPassword;  // plain in memory
    bool SSHPasswordEncrypted = false;
};
