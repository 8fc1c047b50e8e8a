#pragma once
// The database reader: runs the source's SQL on a connection of the access layer,
// counts the rows and returns every value as text.
#include <memory>
#include <string>

#include "engine/DBReader.h"

class TUniConnection;
class TUniQuery;
class TUniScript;
class TDBHelper;

class TUniDBReader : public TDBReader {
public:
    TUniDBReader();
    ~TUniDBReader() override;

    void Open() override;
    void Close() override;
    void OpenFirst(int rowCount) override;
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    std::string FieldName(int index) override;
    std::string Value(int index) override;
    std::string FilteredValue(int index) override;
    void FilteredNative(int index, TNativeValue& value, std::string& buffer) override;
    bool FilteredNativeRow(TNativeValue* values, int count) override;
    void SetFetchRows(int rows) override;
    int GetFetchRows() override;
    virtual void CalcRecordCount();
    virtual void SetConnection(TUniConnection* connection);

    TUniQuery* Query() const { return FQuery.get(); }
    TDBHelper* Helper() const { return FHelper.get(); }

private:
    void NewQuery();
    std::unique_ptr<TUniQuery> FQuery;
    std::unique_ptr<TUniScript> FScript;
    std::unique_ptr<TDBHelper> FHelper;
    TUniConnection* FConnection = nullptr;
    // Whether the query's first FRowColumns columns can be read a row at once (no binary
    // column, whose text is made here); -1: not looked at since the query opened.
    int FRowColumns = -1;
    bool FRowReadable = false;
};
