#pragma once
// Helpers of the logon and dictionary tests.
#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for the life of the object, then restores it.
class TScopedEnv {
public:
    TScopedEnv(const char* name, const std::string& value) : FName(name) {
        if (const char* old = std::getenv(name)) FOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~TScopedEnv() {
        if (FOld) setenv(FName, FOld->c_str(), 1);
        else unsetenv(FName);
    }

private:
    const char* FName;
    std::optional<std::string> FOld;
};

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "support/TestSupport.h"

inline std::string EnvText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The test server's logon values as command-line values; skips (fails in CI) without one.
#define REQUIRE_PG_SERVER()                                                          \
    do {                                                                             \
        if (testsupport::PostgresConnInfo().empty()) {                               \
            if (testsupport::InCI()) FAIL() << "PostgreSQL test server is missing";  \
            GTEST_SKIP() << "no PostgreSQL test server (SHEETMERE_TEST_PG)";         \
        }                                                                            \
    } while (0)

inline std::vector<std::string> PgParams() {
    return {"postgres_server=" + EnvText("SHEETMERE_TEST_PG_HOST"), "postgres_port=" + EnvText("SHEETMERE_TEST_PG_PORT"),
            "postgres_database=" + EnvText("SHEETMERE_TEST_PG_DB"),
            "postgres_username=" + EnvText("SHEETMERE_TEST_PG_USER"),
            "postgres_password=" + EnvText("SHEETMERE_TEST_PG_PASSWORD")};
}

using testsupport::MakeSqliteFile;

// A TCP port on 127.0.0.1 where nothing listens.
inline int ClosedPort() {
    std::string out;
    testsupport::RunPython("import socket; s=socket.socket(); s.bind(('127.0.0.1',0)); print(s.getsockname()[1])", {},
                           &out);
    return std::atoi(out.c_str());
}
