#pragma once
// TMyIniFile is the long-value INI reader of session files.
// Reading and writing session files: INI files read through a reader that keeps
// values of up to 307,200 characters, multi-line texts stored with "{<br>}".
#include <memory>
#include <string>
#include <vector>

#include "base/StrUtil.h"

class TIniFile;

class TMyIniFile {
public:
    // Longest value read whole; a longer one is cut without a message.
    static constexpr size_t MaxValueLength = 307200;

    explicit TMyIniFile(const std::string& fileName);
    ~TMyIniFile();

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def = "") const;
    // Not a number gives the default.
    int ReadInteger(const std::string& section, const std::string& key, int def = 0) const;
    // Profile semantics: read as an integer, 0 false, any other integer true.
    bool ReadBool(const std::string& section, const std::string& key, bool def = false) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // A comma-delimited list (GetDelimitedText). Read as the file holds it: the quotes
    // around a first and last name are the list's own, not a pair around the value.
    std::vector<std::string> ReadDelimitedList(const std::string& section, const std::string& key) const;

private:
    std::unique_ptr<TIniFile> FIni;
};

// Writes of one save go through one in-memory copy of the file, written once at the
// end; without an open batch each write rewrites the file on its own.
class TSessionFileWriteBatch {
public:
    explicit TSessionFileWriteBatch(const std::string& fileName);
    ~TSessionFileWriteBatch();  // writes what is pending (errors are dropped; call Commit)
    void Commit();               // writes the file now, raising on failure
    TSessionFileWriteBatch(const TSessionFileWriteBatch&) = delete;
    TSessionFileWriteBatch& operator=(const TSessionFileWriteBatch&) = delete;
private:
    std::string FFileName;
};

void SessionWriteString(const std::string& fileName, const std::string& section, const std::string& key,
                        const std::string& value);
void SessionWriteInteger(const std::string& fileName, const std::string& section, const std::string& key, int value);
// Removes a key (a value back at its default is not written, and none is left behind).
void SessionDeleteKey(const std::string& fileName, const std::string& section, const std::string& key);
// "1"/"0".
void SessionWriteBool(const std::string& fileName, const std::string& section, const std::string& key, bool value);

// Each line break becomes "{<br>}" (CR LF, and a lone LF or CR as well, so that a
// value can never spill onto a line of its own); reading restores CR LF.
std::string EncodeLineBreaks(const std::string& text);
std::string DecodeLineBreaks(const std::string& text);

// Boolean text as the session files hold it: "True"/"False" (any case) or an integer,
// 0 false; anything else raises "'<text>' is not a valid boolean value".
bool StrToBool(const std::string& text);

// The section of a session file: the first of "[load]", "[unload]", "[import]",
// "[export]", "[convert]" found in the lower-cased text; "" when none.
std::string DetectSessionSection(const std::string& fileName);

// Comma-delimited lists: a name holding a blank, comma, double quote or control
// character is quoted with inner quotes doubled; reading also splits at unquoted blanks.
std::string GetDelimitedText(const std::vector<std::string>& items);
std::vector<std::string> SetDelimitedText(const std::string& text);

// "|" lists: the trimmed value split at every "|"; an empty value gives no item.
std::vector<std::string> SplitBar(const std::string& text);
std::string JoinBar(const std::vector<std::string>& items);

// Small text helpers of the session code.
namespace sm {
using ::Trim;
using ::LowerCase;
using ::UpperCase;
using ::SameText;
bool ContainsText(const std::string& text, const std::string& part);  // case-sensitive
std::string StringReplaceAll(const std::string& text, const std::string& from, const std::string& to);
// Decimal text to integer; false when it is not one.
bool TryStrToInt(const std::string& text, int& value);
std::string JoinLines(const std::vector<std::string>& items);  // each item + CR LF
}  // namespace sm
