#pragma once
// Where the program keeps its files on this system.
#include <cstdio>
#include <string>

// $XDG_CONFIG_HOME (default $HOME/.config) + "/" + name + "/", created on demand with
// owner-only permissions; raises "Cannot create \"<folder>\"" when that fails, and refuses
// a folder that another user owns or that others may write to.
std::string GetAppDataFolder(const std::string& name = "Sheetmere");
// $HOME, or the home folder of the user's passwd entry when HOME is unset or empty.
std::string GetHomeFolder();
std::string GetExceptionLogFile(const std::string& name);
// XDG_DOCUMENTS_DIR from user-dirs.dirs, else $HOME/Documents (not created).
std::string GetDocumentsFolder();
// The folder of the program's own data `sub` ("help"): <prefix>/share/sheetmere/<sub> when the
// program is installed (found relative to the program, so any prefix or unpacked copy works),
// else <sub> beside the program (the build tree); "" when neither exists. `program` is the
// program's path; empty means this process's executable.
std::string GetProgramDataFolder(const std::string& sub, const std::string& program = "");
// The product's own folder name.
inline constexpr const char* kProductFolder = "Sheetmere";

// Small file-system helpers used across the program.
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its parents; false when that fails.
bool ForceDirectories(const std::string& path);
std::string ExtractFilePath(const std::string& path);   // with the trailing "/"
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);    // with the ".", as written
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
// Writes a whole file through a temporary file and a rename, so it is never half-written.
// A new file gets mode (owner-only unless asked otherwise); an existing one keeps its
// permissions unless forceMode (files that hold secrets).
void WriteFileAtomic(const std::string& path, const std::string& content, unsigned mode = 0600, bool forceMode = false);
// fopen for writing ("wb", or "ab" when append) that creates a missing file owner-only
// (logs, bad-row files); an existing file keeps its permissions. nullptr and errno on failure.
std::FILE* OpenFileOwnerOnly(const std::string& path, bool append);
// Opens a log for appending and keeps it private: created 0600, made 0600 when it is the
// user's own file and others may read it; a file of another user that others may read is
// refused (EInOutError saying so), since the log may hold what a script did. Devices are
// left as they are. nullptr and errno when it cannot be opened.
std::FILE* OpenPrivateLog(const std::string& path);
bool ReadWholeFile(const std::string& path, std::string& content);
