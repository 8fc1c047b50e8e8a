#pragma once
// The row reader contract: open, count, go to a 1-based row, step through the rows and
// hand out every column value as text (a NULL is empty text).
#include <memory>
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "db/NativeValue.h"

class TDataReader : public TObject {
public:
    virtual int CurrentIndex();
    virtual std::string PositionText();
    virtual bool HasHeaderRow();
    virtual std::string DebugDescription();
    virtual void Open() = 0;
    virtual void Close() = 0;
    virtual void OpenAll();
    virtual void OpenFirst(int rowCount);
    virtual void GotoIndex(int index) = 0;
    virtual bool HasNext() = 0;
    virtual void Next() = 0;
    virtual std::string FieldName(int index) = 0;
    virtual std::string Value(int index) = 0;
    virtual std::string FilteredValue(int index);
    // FilteredValue in the source's own kind where it has one (numbers as numbers);
    // otherwise the text, held in buffer. Valid until the reader moves on.
    virtual void FilteredNative(int index, TNativeValue& value, std::string& buffer);
    // FilteredNative of the first count columns at once where the reader can; false when
    // it can not (ask them one by one then). A failure raises; the values are then asked
    // one by one, each with its own error.
    virtual bool FilteredNativeRow(TNativeValue* values, int count) {
        (void)values;
        (void)count;
        return false;
    }
    virtual int RecordCount() = 0;
    virtual int FieldCount() = 0;
    virtual bool IsRecordCountUnknown();
    virtual std::string Description() = 0;
    virtual std::string BadFileName() = 0;

protected:
    bool FHasHeaderRow = false;
    int FCurrentIndex = 0;
};

// Forwards to an inner reader it does not own.
class TFilterDataReader : public TDataReader {
public:
    explicit TFilterDataReader(TDataReader* inner) : FInner(inner) {}
    TDataReader* Inner() const { return FInner; }

    int CurrentIndex() override;
    std::string PositionText() override;
    bool HasHeaderRow() override;
    std::string DebugDescription() override;
    void Open() override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    std::string FieldName(int index) override;
    std::string Value(int index) override;
    std::string FilteredValue(int index) override;
    void FilteredNative(int index, TNativeValue& value, std::string& buffer) override;
    int RecordCount() override;
    int FieldCount() override;
    std::string Description() override;
    std::string BadFileName() override;

protected:
    TDataReader* FInner;
};

// Narrows and reorders columns: output column i is the inner column at Columns[i];
// a position of "-1" gives empty text.
class TPartColumnDataReader : public TFilterDataReader {
public:
    TPartColumnDataReader(TDataReader* inner, const std::vector<std::string>& columns);
    std::string FieldName(int index) override;
    std::string Value(int index) override;
    std::string FilteredValue(int index) override;
    void FilteredNative(int index, TNativeValue& value, std::string& buffer) override;
    int FieldCount() override;
    const std::vector<int>& Columns() const { return FColumns; }

private:
    std::vector<int> FColumns;
};

// Owns at most one column wrapper; each request replaces the previous one.
class TPartColumnDataReaderAdapter {
public:
    TDataReader* GetReader(TDataReader* inner, const std::vector<std::string>& columns);

private:
    std::unique_ptr<TPartColumnDataReader> FReader;
};

// Skips and limits rows: starts at inner row StartIndex and yields at most Limit rows.
class TPartRowDataReader : public TFilterDataReader {
public:
    TPartRowDataReader(TDataReader* inner, int startIndex, int limit);
    // Opens the inner reader; a range that starts beyond its last row fails here.
    void Open() override;
    int RecordCount() override;
    int CurrentIndex() override;
    void GotoIndex(int index) override;
    bool HasNext() override;
    bool IsRecordCountUnknown() override;
    int StartIndex() const { return FStartIndex; }
    int Limit() const { return FLimit; }

private:
    int FStartIndex;
    int FLimit;
};
