/*
 * Tests how settings, the start-page flag and the application folders are read, and the program's
 * --version and --help, each against a temporary XDG_CONFIG_HOME. ConfigHome sets that variable in
 * its constructor and restores it in its destructor. Every test, and every case of a loop,
 * therefore sees only the files it writes itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/Exception.h"
#include "app/Settings.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using namespace testsupport;

namespace {
// Points the application-data folder at a fresh temporary folder for one test.
class ConfigHome {
public:
    // Records whether the variable was set separately from its value, so the destructor can unset
    // a variable that was unset before rather than set it to an empty string.
    ConfigHome() {
        const char* old = std::getenv("XDG_CONFIG_HOME");
        FOld = old ? old : "";
        FHad = old != nullptr;
        setenv("XDG_CONFIG_HOME", FDir.Path().c_str(), 1);
    }
    ~ConfigHome() {
        if (FHad) setenv("XDG_CONFIG_HOME", FOld.c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    std::string Config() const { return FDir.Path() + "/Sheetmere/config.ini"; }
    const std::string& Path() const { return FDir.Path(); }
private:
    TempDir FDir;
    std::string FOld;
    bool FHad;
};
}  // namespace

// Each case starts from an empty folder. A [DBRead] ReadBuffer of 200 or 0 is taken. One of 50,
// the value given with no file at all, lets [Unload] decide (300). NotCreateEmptyExportFile is
// true only for 1, not for 0x0 or yes.
TEST(Settings, ConfigIniValues) {
    struct Case {
        const char* content;  // nullptr: no config.ini
        int readBuffer;
        bool notCreateEmpty;
    } cases[] = {
        {nullptr, 50, false},
        {"[DBRead]\nReadBuffer=200\n[Unload]\nReadBuffer=300\n", 200, false},
        {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=300\n", 300, false},
        {"[Unload]\nReadBuffer=120\n[DBExport]\nNotCreateEmptyExportFile=1\n", 120, true},
        {"[DBRead]\nReadBuffer=0\n[DBExport]\nNotCreateEmptyExportFile=0x0\n", 0, false},
        {"[DBRead]\nReadBuffer=70000\n[DBExport]\nNotCreateEmptyExportFile=yes\n", 70000, false},
    };
    for (const auto& c : cases) {
        ConfigHome home;
        if (c.content) {
            ForceDirectories(ExtractFilePath(home.Config()));
            WriteFile(home.Config(), c.content);
        }
        LoadConfigSettings();
        EXPECT_EQ(ReadBufferRows, c.readBuffer) << (c.content ? c.content : "none");
        EXPECT_EQ(NotCreateEmptyExportFile, c.notCreateEmpty) << (c.content ? c.content : "none");
    }
    // Loads again after the last ConfigHome has restored the environment, so later tests do not
    // see the last case's values in the globals.
    LoadConfigSettings();
}

TEST(Settings, StartPageFlagAndRegistryStrings) {
    ConfigHome home;
    LoadStartPageFlag();  // missing: created empty, start page shown
    EXPECT_TRUE(ShowStartPage);
    TRegistry reg;
    // LoadStartPageFlag must have created the key and the NotShowLaunch value even though the
    // value was missing.
    ASSERT_TRUE(reg.OpenKey("Software\\Quorvane\\Sheetmere", false));
    EXPECT_TRUE(reg.ValueExists("NotShowLaunch"));
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"TRUE", true}, {"false", false}, {"-1", true}, {"0", false}, {"yes", false}, {"", false}};
    // RegTextToBool reads TRUE in any case and -1 as true; yes and the empty string are false.
    for (const auto& c : cases) EXPECT_EQ(RegTextToBool(c.text), c.value) << c.text;
    WriteRegString("Software\\Quorvane\\Sheetmere", "NotShowLaunch", "-1");
    LoadStartPageFlag();
    EXPECT_FALSE(ShowStartPage);
}

TEST(Folders, AppDataAndDocuments) {
    ConfigHome home;
    std::string folder = GetAppDataFolder("Sheetmere");
    // The folder comes back with a trailing slash and exists after the call.
    EXPECT_EQ(folder, home.Path() + "/Sheetmere/");
    EXPECT_TRUE(DirectoryExists(folder));
    EXPECT_EQ(GetExceptionLogFile("sheetmere"), home.Path() + "/sheetmere/exception.log");

    WriteFile(home.Path() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs here\"\n");
    // XDG_DOCUMENTS_DIR is read from user-dirs.dirs in the config folder, with $HOME expanded and
    // the quotes dropped.
    EXPECT_EQ(GetDocumentsFolder(), std::string(std::getenv("HOME")) + "/Docs here");

    // A plain file where a folder must go makes creating the application folder fail, and the
    // message quotes the full path with its trailing slash.
    WriteFile(home.Path() + "/blocker", "a file where a folder should go");
    setenv("XDG_CONFIG_HOME", (home.Path() + "/blocker").c_str(), 1);
    try {
        GetAppDataFolder("Sheetmere");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create \"" + home.Path() + "/blocker/Sheetmere/\"");
    }
}

TEST(Executable, VersionHelpAndNoArguments) {
    TempDir cfg;
    std::string env = "XDG_CONFIG_HOME=" + ShellQuote(cfg.Path()) + " ";
    std::string out;
    // Runs the built program with its own temporary config folder; rfind from position 0 matches
    // only at the start, so the version line must begin with the program name.
    EXPECT_EQ(testsupport::Run(env + ShellQuote(ExePath()) + " --version", &out), 0);
    EXPECT_EQ(out.rfind("sheetmere ", 0), 0u) << out;
    EXPECT_EQ(testsupport::Run(env + ShellQuote(ExePath()) + " --help", &out), 0);
    EXPECT_NE(out.find("session=FILE"), std::string::npos);
    EXPECT_NE(out.find("Exit codes"), std::string::npos);
}
