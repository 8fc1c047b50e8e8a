#pragma once
// The per-user registry: keys with sub-keys and typed values (text and 32-bit integer)
// kept in one file of the application-data folder. Every change is a locked
// read-modify-write with an atomic rewrite, so concurrent processes lose nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TRegistry {
public:
    TRegistry();
    // A store in another file (tests); the default is GetAppDataFolder() + "registry.ini".
    explicit TRegistry(std::string storeFile);

    static std::string DefaultStoreFile();

    // Keys are paths like "Software\\Quorvane\\OracleList"; names compare without case.
    bool OpenKey(const std::string& key, bool canCreate);
    void CloseKey();
    const std::string& CurrentPath() const { return FCurrentKey; }
    bool KeyExists(const std::string& key) const;
    bool DeleteKey(const std::string& key);            // with its sub-keys
    std::vector<std::string> GetKeyNames() const;      // sub-keys of the open key
    std::vector<std::string> GetValueNames() const;

    bool ValueExists(const std::string& name) const;
    // Raises Exception("Invalid data type for '<name>'") / ("Value '<name>' not found")
    // as the registry does for a missing or mistyped value.
    std::string ReadString(const std::string& name) const;   // "" when missing
    std::int32_t ReadInteger(const std::string& name) const;  // raises when missing
    bool ReadBool(const std::string& name) const;             // integer != 0; raises when missing
    // Tolerant reads for stored settings: a missing value gives def, and so does a value of
    // the other type (a hand-edited file), with a warning through the warning handler.
    std::string ReadStringOr(const std::string& name, const std::string& def) const;
    std::int32_t ReadIntegerOr(const std::string& name, std::int32_t def) const;
    bool ReadBoolOr(const std::string& name, bool def) const;
    void WriteString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, std::int32_t value);
    void WriteBool(const std::string& name, bool value);
    bool DeleteValue(const std::string& name);

private:
    std::string FStoreFile;
    std::string FCurrentKey;
};

// Where warnings about damaged values of the store go (the application sends them to its
// log); a damaged line is left out and reading goes on.
using TRegistryWarningHandler = std::function<void(const std::string&)>;
void SetRegistryWarningHandler(TRegistryWarningHandler handler);

// Under "Software\Quorvane\Sheetmere" style keys: read (creating empty when missing) and write.
std::string ReadRegString(const std::string& key, const std::string& valueName);
void WriteRegString(const std::string& key, const std::string& valueName, const std::string& value);

// A most-recently-used list kept under a registry key: at most MaxCount entries,
// newest first; adding an existing entry moves it to the front.
class TMruList {
public:
    explicit TMruList(std::string key, int maxCount = 10, std::string storeFile = "");
    std::vector<std::string> Items() const;
    void Add(const std::string& item);
    void Remove(const std::string& item);
    void Clear();
private:
    void Save(const std::vector<std::string>& items);
    std::string FKey;
    int FMaxCount;
    std::string FStoreFile;
};
