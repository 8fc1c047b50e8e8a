/*
 * Enciphers and deciphers stored passwords. The pass phrase becomes UTF-16LE bytes whose first
 * half is hashed with MD5; the first eight characters of the upper-case hex digest form the DES
 * key. Each password character becomes one byte, padded with zero bytes to whole blocks,
 * enciphered block by block and written as hex. Deciphering reverses these steps and drops the
 * trailing zero bytes, which is why a password may not end in character 0. The overloads without a
 * pass phrase read it from config.ini on each call.
 */
#include "db/PasswordCipher.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>
#include <vector>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "app/Settings.h"

namespace {

const char* kHex = "0123456789ABCDEF";

// UTF-8 -> code points; a byte that does not start a valid sequence stands for itself,
// so texts that are not UTF-8 still round-trip byte for byte.
std::vector<std::uint32_t> CodePoints(const std::string& s) {
    std::vector<std::uint32_t> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte sets the sequence length: under 0x80 one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four; anything else is 0 and fails below.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // The lead byte keeps only its payload bits, and each continuation byte shifts in six
        // more.
        std::uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len > 0 && i + len <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Example: C3 A9 gives 0x03 << 6 | 0x29 = U+00E9, while a lone Latin-1 byte E9 looks like
        // a three-byte lead, fails and stands for itself as 0xE9.
        if (ok && len == 2 && cp < 0x80) ok = false;
        if (!ok) {
            // A failed sequence consumes one byte only, so its next byte is decoded again from the
            // start.
            out.push_back(c);
            ++i;
        } else {
            out.push_back(cp);
            i += len;
        }
    }
    return out;
}

// UTF-16 code units of the pass phrase, little-endian; only the first N bytes (N = its
// length in characters) are hashed: that is how the stored key was always derived.
std::string KeyText(const std::string& passPhrase) {
    std::string utf16;
    for (std::uint32_t cp : CodePoints(passPhrase)) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Characters above U+FFFF become surrogate pairs: U+1F600 gives 0xD83D then 0xDE00,
            // each written low byte first.
            std::uint32_t hi = 0xD800 + (cp >> 10), lo = 0xDC00 + (cp & 0x3FF);
            utf16 += static_cast<char>(hi & 0xFF);
            utf16 += static_cast<char>(hi >> 8);
            utf16 += static_cast<char>(lo & 0xFF);
            utf16 += static_cast<char>(lo >> 8);
        } else {
            utf16 += static_cast<char>(cp & 0xFF);
            utf16 += static_cast<char>(cp >> 8);
        }
    }
    // The byte count is halved, so "ab" (4 bytes of UTF-16) hashes only "a\0".
    size_t n = utf16.size() / 2;
    md5_ctx ctx;
    md5_init(&ctx);
    md5_update(&ctx, n, reinterpret_cast<const std::uint8_t*>(utf16.data()));
    std::uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx, MD5_DIGEST_SIZE, digest);
    std::string text;
    for (std::uint8_t b : digest) {
        text += kHex[b >> 4];
        text += kHex[b & 15];
    }
    return text;
}

void SetKey(des_ctx& ctx, const std::string& passPhrase) {
    std::string keyText = KeyText(passPhrase);
    std::uint8_t key[DES_KEY_SIZE] = {0};
    // Only the first eight hex characters of the 32-character digest become the key bytes, as
    // their character codes.
    for (size_t i = 0; i < DES_KEY_SIZE && i < keyText.size(); ++i) key[i] = static_cast<std::uint8_t>(keyText[i]);
    // The result only reports weak keys; parity bits are ignored, as DES does.
    des_set_key(&ctx, key);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string GetPassPhrase() { return ReadConfigString(kPassPhraseSection, kPassPhraseKey, kDefaultPassPhrase); }

std::string EncryptPassword(const std::string& password, const std::string& passPhrase) {
    std::vector<std::uint32_t> chars = CodePoints(password);
    if (!chars.empty() && chars.back() == 0) throw Exception("Error: the last char is NULL char.");
    std::vector<std::uint8_t> plain;
    for (std::uint32_t cp : chars) {
        // Only the low byte of a character is stored; refuse what would come back different.
        if (cp > 0xFF) throw Exception("Error: the password holds a character that can not be stored.");
        plain.push_back(static_cast<std::uint8_t>(cp));
    }
    while (plain.size() % DES_BLOCK_SIZE != 0) plain.push_back(0);
    des_ctx ctx;
    SetKey(ctx, passPhrase);
    std::vector<std::uint8_t> cipher(plain.size());
    // ECB: each 8-byte block is enciphered on its own with the same key.
    if (!plain.empty()) des_encrypt(&ctx, plain.size(), cipher.data(), plain.data());
    std::string hex;
    for (std::uint8_t b : cipher) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

std::string EncryptPassword(const std::string& password) { return EncryptPassword(password, GetPassPhrase()); }

std::string DecryptPassword(const std::string& hex, const std::string& passPhrase) {
    std::vector<std::uint8_t> bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        // An odd final digit is still checked for being hex, then dropped because it has no
        // partner.
        int lo = i + 1 < hex.size() ? HexValue(hex[i + 1]) : 0;
        if (hi < 0 || lo < 0) throw Exception("Error: not a Hex String");
        if (i + 1 < hex.size()) bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    // Only whole 8-byte blocks are deciphered, so 18 bytes are cut to 16.
    bytes.resize(bytes.size() - bytes.size() % DES_BLOCK_SIZE);  // a short tail is ignored
    des_ctx ctx;
    SetKey(ctx, passPhrase);
    std::vector<std::uint8_t> plain(bytes.size());
    if (!bytes.empty()) des_decrypt(&ctx, bytes.size(), plain.data(), bytes.data());
    while (!plain.empty() && plain.back() == 0) plain.pop_back();
    std::string text;
    // Each deciphered byte is one character, so bytes 0x80 to 0xFF come back as two-byte UTF-8,
    // matching how EncryptPassword read them.
    for (std::uint8_t b : plain) AppendUtf8(text, b);
    return text;
}

std::string DecryptPassword(const std::string& hex) { return DecryptPassword(hex, GetPassPhrase()); }
