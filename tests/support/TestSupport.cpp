/*
 * Implements the shared test helpers: uniquely named temporary folders under the build tree, shell
 * commands run through popen with quoting for sh, whole-file reads and writes, the PostgreSQL
 * logon values taken from the environment, and SQLite files built from statements.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    // The process id plus a counter makes names unique across processes and within one. remove_all
    // first clears a folder left by an earlier process with the same id.
    static std::atomic<int> counter{0};
    std::filesystem::path base = std::filesystem::path(SHEETMERE_BINARY_DIR) / "test-tmp";
    std::filesystem::create_directories(base);
    FPath = (base / ("t" + std::to_string(getpid()) + "_" + std::to_string(counter++))).string();
    std::filesystem::remove_all(FPath);
    std::filesystem::create_directories(FPath);
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!std::getenv("SHEETMERE_KEEP_TMP")) {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
}

int Run(const std::string& command, std::string* output) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (output) *output = out;
    // A command ended by a signal gives -1, the same as a failed popen.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string r = "'";
    for (char c : text) {
        // Each quote closes the quoted text, adds an escaped quote and reopens it, so a'b becomes
        // 'a'\''b'.
        if (c == '\'') r += "'\\''";
        else r += c;
    }
    return r + "'";
}

int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* output) {
    // The folder, and the script in it, are removed when the function returns, after the command
    // has finished.
    TempDir dir;
    std::string file = dir.File("script.py");
    WriteFile(file, script);
    std::string cmd = "/usr/bin/python3 " + ShellQuote(file);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " 2>&1";
    return Run(cmd, output);
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

std::string PostgresConnInfo() {
    const char* v = std::getenv("SHEETMERE_TEST_PG");
    return v ? v : "";
}

TPgServer PostgresServer() {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        return std::string(v ? v : "");
    };
    TPgServer pg{PostgresConnInfo(), env("SHEETMERE_TEST_PG_HOST"), env("SHEETMERE_TEST_PG_PORT"),
                 env("SHEETMERE_TEST_PG_DB"), env("SHEETMERE_TEST_PG_USER"), env("SHEETMERE_TEST_PG_PASSWORD")};
    // A connection string with any of host, port, database or user missing counts as a failure.
    // Conn is then cleared so that Found() is false and callers skip; an empty password is
    // allowed.
    if (pg.Found() && (pg.Host.empty() || pg.Port.empty() || pg.Db.empty() || pg.User.empty())) {
        ADD_FAILURE() << "the PostgreSQL test server's logon values are incomplete";
        pg.Conn.clear();
    }
    if (!pg.Found() && InCI()) ADD_FAILURE() << "PostgreSQL test server missing";
    return pg;
}

bool InCI() {
    const char* v = std::getenv("CI");
    return v && *v;
}

std::string SourceDir() { return SHEETMERE_SOURCE_DIR; }
std::string ExePath() { return SHEETMERE_EXE; }

std::string ErrorOf(const std::function<void()>& f) {
    try {
        // Only std::exception is caught; anything else propagates to the test.
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

void MakeSqliteFile(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // An ASSERT here returns from this helper only, not from the calling test.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    // The message is copied before sqlite3_free releases it.
    std::string message = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

}  // namespace testsupport
