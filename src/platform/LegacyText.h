#pragma once
// Texts that the Windows program may have written: session files, workspaces and the
// settings store come from it in its 8-bit code page, Windows-1252. This program writes
// UTF-8 only, so a text that is not valid UTF-8 is one of those.
#include <functional>
#include <string>

// Reads a whole file as UTF-8 text: a file that is not valid UTF-8 is read as Windows-1252
// and turned into UTF-8, and the notice handler hears of it once a run for each file.
// False when the file cannot be read.
bool ReadTextFile(const std::string& path, std::string& content);

// Where the notice goes (the application sends it to its log).
using TLegacyTextNoticeHandler = std::function<void(const std::string&)>;
void SetLegacyTextNoticeHandler(TLegacyTextNoticeHandler handler);
