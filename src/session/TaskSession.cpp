#include "session/TaskSession.h"

#include <filesystem>

#include "platform/Folders.h"
#include "platform/Registry.h"

namespace {
std::string& RecentStoreFile() {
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

void TTaskSession::SaveToFile(const std::string& fileName) {
    FFileName = fileName;
    if (FileExists(fileName)) {
        // The previous content stays in the backup; a failed copy does not stop the save.
        std::error_code ec;
        std::filesystem::copy_file(fileName, fileName + ".bak", std::filesystem::copy_options::overwrite_existing, ec);
    }
    AddToRecentList(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
    FFileName = fileName;
    AddToRecentList(fileName);
}
