// The connect-text helpers of the Oracle provider: server texts into what OCI is given
// (Easy Connect, SID and alias descriptors, tunnel ends), logon hints, the machine's
// time zone and the call timeout setting.
#include "db/oracle/OracleUniProvider.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "app/Settings.h"
#include "base/Exception.h"
#include "base/StrUtil.h"

namespace {

// host:port:name split at the first two colons; false when there are fewer.
bool SplitServer(const std::string& server, std::string& host, std::string& port, std::string& name) {
    // Everything after the second colon becomes the name, further colons included: "db1:1521:ORCL"
    // gives host "db1", port "1521", name "ORCL", and "db1::ORCL" leaves the port empty. The
    // outputs are written only when true is returned.
    size_t a = server.find(':');
    if (a == std::string::npos) return false;
    size_t b = server.find(':', a + 1);
    if (b == std::string::npos) return false;
    host = TrimSpace(server.substr(0, a));
    port = TrimSpace(server.substr(a + 1, b - a - 1));
    name = TrimSpace(server.substr(b + 1));
    return true;
}

// Characters that would change the structure of an Easy Connect string or descriptor.
bool SafeConnectPart(const std::string& s) {
    return s.find_first_of("()=/ \t\r\n'\"") == std::string::npos;
}
}  // namespace

// Turns host:port:name into an Easy Connect string: "db1:1521:ORCL" becomes "//db1:1521/ORCL" and
// "db1::ORCL" becomes "//db1/ORCL". Text without two colons comes back trimmed, taken as an alias
// or ready connect text.
std::string OracleConnectString(const std::string& server) {
    std::string host, port, name;
    if (!SplitServer(server, host, port, name)) return TrimSpace(server);
    // "::ALIAS": composed from a command line that named only a database.
    if (host.empty() && port.empty()) return name;
    // Host and name must be present and free of structure characters, and a given port all digits;
    // anything else throws, quoting the raw server text.
    if (host.empty() || name.empty() || !SafeConnectPart(host) || !SafeConnectPart(name) ||
        (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos))
        throw Exception("Invalid server \"" + server + "\": expected host:port:service");
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return "//" + host + (port.empty() ? "" : ":" + port) + "/" + name;
}

// Builds a descriptor that connects by SID, port 1521 when none is given: "db1::ORCL" yields
// (DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db1)(PORT=1521))(CONNECT_DATA=(SID=ORCL))). Bad input
// gives an empty string here, not an exception.
std::string OracleSidDescriptor(const std::string& server) {
    std::string host, port, name;
    if (!SplitServer(server, host, port, name) || host.empty() || name.empty()) return "";
    if (port.empty()) port = "1521";
    if (!SafeConnectPart(host) || !SafeConnectPart(name) || port.find_first_not_of("0123456789") != std::string::npos)
        return "";
    return "(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=" + host + ")(PORT=" + port + "))(CONNECT_DATA=(SID=" + name + ")))";
}

// Fills the tunnel's destination, port 1521 when empty. The digit and five-character checks keep
// atoi in range; "0" or "70000" still fail the final range test. Host may be written even when
// false is returned.
bool OracleServerAddress(const std::string& server, std::string& host, int& port) {
    std::string p, name;
    if (!SplitServer(server, host, p, name) || host.empty() || name.empty()) return false;
    if (p.empty()) p = "1521";
    if (p.find_first_not_of("0123456789") != std::string::npos || p.size() > 5) return false;
    port = std::atoi(p.c_str());
    return port > 0 && port < 65536;
}

std::string OracleServerVia(const std::string& server, int localPort) {
    std::string host, p, name;
    if (!SplitServer(server, host, p, name)) return server;
    return "127.0.0.1:" + std::to_string(localPort) + ":" + name;
}

// Maps the error number of a failed logon to advice; 12514 and 12505 share one text, and any other
// number gives an empty string.
std::string OracleLogonHint(int code) {
    switch (code) {
    case 12154:
        return "The TNS alias is not known: check the name and the tnsnames.ora file of the TNS folder, or connect with "
               "TCP/IP (server, port and service name).";
    case 12514:
    case 12505:
        return "The listener does not know this database: check the service name (or SID).";
    case 12541:
        return "No listener answers at this server and port: check the address, the port and that the database "
               "listener is running.";
    case 1017:
        return "Check the user name and the password; passwords are case-sensitive.";
    case 28000:
        return "The account is locked: ask the database administrator to unlock it.";
    case 28001:
        return "The password has expired: change it (for example with SQL*Plus) and log on again.";
    default:
        return "";
    }
}

// Finds an alias's descriptor in folder/tnsnames.ora, adding the slash only when the folder lacks
// one; empty arguments or an unopenable file give an empty string.
std::string OracleAliasDescriptor(const std::string& folder, const std::string& alias) {
    if (folder.empty() || alias.empty()) return "";
    std::ifstream in(folder + (folder.back() == '/' ? "" : "/") + "tnsnames.ora");
    if (!in) return "";
    std::string text, line;
    while (std::getline(in, line)) {
        std::string t = TrimSpace(line);
        if (!t.empty() && t[0] == '#') continue;
        size_t hash = line.find('#');  // a comment after an entry
        text += (hash == std::string::npos ? line : line.substr(0, hash)) + "\n";
    }
    // Matching is case-insensitive and also accepts ".WORLD" appended: alias "orcl" finds an entry
    // named "ORCL.WORLD".
    const std::string wanted = UpperCase(TrimSpace(alias));
    size_t i = 0;
    while (i < text.size()) {
        // Names up to "=" at depth 0 ("A, B.EXAMPLE.COM ="), then one parenthesised value.
        size_t eq = text.find('=', i);
        if (eq == std::string::npos) return "";
        std::string names = text.substr(i, eq - i);
        size_t open = text.find('(', eq);
        if (open == std::string::npos) return "";
        int depth = 0;
        size_t end = open;
        for (; end < text.size(); ++end) {
            if (text[end] == '(') ++depth;
            else if (text[end] == ')' && --depth == 0) break;
        }
        // An unbalanced value ends the whole search with an empty string, since later entries
        // cannot be located.
        if (end >= text.size()) return "";
        std::stringstream list(names);
        std::string name;
        while (std::getline(list, name, ',')) {
            std::string n = UpperCase(TrimSpace(name));
            if (n == wanted || n == wanted + ".WORLD") {
                std::string value = text.substr(open, end - open + 1);
                std::string compact;  // one line, as the client takes a descriptor
                for (char ch : value)
                    if (ch != '\n' && ch != '\r') compact += ch;
                return compact;
            }
        }
        i = end + 1;
    }
    return "";
}

// With region set, returns a region name from $TZ or else from the /etc/localtime link; when none
// passes the check, and always without region, the current offset as "+hh:mm".
std::string OracleMachineTimeZone(bool region) {
    auto safe = [](const std::string& z) {
        return !z.empty() && z.size() < 64 && z.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-") == std::string::npos;
    };
    if (region) {
        std::string zone;
        const char* tz = std::getenv("TZ");
        if (tz && *tz) {
            zone = tz;
            // A leading ":" and everything up to "zoneinfo/" are removed:
            // ":/usr/share/zoneinfo/Europe/Paris" becomes "Europe/Paris".
            if (zone[0] == ':') zone.erase(0, 1);
            size_t info = zone.find("zoneinfo/");
            if (info != std::string::npos) zone.erase(0, info + 9);
            // A POSIX rule ("CET-1CEST") names no region: the offset stands for it.
            if (zone.find('/') == std::string::npos && zone != "UTC" && zone != "GMT") zone.clear();
        } else {
            char target[512];
            // readlink adds no terminator, so the string is built from the returned length; if
            // /etc/localtime is no link it returns -1 and the zone stays empty.
            ssize_t n = readlink("/etc/localtime", target, sizeof target - 1);
            if (n > 0) {
                std::string link(target, static_cast<size_t>(n));
                size_t info = link.find("zoneinfo/");
                if (info != std::string::npos) zone = link.substr(info + 9);
            }
        }
        if (safe(zone)) return zone;
    }
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is seconds east of UTC at this moment, so daylight saving counts: -19800 seconds
    // is -330 minutes, printed as "-05:30".
    long offset = local.tm_gmtoff / 60;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
    return buf;
}

// Reads Oracle/CallTimeout, default 900. Empty text, trailing non-digits ("30s") or a negative
// value give 900; zero passes through; values above 4294967 are capped so 4294967000 milliseconds
// still fits a 32-bit ub4.
int OracleCallTimeoutSeconds() {
    std::string text = TrimSpace(ReadConfigString("Oracle", "CallTimeout", "900"));
    char* end = nullptr;
    long seconds = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || !end || *end || seconds < 0) return 900;
    return static_cast<int>(std::min<long>(seconds, 4294967));  // milliseconds fit in a ub4
}
