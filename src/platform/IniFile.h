#pragma once
// INI files with the semantics of the Windows profile functions: sections and keys
// compare without case, values are trimmed and lose one pair of enclosing quotes,
// missing files and keys give the default. Writes keep every other line byte for byte,
// end lines in CR LF and replace the file atomically.
#include <memory>
#include <string>
#include <vector>

class TIniFile {
public:
    explicit TIniFile(std::string fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }
    bool Exists() const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def = "") const;
    // The trimmed value as the file holds it, enclosing quotes kept (quoted lists).
    std::string ReadRawString(const std::string& section, const std::string& key, const std::string& def = "") const;
    // "0x" hex, optional sign; a text that is not a number gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def = 0) const;
    // Read as an integer: 0 false, any other integer true.
    bool ReadBool(const std::string& section, const std::string& key, bool def = false) const;
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names

    // A line break in the section, the key or the value would start a line of its own (a
    // forged key): refused with an Exception naming the key, the file unchanged.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);  // "1"/"0"
    void DeleteKey(const std::string& section, const std::string& key);
    void EraseSection(const std::string& section);

    // Batch several writes into one rewrite of the file: writes between BeginUpdate and
    // EndUpdate are kept in memory; EndUpdate (or UpdateFile) writes once.
    void BeginUpdate();
    void EndUpdate();
    void UpdateFile();
    // Owner-only permissions for the rewritten file (files holding enciphered passwords).
    void SetPrivate(bool value) { FPrivate = value; }

    // Parses an integer as the profile functions do; false when it is not one.
    static bool ParseProfileInt(const std::string& text, long long& value);

private:
    struct TData;
    void Load() const;
    void Changed();
    std::string FFileName;
    mutable std::unique_ptr<TData> FData;
    int FUpdateDepth = 0;
    bool FDirty = false;
    bool FPrivate = false;
};
