/*
 * Tracks a session's file name and its recently used list, and keeps a .bak copy of the previous
 * file content when saving. ApplySetting must run first, because the recent list exists only after
 * it. SaveToFile makes the backup before the models are written, and DropUnchangedBackup, called
 * after writing, removes the backup when the content came out the same.
 */
#include "session/TaskSession.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Folders.h"
#include "platform/Registry.h"

namespace {
std::string& RecentStoreFile() {
    // One store path shared by every session; SetRecentStoreFile must run before ApplySetting,
    // which passes this path to the new list.
    static std::string file;
    return file;
}
}  // namespace

void TTaskSession::SetRecentStoreFile(const std::string& storeFile) { RecentStoreFile() = storeFile; }

TTaskSession::TTaskSession() = default;
TTaskSession::~TTaskSession() = default;

void TTaskSession::ApplySetting(const TSessionFileSetting& setting) {
    FRecentListKey = kSheetmereRegKey + setting.RecentListKey;
    FRecentList = std::make_unique<TMruList>(FRecentListKey, 10, RecentStoreFile());
    FFileFilter = setting.FileFilter;
    FDefaultExt = setting.DefaultExt;
    FSectionName = setting.SectionName;
}

void TTaskSession::AddToRecentList(const std::string& fileName) {
    if (FRecentList) FRecentList->Add(fileName);
}

namespace {
std::string WholeFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Text made only of spaces, tabs and line breaks counts as blank, so such a file gets no backup.
bool IsBlankText(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }
}  // namespace

void TTaskSession::SaveToFile(const std::string& fileName) {
    FFileName = fileName;
    FBackupMade = false;
    // The previous content stays in the backup; a failed copy does not stop the save. An
    // empty file has nothing to keep.
    if (FileExists(fileName) && !IsBlankText(WholeFile(fileName))) {
        std::error_code ec;
        std::filesystem::copy_file(fileName, fileName + ".bak", std::filesystem::copy_options::overwrite_existing, ec);
        FBackupMade = !ec;
    }
    AddToRecentList(fileName);
}

void TTaskSession::DropUnchangedBackup(const std::string& fileName) {
    if (!FBackupMade) return;
    FBackupMade = false;
    std::string backup = fileName + ".bak";
    // The backup goes only when both files are byte-for-byte equal; a failed removal is ignored.
    if (WholeFile(backup) == WholeFile(fileName)) {
        std::error_code ec;
        std::filesystem::remove(backup, ec);
    }
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
    FFileName = fileName;
    AddToRecentList(fileName);
}
