// Texts written by the Windows program in its code page (Windows-1252) read as the same
// text in UTF-8; the program's own files stay UTF-8 and are read as they are.
#include <gtest/gtest.h>

#include "base/Utf8Text.h"
#include "platform/IniFile.h"
#include "platform/LegacyText.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(LegacyText, CodePageFilesReadAsUtf8WithOneNoticeEach) {
    TempDir dir;
    std::vector<std::string> notices;
    SetLegacyTextNoticeHandler([&](const std::string& text) { notices.push_back(text); });
    std::string win = dir.File("win.uld"), own = dir.File("own.uld");
    WriteFile(win, "[Unload]\r\nSourceTable=B\xfc" "cher\r\nSheetName=B\xfc" "ro\r\n");
    WriteFile(own, "[Unload]\r\nSourceTable=B\xc3\xbc" "cher\r\n");
    for (int pass = 0; pass < 2; ++pass) {
        TIniFile ini(win);
        EXPECT_EQ(ini.ReadString("Unload", "SourceTable"), "B\u00fccher");
        EXPECT_EQ(ini.ReadString("Unload", "SheetName"), "B\u00fcro");
        EXPECT_EQ(TIniFile(own).ReadString("Unload", "SourceTable"), "B\u00fccher");
    }
    ASSERT_EQ(notices.size(), 1u);  // the file was read twice, the UTF-8 one says nothing
    EXPECT_EQ(notices[0], "\"" + win + "\" is not UTF-8 text: read as Windows-1252, the code page of the Windows program");
    // A write turns the whole file into UTF-8.
    TIniFile(win).WriteString("Unload", "SaveType", "Replace");
    EXPECT_EQ(ReadFile(win), "[Unload]\r\nSourceTable=B\u00fccher\r\nSheetName=B\u00fcro\r\nSaveType=Replace\r\n");
    SetLegacyTextNoticeHandler(nullptr);
}

TEST(LegacyText, SettingsStoreInTheCodePageReadsAndOwnStoreStaysUtf8) {
    TempDir dir;
    std::string store = dir.File("registry.ini");
    WriteFile(store, "[Software\\Quorvane\\Sheetmere\\TableSessions]\nItem0=s:C:\\Berichte\\B\xfc" "cher.uld\n");
    TMruList mru("Software\\Quorvane\\Sheetmere\\TableSessions", 10, store);
    EXPECT_EQ(mru.Items(), (std::vector<std::string>{"C:\\Berichte\\B\u00fccher.uld"}));
    // A name that is not UTF-8 (a file name in another encoding) is kept byte for byte by
    // escaping it, so the store stays UTF-8 and is never taken for the Windows program's.
    mru.Add("/data/Stra\xdf" "e.uld");
    EXPECT_TRUE(IsValidUtf8(ReadFile(store))) << ReadFile(store);
    EXPECT_EQ(mru.Items(), (std::vector<std::string>{"/data/Stra\xdf" "e.uld", "C:\\Berichte\\B\u00fccher.uld"}));
}
