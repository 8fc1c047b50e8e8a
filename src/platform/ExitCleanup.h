#pragma once
// What a run leaves beside its targets only while it works (temporary files, lock files,
// private temporary folders), removed when SIGTERM, SIGINT or SIGHUP ends the run: the
// handler removes them and exits with 128 + the signal's number, so a stopped run leaves
// its targets as they were and nothing of its own behind. What a kill -9 leaves is found
// by the pid in its name and removed by a later run (TAtomicFile::RemoveStale,
// RemoveStaleTempFolders).
#include <string>

class TExitCleanup {
public:
    // Files are removed before folders, so a folder registered after the files in it goes too.
    static void Add(const std::string& path, bool folder = false);
    static void Remove(const std::string& path);
    // Installs the handlers of SIGTERM, SIGINT and SIGHUP.
    static void InstallSignalHandlers();
};

// Makes a private folder "<TMPDIR or /tmp>/<prefix>-<pid>-XXXXXX" (the pid lets a later run
// tell it is left over), registered with TExitCleanup. Raises Exception when it cannot.
std::string MakePrivateTempFolder(const std::string& prefix);
// Removes the user's "<prefix>-<pid>-XXXXXX" folders of processes that no longer exist.
void RemoveStaleTempFolders(const std::string& prefix);
