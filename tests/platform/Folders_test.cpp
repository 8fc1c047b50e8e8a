#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Folders.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
namespace fs = std::filesystem;

// The program finds its data both where the build tree puts it and where an installation
// (under any prefix, or a package unpacked anywhere) puts it.
TEST(Folders, ProgramDataFolderInstalledAndInBuildTree) {
    TempDir dir;
    const std::string root = fs::canonical(dir.Path()).string();
    fs::create_directories(root + "/usr/bin");
    fs::create_directories(root + "/usr/share/sheetmere/help");
    fs::create_directories(root + "/build/help");
    struct Case {
        std::string program, sub, expected;
    } cases[] = {
        {root + "/usr/bin/sheetmere", "help", root + "/usr/share/sheetmere/help"},
        {root + "/build/sheetmere", "help", root + "/build/help"},
        {root + "/usr/bin/sheetmere", "translations", ""},
        {root + "/nowhere/sheetmere", "help", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetProgramDataFolder(c.sub, c.program), c.expected) << c.program;
}

TEST(Folders, ProgramDataFolderOfThisBuild) {
    // The test programs sit beside the program in the build tree, and so do the help pages.
    EXPECT_EQ(GetProgramDataFolder("help"), fs::canonical(SHEETMERE_BINARY_DIR "/help").string());
}
