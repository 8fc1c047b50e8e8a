/*
 * Keeps a registry-like tree of keys with text and 32-bit integer values in one text file. Each
 * key is a "[path]" line followed by "name=d:number" or "name=s:text" lines, percent-escaped where
 * needed. Every TRegistry call goes through WithStore: it takes a lock on a side file, parses the
 * whole file into a TStore, runs the operation and rewrites the file only when the operation
 * reports a change. A TRegistry object itself holds just the file name and the path of the open
 * key. Paths and value names are matched lower-cased. TMruList keeps its list as numbered values
 * under one key, and warnings about damaged lines go to one handler shared by the whole process.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

#include "base/Exception.h"
#include "platform/Folders.h"
#include "platform/LegacyText.h"
#include "base/StrUtil.h"
#include "base/Utf8Text.h"

namespace {

// Key paths use "\" like the registry; empty parts and outer separators are dropped.
std::string NormKey(const std::string& key) {
    // For example, "\A\\B\" becomes "A\B".
    std::string r, part;
    auto flush = [&] {
        if (!part.empty()) {
            if (!r.empty()) r += '\\';
            r += part;
        }
        part.clear();
    };
    for (char c : key) {
        if (c == '\\') flush();
        else part += c;
    }
    flush();
    return r;
}

// Bytes that are not UTF-8 (a file name in another encoding) are escaped as well: the store
// stays UTF-8, which is how a store the Windows program wrote is told apart from ours.
std::string Escape(const std::string& s, bool name) {
    // Escapes '%', CR and LF, and in names also '=', '[' and ']', which would otherwise split the
    // line or look like a key header. For example, '%' becomes "%25" and '=' in a name becomes
    // "%3D".
    std::string r;
    size_t utf8Left = 0;  // bytes left of a valid multi-byte sequence
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // When Utf8SequenceLength returns 0, the high byte counts as stray and is escaped. A
        // non-zero result lets that many bytes through unchanged.
        if (utf8Left == 0 && c >= 0x80) utf8Left = Utf8SequenceLength(s, i);
        bool stray = c >= 0x80 && utf8Left == 0;
        if (utf8Left > 0) --utf8Left;
        if (stray || c == '%' || c == '\r' || c == '\n' || (name && (c == '=' || c == '[' || c == ']'))) {
            static const char* hex = "0123456789ABCDEF";
            r += '%';
            r += hex[c >> 4];
            r += hex[c & 15];
        } else {
            r += static_cast<char>(c);
        }
    }
    return r;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// False when a "%" is not followed by two hex digits (a damaged or hand-edited line).
bool Unescape(const std::string& s, std::string& r) {
    // For example, "a%3Db" gives "a=b". When the result is false, r may hold a partly decoded
    // string.
    r.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            r += s[i];
            continue;
        }
        // The bounds checks make a "%" at the end, or followed by only one character, fail instead
        // of reading past the end.
        int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
        int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
        if (hi < 0 || lo < 0) return false;
        r += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// A whole decimal 32-bit integer, as Serialize writes it.
bool ParseInt32(const std::string& text, std::int32_t& value) {
    if (text.empty()) return false;
    // errno is cleared so that an ERANGE from this strtoll call can be told apart. "12x" fails the
    // end check, "2147483648" fails the range check and "-2147483648" passes.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
}

TRegistryWarningHandler& WarningHandler() {
    // The handler is empty until SetRegistryWarningHandler sets it, and while it is empty Warn
    // does nothing.
    static TRegistryWarningHandler handler;
    return handler;
}

void Warn(const std::string& text) {
    if (WarningHandler()) WarningHandler()(text);
}

struct TValue {
    std::string name;
    // isInt decides whether number or text holds the value; the other field is ignored.
    bool isInt = false;
    std::string text;
    std::int32_t number = 0;
};

struct TKey {
    std::string path;
    std::vector<TValue> values;
    // This is a linear search by lower-cased name and returns the first match.
    TValue* Find(const std::string& name) {
        for (auto& v : values)
            if (LowerCase(v.name) == LowerCase(name)) return &v;
        return nullptr;
    }
};

// The whole store, parsed; keys by lower-cased path.
struct TStore {
    // The map is ordered, so Serialize writes keys sorted by lower-cased path, and Exists can use
    // lower_bound.
    std::map<std::string, TKey> keys;

    // A line that does not read (a damaged or hand-edited value) is left out with a warning,
    // so the default applies; the file itself changes only when a value is saved.
    void Parse(const std::string& content, const std::string& file) {
        // While cur is null, value lines are dropped: this applies before the first header and
        // after a damaged header.
        TKey* cur = nullptr;
        size_t pos = 0;
        while (pos < content.size()) {
            size_t nl = content.find('\n', pos);
            std::string line = content.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
            pos = nl == std::string::npos ? content.size() : nl + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (line[0] == '[' && line.back() == ']') {
                std::string raw;
                if (!Unescape(line.substr(1, line.size() - 2), raw)) {
                    Warn("Ignored damaged registry key in \"" + file + "\": " + line);
                    cur = nullptr;
                    continue;
                }
                std::string path = NormKey(raw);
                // Headers that differ only in case go into the same TKey, and the spelling read
                // last becomes its path.
                cur = &keys[LowerCase(path)];
                cur->path = path;
                continue;
            }
            auto eq = line.find('=');
            // Lines with no '=' or outside any key are skipped without a warning.
            if (!cur || eq == std::string::npos || eq + 2 >= line.size() + 1) continue;
            TValue v;
            std::string rest = line.substr(eq + 1);
            bool ok = Unescape(line.substr(0, eq), v.name);
            // "d:" marks an integer. Any other value is read as text from its third character on,
            // since Serialize writes "s:" there.
            if (ok && rest.compare(0, 2, "d:") == 0) {
                v.isInt = true;
                ok = ParseInt32(rest.substr(2), v.number);
            } else if (ok) {
                ok = Unescape(rest.size() >= 2 ? rest.substr(2) : "", v.text);
            }
            if (!ok) {
                Warn("Ignored damaged registry value in \"" + file + "\" [" + cur->path + "]: " + line);
                continue;
            }
            // Duplicate names in one key are both kept, but Find returns only the first.
            cur->values.push_back(std::move(v));
        }
    }

    // Key "A\B" with x=5 and y="a=b" gives "[A\B]\nx=d:5\ny=s:a=b\n". The '=' in the text stays
    // unescaped because parsing splits at the first '=', which is why '=' is escaped in names.
    // Keys without values still get their header line.
    std::string Serialize() const {
        std::string out;
        for (const auto& [lk, k] : keys) {
            out += "[" + Escape(k.path, true) + "]\n";
            for (const auto& v : k.values) {
                out += Escape(v.name, true) + "=";
                out += v.isInt ? "d:" + std::to_string(v.number) : "s:" + Escape(v.text, false);
                out += "\n";
            }
        }
        return out;
    }

    bool Exists(const std::string& path) const {
        std::string lp = LowerCase(path);
        // The empty path is the root, which always exists.
        if (lp.empty()) return true;
        auto it = keys.lower_bound(lp);
        if (it == keys.end()) return false;
        // Compares the first stored path that is not before lp: it counts when it equals lp or
        // starts with lp followed by '\'.
        return it->first == lp || it->first.compare(0, lp.size() + 1, lp + "\\") == 0;
    }
};

// Runs fn on the store under the store's file lock; writes it back when fn returns true.
template <class F>
auto WithStore(const std::string& file, bool write, F fn) {
    std::string lockName = file + ".lock";
    // The lock sits on a separate file, so the store file itself can be rewritten while the lock
    // is held.
    int fd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw EInOutError("Cannot open registry lock \"" + lockName + "\"", errno);
    // Reads take a shared lock and can run together, while writes take an exclusive one. A signal
    // during the wait just retries.
    while (::flock(fd, write ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            throw EInOutError("Cannot lock registry \"" + file + "\"", errno);
        }
    }
    // The destructor releases the lock also when parsing, fn or the write throws.
    struct Unlock {
        int fd;
        ~Unlock() {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    } unlock{fd};
    TStore store;
    std::string content;
    // When ReadTextFile returns false, the store starts empty.
    if (ReadTextFile(file, content)) store.Parse(content, file);
    bool changed = false;
    auto result = fn(store, changed);
    // The file is rewritten only when the call was opened for writing and fn set changed. A read
    // never rewrites the file, even when parsing dropped damaged lines.
    if (write && changed) WriteFileAtomic(file, store.Serialize(), 0600, true);
    return result;
}

std::string Join(const std::string& a, const std::string& b) {
    // For example, Join("A", "B\C") gives "A\B\C", and Join("", "X") gives "X".
    if (a.empty()) return NormKey(b);
    return NormKey(a + "\\" + b);
}

}  // namespace

TRegistry::TRegistry() : FStoreFile(DefaultStoreFile()) {}
// An empty name falls back to the default file; TMruList passes "" unless given a file.
TRegistry::TRegistry(std::string storeFile) : FStoreFile(storeFile.empty() ? DefaultStoreFile() : std::move(storeFile)) {}

std::string TRegistry::DefaultStoreFile() { return GetAppDataFolder("Sheetmere") + "registry.ini"; }

// With "A" open, "B" resolves to "A\B" and "\B" to "B". canCreate also decides between the
// exclusive and the shared lock. On failure the open key stays as it was.
bool TRegistry::OpenKey(const std::string& key, bool canCreate) {
    // A key below the open one is relative, as with the registry API; a leading "\" is absolute.
    std::string path = (!key.empty() && key[0] == '\\') ? NormKey(key) : Join(FCurrentKey, key);
    bool ok = WithStore(FStoreFile, canCreate, [&](TStore& s, bool& changed) {
        if (s.Exists(path)) return true;
        if (!canCreate) return false;
        TKey& k = s.keys[LowerCase(path)];
        k.path = path;
        changed = true;
        return true;
    });
    if (ok) FCurrentKey = path;
    return ok;
}

// With no key open, relative paths resolve from the root, and values are read and written under
// the empty path.
void TRegistry::CloseKey() { FCurrentKey.clear(); }

bool TRegistry::KeyExists(const std::string& key) const {
    std::string path = (!key.empty() && key[0] == '\\') ? NormKey(key) : Join(FCurrentKey, key);
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) { return s.Exists(path); });
}

// Removes the key and every path below it: "A" removes "A\x" but not "AB". It returns false and
// leaves the file untouched when nothing matched.
bool TRegistry::DeleteKey(const std::string& key) {
    std::string path = (!key.empty() && key[0] == '\\') ? NormKey(key) : Join(FCurrentKey, key);
    std::string lp = LowerCase(path);
    return WithStore(FStoreFile, true, [&](TStore& s, bool& changed) {
        bool any = false;
        for (auto it = s.keys.begin(); it != s.keys.end();) {
            if (it->first == lp || it->first.compare(0, lp.size() + 1, lp + "\\") == 0) {
                it = s.keys.erase(it);
                any = true;
            } else {
                ++it;
            }
        }
        changed = any;
        return any;
    });
}

// Gives immediate children only, in their stored spelling and without case duplicates. With "A"
// open and stored paths "A\b" and "A\B\C", the sorted walk meets "a\b" first, so the result is
// just "b".
std::vector<std::string> TRegistry::GetKeyNames() const {
    std::string lp = LowerCase(FCurrentKey);
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) {
        std::vector<std::string> names;
        std::string prefix = lp.empty() ? "" : lp + "\\";
        for (const auto& [k, key] : s.keys) {
            if (k.compare(0, prefix.size(), prefix) != 0 || k.size() == prefix.size()) continue;
            std::string rest = key.path.substr(prefix.size());
            auto sep = rest.find('\\');
            std::string child = rest.substr(0, sep);
            bool seen = false;
            for (const auto& n : names) seen = seen || LowerCase(n) == LowerCase(child);
            if (!seen) names.push_back(child);
        }
        return names;
    });
}

// Names come in stored order and with their stored spelling.
std::vector<std::string> TRegistry::GetValueNames() const {
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) {
        std::vector<std::string> names;
        auto it = s.keys.find(LowerCase(FCurrentKey));
        if (it != s.keys.end())
            for (const auto& v : it->second.values) names.push_back(v.name);
        return names;
    });
}

bool TRegistry::ValueExists(const std::string& name) const {
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) {
        auto it = s.keys.find(LowerCase(FCurrentKey));
        return it != s.keys.end() && it->second.Find(name) != nullptr;
    });
}

// A missing value gives "" here, while an integer value raises.
std::string TRegistry::ReadString(const std::string& name) const {
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) -> std::string {
        auto it = s.keys.find(LowerCase(FCurrentKey));
        TValue* v = it == s.keys.end() ? nullptr : it->second.Find(name);
        if (!v) return "";
        if (v->isInt) throw Exception("Invalid data type for '" + name + "'");
        return v->text;
    });
}

// Both a missing value and a text value raise.
std::int32_t TRegistry::ReadInteger(const std::string& name) const {
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) -> std::int32_t {
        auto it = s.keys.find(LowerCase(FCurrentKey));
        TValue* v = it == s.keys.end() ? nullptr : it->second.Find(name);
        if (!v || !v->isInt) throw Exception("Invalid data type for '" + name + "'");
        return v->number;
    });
}

// Any non-zero integer reads as true.
bool TRegistry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

namespace {
void WarnMistyped(const std::string& key, const std::string& name) {
    Warn("Ignored registry value \"" + name + "\" of [" + key + "]: it does not hold the type read; the default is used");
}
}  // namespace

std::string TRegistry::ReadStringOr(const std::string& name, const std::string& def) const {
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) -> std::string {
        auto it = s.keys.find(LowerCase(FCurrentKey));
        TValue* v = it == s.keys.end() ? nullptr : it->second.Find(name);
        if (!v) return def;
        if (v->isInt) {
            WarnMistyped(FCurrentKey, name);
            return def;
        }
        return v->text;
    });
}

std::int32_t TRegistry::ReadIntegerOr(const std::string& name, std::int32_t def) const {
    return WithStore(FStoreFile, false, [&](TStore& s, bool&) -> std::int32_t {
        auto it = s.keys.find(LowerCase(FCurrentKey));
        TValue* v = it == s.keys.end() ? nullptr : it->second.Find(name);
        if (!v) return def;
        if (!v->isInt) {
            WarnMistyped(FCurrentKey, name);
            return def;
        }
        return v->number;
    });
}

// def is passed on as 1 or 0, and any stored non-zero integer gives true.
bool TRegistry::ReadBoolOr(const std::string& name, bool def) const { return ReadIntegerOr(name, def ? 1 : 0) != 0; }

// This replaces the one handler that every TRegistry in the process uses.
void SetRegistryWarningHandler(TRegistryWarningHandler handler) { WarningHandler() = std::move(handler); }

namespace {
void Put(const std::string& file, const std::string& keyPath, const std::string& name, const TValue& value) {
    WithStore(file, true, [&](TStore& s, bool& changed) {
        // operator[] creates the key when it is missing. Its empty path marks it as new, so the
        // spelling given here becomes its path.
        TKey& k = s.keys[LowerCase(keyPath)];
        if (k.path.empty()) k.path = keyPath;
        TValue* v = k.Find(name);
        // Type and data are overwritten, but the stored spelling of the name is kept.
        if (v) {
            v->isInt = value.isInt;
            v->text = value.text;
            v->number = value.number;
        } else {
            k.values.push_back(value);
            k.values.back().name = name;
        }
        // Every write marks a change, so the file is rewritten even when the value is the same.
        changed = true;
        return true;
    });
}
}  // namespace

void TRegistry::WriteString(const std::string& name, const std::string& value) {
    TValue v;
    v.text = value;
    Put(FStoreFile, FCurrentKey, name, v);
}

void TRegistry::WriteInteger(const std::string& name, std::int32_t value) {
    TValue v;
    v.isInt = true;
    v.number = value;
    Put(FStoreFile, FCurrentKey, name, v);
}

void TRegistry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

// Removes every entry whose name matches without case, duplicates included, and reports whether
// any went.
bool TRegistry::DeleteValue(const std::string& name) {
    return WithStore(FStoreFile, true, [&](TStore& s, bool& changed) {
        auto it = s.keys.find(LowerCase(FCurrentKey));
        if (it == s.keys.end()) return false;
        auto& vals = it->second.values;
        auto before = vals.size();
        vals.erase(std::remove_if(vals.begin(), vals.end(), [&](const TValue& v) { return LowerCase(v.name) == LowerCase(name); }),
                   vals.end());
        changed = vals.size() != before;
        return changed;
    });
}

// Opens or creates the key, then writes an empty value when it is missing so that it shows up in
// the file. Each step takes the lock on its own.
std::string ReadRegString(const std::string& key, const std::string& valueName) {
    TRegistry reg;
    reg.OpenKey(key, true);
    if (reg.ValueExists(valueName)) return reg.ReadStringOr(valueName, "");
    reg.WriteString(valueName, "");
    return "";
}

void WriteRegString(const std::string& key, const std::string& valueName, const std::string& value) {
    TRegistry reg;
    reg.OpenKey(key, true);
    reg.WriteString(valueName, value);
}

// The list is kept as values "Item0".."ItemN" (newest first) with "Count".
TMruList::TMruList(std::string key, int maxCount, std::string storeFile)
    : FKey(std::move(key)), FMaxCount(maxCount), FStoreFile(std::move(storeFile)) {}

// Reads Item0, Item1 and so on, up to FMaxCount values, and stops at the first missing one. Empty
// entries are skipped but do not stop the reading. The key is never created here.
std::vector<std::string> TMruList::Items() const {
    TRegistry reg(FStoreFile);
    std::vector<std::string> items;
    if (!reg.OpenKey(FKey, false)) return items;
    for (int i = 0; i < FMaxCount; ++i) {
        std::string name = "Item" + std::to_string(i);
        if (!reg.ValueExists(name)) break;
        std::string v = reg.ReadStringOr(name, "");
        if (!v.empty()) items.push_back(v);
    }
    return items;
}

// Deleting the whole key first removes leftover higher ItemN values. The leading '\' makes FKey
// absolute, and each WriteString is its own locked rewrite.
void TMruList::Save(const std::vector<std::string>& items) {
    TRegistry reg(FStoreFile);
    reg.DeleteKey("\\" + FKey);
    reg.OpenKey("\\" + FKey, true);
    for (size_t i = 0; i < items.size() && static_cast<int>(i) < FMaxCount; ++i)
        reg.WriteString("Item" + std::to_string(i), items[i]);
}

// Matching is exact and case-sensitive. With max 3, ["a","b","c"] plus "b" gives ["b","a","c"],
// and plus "d" it gives ["d","a","b"].
void TMruList::Add(const std::string& item) {
    auto items = Items();
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    items.insert(items.begin(), item);
    if (static_cast<int>(items.size()) > FMaxCount) items.resize(static_cast<size_t>(FMaxCount));
    Save(items);
}

void TMruList::Remove(const std::string& item) {
    auto items = Items();
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
    Save(items);
}

void TMruList::Clear() { Save({}); }
