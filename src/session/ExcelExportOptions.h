#pragma once
// The spreadsheet part of a file destination: sheet, save type, rows per sheet and
// whether an existing file is replaced.
#include <string>

#include "engine/ExcelWriter.h"
#include "session/FileExportOptions.h"

class TMyIniFile;

// The sheet-look keys ("DateCells", "NumberFormats", "HeaderStyle", "FreezeHeader",
// "AutoFilter", "FitColumns"): written "1" only when on, so files that never named them
// stay as they were; a key turned off is removed.
void SaveSheetLook(const std::string& fileName, const std::string& section, const TSheetLook& look);
TSheetLook LoadSheetLook(const TMyIniFile& ini, const std::string& section);

class TExcelExportOptions : public TFileExportOptions {
public:
    static constexpr int DefaultRecordLimit = 65536;

    std::string SheetName;
    std::string SaveType;  // "Replace", or rows are added to an existing sheet
    int RecordLimit = DefaultRecordLimit;
    bool ReplaceExistFile = false;
    TSheetLook Look;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;

    std::unique_ptr<TDataWriter> NewDataWriter() override;
    void ConfigDataWriter() override;
    std::string Description() override { return "Sheet: " + SheetName; }
};
