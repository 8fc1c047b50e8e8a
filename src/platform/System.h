#pragma once
#include <cstdint>
#include <string>

// Monotonic millisecond tick counter.
std::uint64_t GetTickCount64();
// The operating system's description (PRETTY_NAME of os-release, else uname).
std::string GetOSDescription();
// Name of the language of the locale (LC_MESSAGES / LANG), e.g. "en_US".
std::string GetSystemLanguage();
// Decimal separator of the user's number format (LC_NUMERIC).
std::string GetDecimalSeparator();
// Path of the running executable.
std::string GetExecutablePath();
