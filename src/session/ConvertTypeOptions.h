#pragma once
// The convert type of a session, which selects every other class of it.
#include <memory>
#include <string>

#include "session/DataConvertModel.h"

class TConvertTypeOptions : public TDataConvertModel {
public:
    std::string ConvertType;      // "TableToExcel", "QueryToExcel", "TableSetToExcel", "TableSetToExcelSet"
    std::string SourceType;       // "Table", "Query", "TableSet"
    std::string DestType;         // "Excel", "ExcelSet"
    std::string SourceStoreType;  // always empty here

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void Describe(std::string& text) override;

    bool Is1To1() const;
    bool IsNTo1() const;
    bool IsNToN() const;
    std::string Describe();

    static std::unique_ptr<TConvertTypeOptions> FromConvertType(const std::string& convertType);
    // None when the file has no recognised section or lacks a source or destination type.
    static std::unique_ptr<TConvertTypeOptions> FromSessionFile(const std::string& fileName);
    std::unique_ptr<TConvertTypeOptions> Clone() const;

    // Helpers on type texts.
    static bool HasSet(const std::string& type);
    static std::string ItemTypeOf(const std::string& setType);  // "TableSet" -> "Table"
    static std::string ItemsNoun(const std::string& sourceType);
};
