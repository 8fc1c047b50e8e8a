#pragma once
// The cipher of stored passwords (registry entries and session files): DES in ECB mode
// under a key derived by MD5 from a pass phrase, written as upper-case hexadecimal.
// Files written by other installations keep working as long as the pass phrase matches.
#include <string>

// config.ini section and key of the pass phrase, and its default.
inline constexpr const char* kPassPhraseSection = "Security";
inline constexpr const char* kPassPhraseKey = "PasswordPassPhrase";
inline constexpr const char* kDefaultPassPhrase = "80617";

// The pass phrase in use: config.ini [Security] PasswordPassPhrase, else the default.
std::string GetPassPhrase();

// Passwords are UTF-8 in memory; each character becomes one byte of the plain text, so only
// characters up to U+00FF can be stored. Raises "Error: the last char is NULL char." for a
// password ending in character 0, and a clear message for a character above U+00FF.
std::string EncryptPassword(const std::string& password, const std::string& passPhrase);
std::string EncryptPassword(const std::string& password);
// Raises "Error: not a Hex String" for a character that is not a hexadecimal digit.
std::string DecryptPassword(const std::string& hex, const std::string& passPhrase);
std::string DecryptPassword(const std::string& hex);
