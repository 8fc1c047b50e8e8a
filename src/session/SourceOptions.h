#pragma once
// What an export reads: the base of every single-item source, with the column choice,
// the source's column names, up to ten sample rows, the reader and the table structure.
#include <memory>
#include <string>
#include <vector>

#include "engine/DataReader.h"
#include "session/DataConvertModel.h"
#include "session/TableStruct.h"

class TDBObjectFactory;
class TDBDictionary;
class TDBHelper;
class TUniConnection;

#include "session/GlobalFactories.h"

class TSourceOptions : public TDataConvertModel {
public:
    TSourceOptions();
    ~TSourceOptions() override;

    std::string SetType = "SetType1To1";
    std::string ItemName;
    std::string ItemCaption;
    bool MapColumns = false;
    std::vector<std::string> Columns;  // selected positions, 0-based decimal texts
    std::vector<std::string> SelectedColumnNames;
    std::vector<std::string> FieldNames;
    std::vector<std::vector<std::string>> SampleRows;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void AfterLoad() override;
    void Describe(std::string& text) override;

    virtual void CreateTableStruct();
    virtual TDataReader* DataReader();
    virtual std::unique_ptr<TDataReader> CreateReader() = 0;
    virtual void ConfigureReader() = 0;
    virtual void ConfigureReaderForAll();
    virtual void FillStruct() {}
    virtual std::vector<std::string> GetSelectedNames();
    virtual void CheckColumns();
    virtual bool MatchByNames() { return true; }
    virtual void BeforeRefresh() {}
    virtual int IndexOfField(const std::string& name);
    virtual void RefreshStruct() { FillStruct(); }
    virtual std::string GetSourceText() = 0;
    virtual std::string GetItemName() = 0;
    virtual void SetItemName(const std::string& name) = 0;

    void PrepareConvert();
    void SelectAllColumns();
    void ReadStructure();
    // ReadStructure where the columns are only shown or looked ahead at: a source that
    // can not be read fails its own item when it runs, with the same error, and leaves
    // the other items to run.
    void ReadStructureForView();

    TDataReader* Reader();  // created on first use
    TTableStruct* TableStruct() const { return FTableStruct.get(); }
    // Whether there is something to read (a database and an item); without it the
    // structure is left empty.
    virtual bool CanReadStructure();

protected:
    void DescribeFieldTypes(std::string& text);
    // The structure of a database source: field types and the date formats of its database.
    void CreateDBTableStruct();
    std::unique_ptr<TDataReader> FReader;
    std::unique_ptr<TTableStruct> FTableStruct;
    TPartColumnDataReaderAdapter FColumnReader;
};

// The database bundle of the source and its dictionary (none without a source database).
TDBObjectFactory* SourceDBFactory();
TDBDictionary* SourceDictionary();
TUniConnection* SourceConnection();
// The SQL dialect of the source database (the neutral one without a source database).
std::unique_ptr<TDBHelper> NewSourceDBHelper();
// Runs a query for its columns only (no count, forward only, one row per fetch) and
// fills the names and field kinds of the structure.
void FillStructFromQuery(TTableStruct& ts, const std::string& sql);
