/*
 * Declares the schema part, the table part, and the combined table-source options that own one of
 * each. Accessors let callers edit either part, and SetSchema changes the schema in both at once.
 */
#pragma once
// A source that reads one table or view of a schema.
#include <memory>
#include <string>
#include <vector>

#include "session/SourceOptions.h"

class TDBHelper;
class TDBReader;

// Schema choice with the table list it offers.
class TSourceSchemaOptions : public TDataConvertModel {
public:
    TSourceSchemaOptions();
    std::string SourceSchema;
    bool ShowViews = false;
    std::vector<std::string> TableNames;  // tables, then views when ShowViews

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void FillTableNames();
};

// Table choice; only SourceTable is saved, loaded and compared.
class TSourceTableOptions : public TDataConvertModel {
public:
    std::string SourceTable;
    std::string SourceSchema;  // copies from the schema options
    // Never saved by this part; the combined options' LoadFromFile copies it from the schema part.
    bool ShowViews = false;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
};

class TTableSourceOptions : public TSourceOptions {
public:
    TTableSourceOptions();
    ~TTableSourceOptions() override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void Describe(std::string& text) override;

    void CreateTableStruct() override;
    TDataReader* DataReader() override;
    std::unique_ptr<TDataReader> CreateReader() override;
    void ConfigureReader() override;
    void ConfigureReaderForAll() override;
    void FillStruct() override;
    std::vector<std::string> GetSelectedNames() override;
    std::string GetSourceText() override;
    std::string GetItemName() override;
    void SetItemName(const std::string& name) override;
    // Virtual, so ConfigureReader uses an override's query in place of the column-list select.
    virtual std::string GetSelectSql();

    bool CanReadStructure() override;
    TSourceSchemaOptions& SchemaOptions() { return *FSchemaOptions; }
    TSourceTableOptions& TableOptions() { return *FTableOptions; }
    void SetSchema(const std::string& schema);
    // True after LoadFromFile took the column selection from SelectedFields or UnloadFields of the
    // "unload" section.
    bool LegacyNames() const { return FLegacyNames; }

private:
    TDBReader* DBReader();
    TDBHelper& Helper();
    std::string GetSelectAllSql();
    // Created by Helper on first use.
    std::unique_ptr<TDBHelper> FHelper;
    std::string QualifiedName();
    bool FLegacyNames = false;
    // Both parts are made in the constructor and never reset, so the accessors and methods
    // dereference them without checks.
    std::unique_ptr<TSourceSchemaOptions> FSchemaOptions;
    std::unique_ptr<TSourceTableOptions> FTableOptions;
};
