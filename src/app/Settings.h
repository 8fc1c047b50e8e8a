#pragma once
// Application-wide settings read from config.ini at start-up.
#include <string>

// Rows fetched per round trip by the row reader (config.ini "DBRead"/"Unload" "ReadBuffer").
extern int ReadBufferRows;
// Skip items whose source has no rows (config.ini "DBExport" "NotCreateEmptyExportFile").
extern bool NotCreateEmptyExportFile;
// The start page is shown at start (registry "NotShowLaunch" is false).
extern bool ShowStartPage;

std::string GetConfigFile();  // GetAppDataFolder("Sheetmere") + "config.ini"
// Reads the two config.ini settings (steps 3 and 4 of the start-up).
void LoadConfigSettings();
// Reads the start-page flag from the registry (step 5 of the start-up).
void LoadStartPageFlag();
// "True"/"False" in any case, or a number where non-zero is true; anything else false.
bool RegTextToBool(const std::string& text);
// Further config.ini values that later parts read (e.g. the Oracle client folder, the
// password pass phrase); missing file or key gives the default.
std::string ReadConfigString(const std::string& section, const std::string& key, const std::string& def);
