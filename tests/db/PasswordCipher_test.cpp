/*
 * Checks the cipher that the logon options use for stored passwords: fixed vectors, round trips of
 * every single-byte character, the error messages, and the pass phrase read from the user's config
 * file. A password is UTF-8 text whose characters must each fit in one byte. It is enciphered in
 * 8-byte blocks and comes back as upper-case hex, sixteen digits for each block.
 */
#include <gtest/gtest.h>

#include <functional>

#include "base/Exception.h"
#include "db/DBLogonTestSupport.h"
#include "db/PasswordCipher.h"
#include "platform/Folders.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

namespace {

// Takes each byte as a Latin-1 character and writes it in UTF-8: a byte below 0x80 stays as it is,
// any other becomes two bytes, so 0xE9 gives 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string s;
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            s += static_cast<char>(b);
        } else {
            s += static_cast<char>(0xC0 | (b >> 6));
            s += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return s;
}

using testsupport::ErrorOf;

}  // namespace

// Vectors computed independently: key = first 8 hex digits of MD5("8\0" "0\0" "6"), then
// `openssl enc -des-ecb -nopad` of the zero-padded Latin-1 bytes.
TEST(PasswordCipher, KnownVectors) {
    struct Case {
        std::string plain, hex;
    } cases[] = {
        {"secret", "337F481C942B488A"},
        {"Tiger123", "E5FCB79FB8573BFD"},
        {"password1", "2F0AB6C67DDF86C0FB86FA5A9AE2A90E"},
        {"\xC3\xA9t\xC3\xA9", "6621B9676F49F7C9"},  // "été": one byte per character
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncryptPassword(c.plain, kDefaultPassPhrase), c.hex) << c.plain;
        EXPECT_EQ(DecryptPassword(c.hex, kDefaultPassPhrase), c.plain) << c.hex;
    }
    // Either case of hex digits; a tail shorter than a block is ignored.
    EXPECT_EQ(DecryptPassword("336e7c5e4875d1b3", kDefaultPassPhrase), "secret");
    EXPECT_EQ(DecryptPassword("33CC6204A2407D0D5479", kDefaultPassPhrase), "secret");
}

TEST(PasswordCipher, RoundTripOfEveryEightBitText) {
    std::string all;
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    // The lengths sit around the block size: 7, 8 and 9 characters take one, one and two blocks,
    // that is 16, 16 and 32 hex digits.
    for (size_t len : {1, 7, 8, 9, 16, 17, 255}) {
        // The text is the last len of the bytes 1 to 255, so the 255 case holds every nonzero
        // byte; byte 0 is left out because a trailing one is refused.
        std::string plain = Latin1ToUtf8(all.substr(all.size() - len));
        std::string hex = EncryptPassword(plain, kDefaultPassPhrase);
        EXPECT_EQ(hex.size(), ((len + 7) / 8) * 16);
        EXPECT_EQ(DecryptPassword(hex, kDefaultPassPhrase), plain) << len;
    }
    // Character 0 inside a password survives; only a trailing one is refused.
    std::string inner("a\0b", 3);
    EXPECT_EQ(DecryptPassword(EncryptPassword(inner, "80617"), "80617"), inner);
}

TEST(PasswordCipher, Errors) {
    struct Case {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[] { EncryptPassword(std::string("abc\0", 4), "80617"); }, "Error: the last char is NULL char."},
        {[] { DecryptPassword("3345841J00F0520B", "80617"); }, "Error: not a Hex String"},
        {[] { DecryptPassword("secret", "80617"); }, "Error: not a Hex String"},
        {[] { DecryptPassword("33 93", "80617"); }, "Error: not a Hex String"},
        // Only the low byte of a character could be stored: refused instead of changed.
        {[] { EncryptPassword("\xE2\x82\xAC", "80617"); }, "Error: the password holds a character that can not be stored."},
    };
    // ErrorOf runs the call and gives the message of what it threw.
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.call), c.message);
}

TEST(PasswordCipher, PassPhraseFromConfig) {
    TempDir dir;
    // XDG_CONFIG_HOME points at an empty folder, so there is no config file, the default pass
    // phrase is used and the result matches the vector in KnownVectors.
    TScopedEnv env("XDG_CONFIG_HOME", dir.Path());
    EXPECT_EQ(GetPassPhrase(), "80617");
    EXPECT_EQ(EncryptPassword("secret"), "337F481C942B488A");
    // PasswordPassPhrase in the Security section of config.ini replaces the default, and the pass
    // phrase is read again at the next call, so the one-argument calls now use it.
    testsupport::WriteFile(GetAppDataFolder() + "config.ini", "[Security]\r\nPasswordPassPhrase=site-key\r\n");
    EXPECT_EQ(GetPassPhrase(), "site-key");
    std::string hex = EncryptPassword("secret");
    EXPECT_NE(hex, "337F481C942B488A");
    EXPECT_EQ(hex, EncryptPassword("secret", "site-key"));
    EXPECT_EQ(DecryptPassword(hex), "secret");
}
