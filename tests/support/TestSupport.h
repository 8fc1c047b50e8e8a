#pragma once
// Helpers shared by the tests: temporary folders, running independent readers.
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the build tree's tmp, removed when the object dies
// (kept when SHEETMERE_KEEP_TMP is set, to look at what a test wrote).
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& Path() const { return FPath; }
    std::string File(const std::string& name) const { return FPath + "/" + name; }
private:
    std::string FPath;
};

// Runs a shell command, returns its exit code and collects its standard output.
int Run(const std::string& command, std::string* output = nullptr);
// Quotes a text for sh.
std::string ShellQuote(const std::string& text);
// Runs Debian's python (/usr/bin/python3) with a script text; arguments follow.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* output = nullptr);

// The message of what f throws, or "" when it throws nothing.
std::string ErrorOf(const std::function<void()>& f);

// Makes an SQLite file with the statements run on it.
void MakeSqliteFile(const std::string& path, const std::string& sql);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);

// The PostgreSQL server the test script started (libpq connection string), or "".
// In CI (CI set) a missing server fails the calling test instead of skipping it.
std::string PostgresConnInfo();
// The test server's logon values as scripts/test exports them. Empty when there is no
// server; in CI that is already reported as a failure, so the caller only skips.
struct TPgServer {
    std::string Conn, Host, Port, Db, User, Password;
    bool Found() const { return !Conn.empty(); }
};
TPgServer PostgresServer();
bool InCI();

std::string SourceDir();   // repository root
std::string ExePath();     // the sheetmere executable

}  // namespace testsupport
