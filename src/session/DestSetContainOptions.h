#pragma once
// How a session with many targets places its items: each table into a file of its own
// in a folder, or each into a sheet of one file.
#include <string>
#include <vector>

#include "engine/ExcelWriter.h"
#include "session/DataConvertModel.h"

class TFileDestOptions;

class TDestSetContainOptions : public TDataConvertModel {
public:
    // Configures the item's destination for the item's source and destination names.
    virtual void ApplyToItem(TFileDestOptions* item, const std::string& sourceName, const std::string& destName) = 0;
    virtual std::string Description() = 0;
    // A run over the items starts (the first item is about to be set up).
    virtual void BeginItems() {}
};

class TExcelDestSetContainOptions : public TDestSetContainOptions {
public:
    TExcelDestSetContainOptions();

    std::string DestFolder;  // "1 Table 1 File"
    std::string DestFile;    // "1 Table 1 Sheet"
    std::string Encoding;
    std::string FileType;    // "Xls (Excel)" or "Xlsx (Excel 2007)"
    std::string StoreType = "1 Table 1 File";
    int RecordLimit = 65536;
    TSheetLook Look;  // given to every item

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void ApplyToItem(TFileDestOptions* item, const std::string& sourceName, const std::string& destName) override;
    std::string Description() override;
    void BeginItems() override { FUsedSheetNames.clear(); }

    static std::string DefaultDestFolder();
    // "xls", "xlsx", or empty for an unknown file type.
    static std::string FileTypeExt(const std::string& fileType);

private:
    // Sheets the items of this run took in the one file ("1 Table 1 Sheet").
    std::vector<std::string> FUsedSheetNames;
};
