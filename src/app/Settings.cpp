/*
 * Holds three process-wide settings and fills them from config.ini in the application's data
 * folder and from a registry key. When config.ini is missing, LoadConfigSettings and
 * ReadConfigString return the defaults.
 */
#include "app/Settings.h"
#include "base/StrUtil.h"


#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"

int ReadBufferRows = 50;
bool NotCreateEmptyExportFile = false;
bool ShowStartPage = true;

std::string GetConfigFile() { return GetAppDataFolder("Sheetmere") + "config.ini"; }

void LoadConfigSettings() {
    // Resetting first means a missing file, or a second call, leaves the defaults rather than
    // values from an earlier load.
    ReadBufferRows = 50;
    NotCreateEmptyExportFile = false;
    std::string file = GetConfigFile();
    if (!FileExists(file)) return;
    TIniFile ini(file);
    ReadBufferRows = ini.ReadInteger("DBRead", "ReadBuffer", 50);
    // A result of exactly 50, whether written in the file or defaulted, falls through to [Unload],
    // so an [Unload] value overrides an explicit DBRead 50.
    if (ReadBufferRows == 50) ReadBufferRows = ini.ReadInteger("Unload", "ReadBuffer", 50);
    NotCreateEmptyExportFile = ini.ReadBool("DBExport", "NotCreateEmptyExportFile", false);
}

bool RegTextToBool(const std::string& text) {
    if (SameText(text, "true")) return true;
    if (SameText(text, "false")) return false;
    long long v;
    // Example: "2" gives true, "0" false, and "abc" false because the parse fails.
    return TIniFile::ParseProfileInt(text, v) && v != 0;
}

void LoadStartPageFlag() {
    ShowStartPage = !RegTextToBool(ReadRegString("Software\\Quorvane\\Sheetmere", "NotShowLaunch"));
}

std::string ReadConfigString(const std::string& section, const std::string& key, const std::string& def) {
    std::string file = GetConfigFile();
    if (!FileExists(file)) return def;
    return TIniFile(file).ReadString(section, key, def);
}
