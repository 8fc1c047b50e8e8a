#include "platform/System.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>

// Small queries of the operating system: a monotonic millisecond clock, the distribution name with
// kernel details, the language and decimal separator of the user's locale, and the path of the
// running executable.
std::uint64_t GetTickCount64() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 250000000 ns give 5250.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

std::string GetOSDescription() {
    std::ifstream f("/etc/os-release");
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string v = line.substr(12);
            // The first and last characters are dropped when the value begins with a quote.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) v = v.substr(1, v.size() - 2);
            struct utsname u;
            if (uname(&u) == 0) v += std::string(" (") + u.sysname + " " + u.release + " " + u.machine + ")";
            return v;
        }
    }
    struct utsname u;
    if (uname(&u) == 0) return std::string(u.sysname) + " " + u.release + " " + u.machine;
    return "Linux";
}

std::string GetSystemLanguage() {
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. "de_DE.UTF-8" gives "de_DE", and
    // "sr_RS@latin" gives "sr_RS".
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            std::string s = v;
            auto dot = s.find_first_of(".@");
            if (dot != std::string::npos) s = s.substr(0, dot);
            return s;
        }
    }
    return "C";
}

std::string GetDecimalSeparator() {
    // Ask the user's numeric locale without disturbing the process's C locale.
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (!loc) return ".";
    // uselocale changes only this thread's locale, and the old one is put back before the locale
    // is freed.
    locale_t old = uselocale(loc);
    std::string sep = localeconv()->decimal_point;
    uselocale(old);
    freelocale(loc);
    return sep.empty() ? "." : sep;
}

std::string GetExecutablePath() {
    char buf[4096];
    // readlink does not add a terminating zero, so one byte is kept free for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "sheetmere";
    buf[n] = 0;
    return buf;
}
