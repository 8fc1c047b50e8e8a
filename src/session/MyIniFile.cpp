// The long-value INI reader and writer of session files.
#include "session/MyIniFile.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "base/Exception.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"

using namespace sm;

namespace {
// The open write batches by file name; saving happens on the main thread only.
std::map<std::string, std::unique_ptr<TIniFile>>& Batches() {
    // A function-local static, built on first use, so it exists before any batch registers a file.
    static std::map<std::string, std::unique_ptr<TIniFile>> batches;
    return batches;
}

template <class F>
void WithWriter(const std::string& fileName, F write) {
    // With an open batch the write goes into its in-memory copy; otherwise a TIniFile is opened
    // just for this write.
    auto it = Batches().find(fileName);
    if (it != Batches().end()) {
        write(*it->second);
        return;
    }
    TIniFile ini(fileName);
    write(ini);
}
}  // namespace

TMyIniFile::TMyIniFile(const std::string& fileName) : FIni(std::make_unique<TIniFile>(fileName)) {}
TMyIniFile::~TMyIniFile() = default;

std::string TMyIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    std::string v = FIni->ReadString(section, key, def);
    // A 400,000-character value comes back as its first 307,200 characters.
    if (v.size() > MaxValueLength) v.resize(MaxValueLength);
    return v;
}

int TMyIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    return FIni->ReadInteger(section, key, def);
}

bool TMyIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    return FIni->ReadBool(section, key, def);
}

bool TMyIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return FIni->ValueExists(section, key);
}

std::vector<std::string> TMyIniFile::ReadDelimitedList(const std::string& section, const std::string& key) const {
    // ReadRawString rather than ReadString, so the outer quotes reach SetDelimitedText.
    std::string v = FIni->ReadRawString(section, key, "");
    if (v.size() > MaxValueLength) v.resize(MaxValueLength);
    return SetDelimitedText(v);
}

TSessionFileWriteBatch::TSessionFileWriteBatch(const std::string& fileName) {
    auto ini = std::make_unique<TIniFile>(fileName);
    // BeginUpdate comes before registering, so every later write to this file name lands in the
    // pending copy.
    ini->BeginUpdate();
    // A second batch on the same file name replaces this map entry.
    Batches()[fileName] = std::move(ini);
    FFileName = fileName;
}

TSessionFileWriteBatch::~TSessionFileWriteBatch() {
    auto it = Batches().find(FFileName);
    if (it == Batches().end()) return;
    // The entry is taken out before EndUpdate, so later writes go straight to the file even if
    // writing fails.
    std::unique_ptr<TIniFile> ini = std::move(it->second);
    Batches().erase(it);
    try {
        // A destructor must not throw, so write errors are dropped here.
        ini->EndUpdate();
    } catch (...) {
    }
}

void TSessionFileWriteBatch::Commit() {
    auto it = Batches().find(FFileName);
    if (it == Batches().end()) return;
    std::unique_ptr<TIniFile> ini = std::move(it->second);
    Batches().erase(it);
    // EndUpdate may raise; the entry is already gone, so the destructor then finds nothing to do.
    ini->EndUpdate();
}

void SessionWriteString(const std::string& fileName, const std::string& section, const std::string& key,
                        const std::string& value) {
    WithWriter(fileName, [&](TIniFile& ini) { ini.WriteString(section, key, value); });
}

void SessionDeleteKey(const std::string& fileName, const std::string& section, const std::string& key) {
    WithWriter(fileName, [&](TIniFile& ini) { ini.DeleteKey(section, key); });
}

void SessionWriteInteger(const std::string& fileName, const std::string& section, const std::string& key, int value) {
    SessionWriteString(fileName, section, key, std::to_string(value));
}

void SessionWriteBool(const std::string& fileName, const std::string& section, const std::string& key, bool value) {
    SessionWriteString(fileName, section, key, value ? "1" : "0");
}

std::string EncodeLineBreaks(const std::string& text) {
    std::string r;
    r.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            // A CR LF pair becomes one marker: "a\r\nb\nc\rd" gives "a{<br>}b{<br>}c{<br>}d",
            // which decodes to CR LF at all three places.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            r += "{<br>}";
        } else if (c == '\n') {
            r += "{<br>}";
        } else {
            r += c;
        }
    }
    return r;
}

std::string DecodeLineBreaks(const std::string& text) { return StringReplaceAll(text, "{<br>}", "\r\n"); }

bool StrToBool(const std::string& text) {
    // The words are tried before the integer parse, so "FALSE" gives false and "2" gives true.
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    long long v;
    if (TIniFile::ParseProfileInt(text, v)) return v != 0;
    throw Exception("'" + text + "' is not a valid boolean value");
}

std::string DetectSessionSection(const std::string& fileName) {
    std::string content;
    // A file that cannot be read gives "".
    if (!ReadWholeFile(fileName, content)) return "";
    content = LowerCase(content);
    static const std::pair<const char*, const char*> kSections[] = {
        {"[load]", "Load"}, {"[unload]", "Unload"}, {"[import]", "Import"}, {"[export]", "Export"}, {"[convert]", "Convert"}};
    // The order of the table settles ties: a text holding both "[export]" and "[load]" gives
    // "Load".
    for (const auto& s : kSections)
        if (content.find(s.first) != std::string::npos) return s.second;
    return "";
}

std::string GetDelimitedText(const std::vector<std::string>& items) {
    // One empty name is written as two quotes so that it reads back as one empty name; a plain ""
    // would read back as no names at all.
    if (items.size() == 1 && items[0].empty()) return "\"\"";
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string& s = items[i];
        bool quote = std::any_of(s.begin(), s.end(), [](char ch) {
            unsigned char c = static_cast<unsigned char>(ch);
            // Control characters and the space count as blanks; bytes of 128 and above are not
            // quoted.
            return c <= ' ' || c == '"' || c == ',';
        });
        if (i) r += ',';
        if (quote) {
            r += '"';
            for (char c : s) {
                // Inner quotes are doubled: a"b is written as "a""b".
                if (c == '"') r += '"';
                r += c;
            }
            r += '"';
        } else {
            r += s;
        }
    }
    return r;
}

std::vector<std::string> SetDelimitedText(const std::string& text) {
    std::vector<std::string> r;
    // The text ends at a NUL, as the delimited-text rule reads it; without this the splitter
    // stood on the NUL, neither a name nor a separator, adding empty names forever.
    const size_t n = std::min(text.size(), text.find('\0'));
    // n is the NUL position, or the whole length when find gives npos; blank and every loop stop
    // at n.
    auto blank = [&](size_t p) { return p < n && static_cast<unsigned char>(text[p]) <= ' '; };
    size_t p = 0;
    while (blank(p)) ++p;
    while (p < n) {
        std::string s;
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    // A doubled quote inside quotes gives one quote; a quote left open reads to
                    // the end of the text.
                    if (p + 1 < n && text[p + 1] == '"') {
                        s += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            // An unquoted name ends at a blank or a comma, so "a b" reads as two names.
            size_t b = p;
            while (p < n && static_cast<unsigned char>(text[p]) > ' ' && text[p] != ',') ++p;
            s = text.substr(b, p - b);
        }
        r.push_back(s);
        while (blank(p)) ++p;
        if (p < n && text[p] == ',') {
            // A comma that ends the text adds an empty last name: "a," gives "a" and ""; "a,,b"
            // gives "a", "" and "b".
            if (p + 1 >= n) r.emplace_back();
            do ++p;
            while (blank(p));
        }
    }
    return r;
}

std::vector<std::string> SplitBar(const std::string& text) {
    std::vector<std::string> r;
    // The value is trimmed first, so one of only blanks gives no items; "a||b" gives "a", "" and
    // "b".
    std::string t = Trim(text);
    if (t.empty()) return r;
    size_t b = 0;
    while (true) {
        size_t e = t.find('|', b);
        r.push_back(t.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return r;
}

std::string JoinBar(const std::vector<std::string>& items) {
    // An empty list and a list of one empty item both give "", which SplitBar reads as no items.
    std::string r;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) r += '|';
        r += items[i];
    }
    return r;
}

namespace sm {
bool ContainsText(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string StringReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern returns the text unchanged, since searching for it would never move
    // forward.
    if (from.empty()) return text;
    std::string r;
    size_t b = 0;
    while (true) {
        size_t e = text.find(from, b);
        if (e == std::string::npos) break;
        r.append(text, b, e - b);
        r += to;
        // Matches do not overlap: replacing "aa" with "x" in "aaa" gives "xa".
        b = e + from.size();
    }
    r.append(text, b, std::string::npos);
    return r;
}

bool TryStrToInt(const std::string& text, int& value) {
    long long v;
    if (!TIniFile::ParseProfileInt(text, v)) return false;
    // Values outside the 32-bit int range count as not a number.
    if (v > 2147483647LL || v < -2147483648LL) return false;
    value = static_cast<int>(v);
    return true;
}

std::string JoinLines(const std::vector<std::string>& items) {
    std::string r;
    for (const auto& s : items) r += s + "\r\n";
    return r;
}
}  // namespace sm
