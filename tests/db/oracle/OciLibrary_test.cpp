// Finding and loading Oracle's client library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "base/Exception.h"
#include "db/oracle/OciLibrary.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// SHEETMERE_BINARY_DIR is the build folder, where the OCI test double lives.
std::string DoubleHome() { return std::string(SHEETMERE_BINARY_DIR) + "/oci-double"; }
// An unset or empty variable both mean the double.
bool RealServer() {
    const char* v = std::getenv("SHEETMERE_TEST_ORACLE");
    return v && *v;
}
}  // namespace

TEST(OciLibrary, SearchOrderAndLoadFailures) {
    auto list = TOciLibrary::Candidates("/opt/instantclient", "/u01/app/oracle/product/19c");
    // Entries from the client folder come first, unversioned and then versioned.
    ASSERT_GE(list.size(), 14u);
    EXPECT_EQ(list[0], "/opt/instantclient/libclntsh.so");
    EXPECT_EQ(list[1], "/opt/instantclient/libclntsh.so.23.1");
    // The bare name is left to the loader's own search. It must come after the client folder
    // entries and before the Oracle home's lib entry.
    size_t bare = std::find(list.begin(), list.end(), "libclntsh.so") - list.begin();
    size_t home = std::find(list.begin(), list.end(), "/u01/app/oracle/product/19c/lib/libclntsh.so") - list.begin();
    EXPECT_GT(bare, 1u);
    EXPECT_LT(bare, home);
    EXPECT_NE(home, list.size());
    EXPECT_EQ(TOciLibrary::Candidates("", "").front(), "libclntsh.so");

    // Nothing there: the message names the library and what to install.
    try {
        // When every candidate fails, the exception names the library, the paths tried and what to
        // install.
        TOciLibrary::LoadFrom({"/nonexistent/libclntsh.so"});
        FAIL();
    } catch (const Exception& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("Can not load the Oracle client library libclntsh.so: /nonexistent/libclntsh.so"), std::string::npos) << m;
        EXPECT_NE(m.find("Instant Client"), std::string::npos) << m;
        EXPECT_NE(m.find("libaio"), std::string::npos) << m;
    }
    // A file that is there but does not load: the loader's own reason is passed on.
    TempDir dir;
    // The last failure's reason is reported. Here that is the unloadable file's reason, not the
    // missing first path's "No such file".
    WriteFile(dir.File("libclntsh.so"), "not a library");
    try {
        TOciLibrary::LoadFrom({"/nonexistent/libclntsh.so", dir.File("libclntsh.so")});
        FAIL();
    } catch (const Exception& e) {
        std::string m = e.what();
        EXPECT_NE(m.find(dir.File("libclntsh.so") + ": "), std::string::npos) << m;
        EXPECT_EQ(m.find("No such file"), std::string::npos) << m;
    }
    if (!RealServer()) {
        auto lib = TOciLibrary::LoadFrom(TOciLibrary::Candidates(DoubleHome() + "/lib", ""));
        // The double reports this client version, and Path records which candidate loaded.
        EXPECT_EQ(lib->VersionText(), "23.4.0");
        EXPECT_EQ(lib->Path, DoubleHome() + "/lib/libclntsh.so");
    }
}

