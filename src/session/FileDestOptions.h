/*
 * Declares a file destination in two parts: TDestFileOptions, the saved path and encoding, and
 * TFileDestOptions, which owns that part, the export options made for its destination type and a
 * date format matcher built over their table struct. The accessors return references or raw
 * pointers into these owned members, so those stay valid only while the TFileDestOptions lives.
 */
#pragma once
// A destination that is a file: its path and encoding, the export options of its
// format and the destination columns.
#include <memory>
#include <string>

#include "session/DestOptions.h"
#include "session/FileExportOptions.h"

class TConvertSessionObjectFactory;
class TFileDateFormatMatcher;

class TDestFileOptions : public TDataConvertModel {
public:
    std::string DestFile;
    std::string Encoding;  // "ANSI", "UTF-8", "UTF-8 + BOM", "Unicode"

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    // "DestFile" falls back to "DataFile", "Encoding" to "UseUnicode".
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
};

class TFileDestOptions : public TDestOptions {
public:
    TFileDestOptions(const std::string& destType, TConvertSessionObjectFactory* factory);
    ~TFileDestOptions() override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;

    void PrepareDataWriter() override;
    bool NeedRefreshAfterNTo1First() override;
    void RefreshAfterNTo1First(const std::vector<std::string>& columnNames) override;
    std::string Description() override;
    std::string TargetName() override;

    const std::string& DestType() const { return FDestType; }
    TDestFileOptions& FileOptions() { return FFileOptions; }
    TFileExportOptions* ExportOptions() const { return FExportOptions.get(); }
    TFileDateFormatMatcher* DateFormatMatcher() const { return FDateFormatMatcher.get(); }
    // A reference into FFileOptions: assigning through it changes what SaveToFile writes.
    std::string& DestFile() { return FFileOptions.DestFile; }
    std::string& Encoding() { return FFileOptions.Encoding; }

private:
    // The destination type passed to the factory to make FExportOptions.
    std::string FDestType;
    TDestFileOptions FFileOptions;
    std::unique_ptr<TFileExportOptions> FExportOptions;
    std::unique_ptr<TFileDateFormatMatcher> FDateFormatMatcher;
};
