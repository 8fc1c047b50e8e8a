#pragma once
// Small text helpers shared by every layer.
#include <string>

// Cuts spaces and control characters (everything up to ' ') from both ends.
std::string Trim(const std::string& text);
// Cuts white space (space, tab, line ends, vertical tab, form feed) from both ends.
std::string TrimSpace(const std::string& text);
// ASCII case mapping; other bytes (UTF-8 sequences) stay as they are.
std::string LowerCase(std::string text);
std::string UpperCase(std::string text);
