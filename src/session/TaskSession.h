#pragma once
// The session-file part of a session: its file, file filter, default extension,
// section name and the list of recently used session files of its kind.
#include <memory>
#include <string>

#include "app/RttiUtil.h"

class TMruList;

// Settings of a convert type's session files.
struct TSessionFileSetting {
    std::string RecentListKey;
    std::string FileFilter;
    std::string DefaultExt;  // without dot
    std::string SectionName;
};

inline constexpr const char* kSheetmereRegKey = "Software\\Quorvane\\Sheetmere\\";

class TTaskSession : public TObject {
public:
    TTaskSession();
    ~TTaskSession() override;

    virtual void SaveToFile(const std::string& fileName);
    virtual void LoadFromFile(const std::string& fileName);
    virtual bool Equals(TTaskSession* other) = 0;
    virtual void WriteModels(const std::string& fileName) = 0;
    virtual bool IsBlank() = 0;
    virtual std::unique_ptr<TTaskSession> NewSameType() = 0;
    virtual void Describe(std::string& text) = 0;

    void ApplySetting(const TSessionFileSetting& setting);

    const std::string& RecentListKey() const { return FRecentListKey; }
    const std::string& FileFilter() const { return FFileFilter; }
    const std::string& DefaultExt() const { return FDefaultExt; }
    const std::string& SectionName() const { return FSectionName; }
    const std::string& FileName() const { return FFileName; }
    // Session files of this kind, newest first.
    TMruList* RecentList() const { return FRecentList.get(); }
    // The registry store the recent lists live in ("" for the user's own).
    static void SetRecentStoreFile(const std::string& storeFile);

protected:
    void AddToRecentList(const std::string& fileName);
    // After the save: the backup SaveToFile made goes again when the file came out the same.
    void DropUnchangedBackup(const std::string& fileName);
    bool FBackupMade = false;
    std::unique_ptr<TMruList> FRecentList;
    std::string FRecentListKey;
    std::string FFileFilter;
    std::string FDefaultExt;
    std::string FSectionName;
    std::string FFileName;
};
