#pragma once
// The help pages: HTML files installed with the program, opened in the user's browser.
#include <string>

// The folder of the help pages: <prefix>/share/sheetmere/help next to an installed program,
// else "help" beside the executable (the build tree); "" when neither exists.
std::string HelpFolder();
// Opens a page of the help folder ("index.html", "logon/sqlite_logon.html"); a missing page
// falls back to the index. False when there is no help folder.
bool OpenHelpPage(const std::string& page);
