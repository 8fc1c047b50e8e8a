/*
 * Holds an INI file in memory as its lines, each with its own terminator, and reads and edits them
 * by the profile rules. Load reads the file once, on first use, through ReadTextFile. Lookups go
 * through TData's index, which records only the first section of each name and the first key of
 * each name within it. Every edit goes through Changed, which rewrites the whole file with
 * WriteFileAtomic at once, or at the last EndUpdate when writes are batched. The destructor writes
 * whatever is still pending.
 */
#include "platform/IniFile.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "base/Exception.h"
#include "platform/Folders.h"
#include "platform/LegacyText.h"
#include "base/StrUtil.h"

namespace {
struct TLine {
    std::string text;
    // Empty only for a last line that has no newline; otherwise "\n" or "\r\n".
    std::string eol;  // the line's own terminator, kept as read
};

// Section name of a "[name]" line, or false.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = TrimSpace(line);
    // A "[name" line with no closing bracket still counts, and the rest of the line is its name;
    // text after ']' is ignored.
    if (t.empty() || t[0] != '[') return false;
    auto close = t.find(']');
    name = TrimSpace(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Key and raw value of a "key=value" line, or false.
bool KeyOf(const std::string& line, std::string& key, std::string* value) {
    auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = TrimSpace(line.substr(0, eq));
    // A key starting with ';' marks a comment line; a line with no '=' or with an empty key is not
    // a key either.
    if (key.empty() || key[0] == ';') return false;
    // The value is kept untrimmed; the readers trim it.
    if (value) *value = line.substr(eq + 1);
    return true;
}
}  // namespace

struct TIniFile::TData {
    bool bom = false;
    std::vector<TLine> lines;

    // Lookups go through an index of the first section of each name and the first key of
    // each name in it, built on demand and dropped when lines move: a file of many sections
    // or keys must read in linear time, not one scan of the file per lookup.
    struct TSectionIndex {
        // header is the index of the "[name]" line, and end is the index of the next section line
        // or lines.size(), so the keys lie strictly between them.
        size_t header = 0;
        size_t end = 0;
        std::map<std::string, size_t, TTextLess> keys;
    };
    mutable std::map<std::string, TSectionIndex, TTextLess> index;
    mutable bool indexed = false;

    void Invalidate() {
        index.clear();
        indexed = false;
    }

    void BuildIndex() const {
        if (indexed) return;
        index.clear();
        // A repeated section name sets current to nullptr, so its keys are never indexed. Example:
        // the lines "[A]", "k=1", "[B]", "[a]", "k=2" give A header 0 and end 2, B header 2 and
        // end 3, and k reads "1".
        TSectionIndex* current = nullptr;  // the section being read, when it is the first of its name
        std::string name, key;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (SectionOf(lines[i].text, name)) {
                if (current) current->end = i;
                auto [it, added] = index.try_emplace(name);
                current = added ? &it->second : nullptr;
                if (current) current->header = i;
                continue;
            }
            // try_emplace keeps the first key of each name, so reads ignore a repeated key. Lines
            // before the first section have no current section and are never found.
            if (current && KeyOf(lines[i].text, key, nullptr)) current->keys.try_emplace(key, i);
        }
        if (current) current->end = lines.size();
        indexed = true;
    }

    const TSectionIndex* Section(const std::string& section) const {
        BuildIndex();
        auto it = index.find(section);
        return it == index.end() ? nullptr : &it->second;
    }

    // [first, last) line indices of the section's body; false when missing.
    bool FindSection(const std::string& section, size_t& header, size_t& end) const {
        const TSectionIndex* s = Section(section);
        if (!s) return false;
        header = s->header;
        end = s->end;
        return true;
    }

    long FindKey(const std::string& section, const std::string& key, std::string* value) const {
        const TSectionIndex* s = Section(section);
        if (!s) return -1;
        auto it = s->keys.find(key);
        if (it == s->keys.end()) return -1;
        if (value) {
            std::string k;
            // KeyOf cannot fail here, since the line was indexed as a key; it only splits out the
            // value.
            KeyOf(lines[it->second].text, k, value);
        }
        return static_cast<long>(it->second);
    }
};

TIniFile::TIniFile(std::string fileName) : FFileName(std::move(fileName)) {}
TIniFile::~TIniFile() {
    // Pending writes remain only when EndUpdate was never reached. Errors are swallowed, because
    // an exception leaving a destructor would end the program.
    if (FDirty) {
        try {
            UpdateFile();
        } catch (...) {
        }
    }
}

bool TIniFile::Exists() const { return FileExists(FFileName); }

void TIniFile::Load() const {
    // Loaded once for each object; later changes to the file on disk are not seen by it.
    if (FData) return;
    FData = std::make_unique<TData>();
    std::string content;
    // A missing or unreadable file leaves an empty line list, so reads give their defaults and the
    // first write creates the file.
    if (!ReadTextFile(FFileName, content)) return;
    size_t pos = 0;
    // The UTF-8 byte order mark is set aside here and written back by UpdateFile.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        FData->bom = true;
        pos = 3;
    }
    while (pos < content.size()) {
        size_t nl = content.find('\n', pos);
        TLine line;
        if (nl == std::string::npos) {
            line.text = content.substr(pos);
            pos = content.size();
        } else {
            size_t end = nl;
            // Example: "a\r\nb" gives {"a", "\r\n"} and {"b", ""}, so a rewrite reproduces the
            // same terminators.
            if (end > pos && content[end - 1] == '\r') --end;
            line.text = content.substr(pos, end - pos);
            line.eol = content.substr(end, nl + 1 - end);
            pos = nl + 1;
        }
        FData->lines.push_back(std::move(line));
    }
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    Load();
    std::string raw;
    if (FData->FindKey(section, key, &raw) < 0) return def;
    std::string v = TrimSpace(raw);
    // One pair is removed only when both ends carry the same quote: "\"x y\"" gives x y, while
    // "\"x'" stays as it is.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    return v;
}

std::string TIniFile::ReadRawString(const std::string& section, const std::string& key, const std::string& def) const {
    Load();
    std::string raw;
    if (FData->FindKey(section, key, &raw) < 0) return def;
    return TrimSpace(raw);
}

bool TIniFile::ParseProfileInt(const std::string& text, long long& value) {
    std::string t = TrimSpace(text);
    if (t.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (t[i] == '-' || t[i] == '+') {
        neg = t[i] == '-';
        ++i;
    }
    int base = 10;
    // Example: "-0x1F" switches to base 16 and gives -31; "0x" alone fails at the next check.
    if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return false;
    long long v = 0;
    for (; i < t.size(); ++i) {
        int d;
        char c = t[i];
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return false;
        v = v * base + d;
        // Values beyond 32 bits fail, which also keeps the accumulation from overflowing long
        // long.
        if (v > 0xFFFFFFFFLL) return false;
    }
    value = neg ? -v : v;
    return true;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    long long v;
    if (!ParseProfileInt(ReadString(section, key, ""), v)) return def;
    // The value goes through 32 unsigned bits, so "-1" and "0xFFFFFFFF" give the same int.
    return static_cast<int>(static_cast<std::uint32_t>(v));
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Words such as "true" or "yes" are not integers and give the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
    Load();
    size_t h, e;
    return FData->FindSection(section, h, e);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    Load();
    return FData->FindKey(section, key, nullptr) >= 0;
}

std::vector<std::string> TIniFile::ReadSections() const {
    Load();
    std::vector<std::string> r;
    // Names that repeat in any case are listed once, in the spelling of their first appearance.
    std::set<std::string, TTextLess> seen;
    std::string name;
    for (const auto& l : FData->lines)
        if (SectionOf(l.text, name) && seen.insert(name).second) r.push_back(name);
    return r;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    Load();
    std::vector<std::string> r;
    size_t h, e;
    if (!FData->FindSection(section, h, e)) return r;
    std::string k;
    // Lists keys from the first section of that name only, one entry per key line, so a repeated
    // key appears twice.
    for (size_t i = h + 1; i < e; ++i)
        if (KeyOf(FData->lines[i].text, k, nullptr)) r.push_back(k);
    return r;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // Checked before Load, so a refused write leaves both the memory copy and the file unchanged.
    for (const std::string* part : {&section, &key, &value})
        if (part->find_first_of("\r\n") != std::string::npos)
            throw Exception("The value of " + key + " in [" + section + "] holds a line break, which " +
                            ExtractFileName(FFileName) + " cannot hold; nothing was written");
    Load();
    auto& lines = FData->lines;
    std::string text = key + "=" + value;
    size_t h, e;
    if (FData->FindSection(section, h, e)) {
        long k = FData->FindKey(section, key, nullptr);
        if (k >= 0) {
            lines[static_cast<size_t>(k)].text = text;  // same key, same line: the index holds
        } else {
            FData->Invalidate();
            size_t at = e;
            while (at > h + 1 && TrimSpace(lines[at - 1].text).empty()) --at;
            // A line that ended the file without a newline gets one here; otherwise the new line
            // would be joined to it.
            if (lines[at - 1].eol.empty()) lines[at - 1].eol = "\r\n";
            lines.insert(lines.begin() + static_cast<long>(at), TLine{text, "\r\n"});
        }
    } else {
        FData->Invalidate();
        if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = "\r\n";
        // A missing section is appended at the end of the file with CR LF terminators.
        lines.push_back(TLine{"[" + section + "]", "\r\n"});
        lines.push_back(TLine{text, "\r\n"});
    }
    Changed();
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    Load();
    long k = FData->FindKey(section, key, nullptr);
    if (k < 0) return;
    // Only the first key of that name, in the first section of that name, is removed.
    FData->lines.erase(FData->lines.begin() + k);
    FData->Invalidate();
    Changed();
}

void TIniFile::EraseSection(const std::string& section) {
    Load();
    size_t h, e;
    bool any = false;
    // Each pass removes one section, from its header up to the next section line. Only the first
    // section of a name is indexed, so invalidating and searching again finds the next duplicate
    // until none is left.
    while (FData->FindSection(section, h, e)) {
        FData->lines.erase(FData->lines.begin() + static_cast<long>(h), FData->lines.begin() + static_cast<long>(e));
        FData->Invalidate();
        any = true;
    }
    if (any) Changed();
}

void TIniFile::BeginUpdate() { ++FUpdateDepth; }

void TIniFile::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0 && FDirty) UpdateFile();
}

void TIniFile::Changed() {
    FDirty = true;
    // Outside a batch, every edit rewrites the whole file at once.
    if (FUpdateDepth == 0) UpdateFile();
}

void TIniFile::UpdateFile() {
    // Nothing has been loaded before the first read or write, so there is nothing to write.
    if (!FData) return;
    std::string out;
    if (FData->bom) out = "\xEF\xBB\xBF";
    size_t total = 0;
    // The estimate assumes two-byte terminators.
    for (const auto& l : FData->lines) total += l.text.size() + 2;
    out.reserve(total + 3);
    for (const auto& l : FData->lines) {
        out += l.text;
        out += l.eol;
    }
    FDirty = false;
    // New files are created 0600; with FPrivate an existing file is forced back to 0600 as well.
    WriteFileAtomic(FFileName, out, 0600, FPrivate);
}
