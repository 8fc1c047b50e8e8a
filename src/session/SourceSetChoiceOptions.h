#pragma once
// The choice of items of a set source: a schema and the tables chosen in it.
#include <memory>
#include <string>
#include <vector>

#include "session/DataConvertModel.h"
#include "session/TableSourceOptions.h"

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
public:
    virtual std::string SourceNameOf(const std::string& name) { return name; }
    virtual std::string DestNameOf(const std::string& name) { return name; }
    virtual std::string GetFirstItem() = 0;
    virtual int ItemCount() = 0;
    virtual void ConfigItem(TSourceOptions* source, int index) = 0;
    virtual int IndexOfItem(const std::string& name) = 0;
    virtual std::vector<std::string> GetItems() = 0;
    virtual std::string GetSchemaText() = 0;
    virtual std::string ItemNameOf(const std::string& name) { return name; }
    virtual void Refresh() {}
};

// The item names a set session chooses: "SelectedItems", else "SelectedTables", "Tables",
// "Collections", then the included names of "TableMaps". The item map and the source
// choice both read them here, so that they agree on older files.
std::vector<std::string> ReadSessionItemNames(const std::string& fileName, const std::string& section);

class TSourceItemsOptions : public TDataConvertModel {
public:
    std::vector<std::string> SelectedItems;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
};

class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
public:
    TSchemaChoiceOptions();
    ~TSchemaChoiceOptions() override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;

    std::string GetFirstItem() override;
    int ItemCount() override;
    void ConfigItem(TSourceOptions* source, int index) override;
    int IndexOfItem(const std::string& name) override;
    std::vector<std::string> GetItems() override;
    std::string GetSchemaText() override;

    TSourceSchemaOptions& SchemaOptions() { return *FSchemaOptions; }
    TSourceItemsOptions& ItemsOptions() { return *FItemsOptions; }

private:
    std::unique_ptr<TSourceSchemaOptions> FSchemaOptions;
    std::unique_ptr<TSourceItemsOptions> FItemsOptions;
};
