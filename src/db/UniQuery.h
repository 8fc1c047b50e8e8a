#pragma once
// The access layer (Uni*): one statement on a connection and its rows, read forward; the fields
// of the current row.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/FieldTypes.h"
#include "db/SpecificOptions.h"
#include "db/UniProvider.h"

class TUniConnection;
class TUniQuery;

class TField {
public:
    const std::string& FieldName() const { return FDef->Name; }
    TFieldType DataType() const { return FDef->DataType; }
    const TFieldDef& Def() const { return *FDef; }
    int Index() const { return FIndex; }
    bool IsNull() const;
    std::string AsString() const;
    std::string_view AsStringView() const;
    // The value as the provider holds it; the text of an integer or float kind is
    // what FormatInt64 or FormatDouble write.
    void AsNative(TNativeValue& value) const;
    std::string AsBytes() const;
    std::int64_t AsInteger() const;  // raises when the text is not an integer
    double AsFloat() const;
    // Date, date-time and time values as a day number from 1899-12-30 with the time as
    // the fraction (0 for NULL); raises when the text is not a date or time.
    double AsDateTime() const;
    // Writes the raw value (LOB) to a file.
    void SaveToFile(const std::string& fileName) const;

private:
    friend class TUniQuery;
    TUniQuery* FQuery = nullptr;
    const TFieldDef* FDef = nullptr;
    int FIndex = 0;
};

class TUniQuery {
public:
    explicit TUniQuery(TUniConnection* connection = nullptr);
    ~TUniQuery();
    TUniConnection* Connection = nullptr;
    std::string SQL;
    bool TrimFixedChar = false;
    bool QueryRecCount = false;   // count the rows on open
    bool UniDirectional = true;
    bool SingleStatement = false;  // see TCursorOptions
    bool ReadAhead = false;        // see TCursorOptions
    int FetchRows = 50;
    TSpecificOptions SpecificOptions;

    void Open();     // after Open the first row is current (Eof when there is none)
    void Execute();  // runs a statement; rows, when it returns any, can be read as after Open
    void ExecSQL() { Execute(); }
    void Close();
    bool Active() const { return FCursor != nullptr; }
    bool Eof() const { return FEof; }
    // Raises what the cursor's Fetch raises; after EDBFatalReadError the query is at its end.
    void Next();
    std::int64_t RecNo() const { return FRecNo; }           // 1-based; 0 before the first
    std::int64_t RecordCount();                             // -1 when unknown (counting off)
    std::int64_t RowsAffected() const;
    bool IsQuery() const;                                   // the statement returned rows
    int FieldCount() const;
    // Asked for every value of an export: inline.
    TField& Fields(int index) {
        if (index < 0 || index >= static_cast<int>(FFields.size())) OutOfBounds(index);
        return FFields[static_cast<std::size_t>(index)];
    }
    TField* FindField(const std::string& name);
    TField& FieldByName(const std::string& name);           // raises "Field 'X' not found"
    TProviderCursor* Cursor() const { return FCursor.get(); }

private:
    friend class TUniScript;
    friend class TField;
    void Start(bool requireRows);
    void Attach(std::unique_ptr<TProviderCursor> cursor);
    // Takes the open result of another query (a script statement that returned rows).
    void TakeOver(TUniQuery& other);
    [[noreturn]] static void OutOfBounds(int index);
    TUniConnection* FOpenedOn = nullptr;
    std::unique_ptr<TProviderCursor> FCursor;
    std::vector<TField> FFields;
    bool FEof = true;
    bool FReturnsRows = false;
    std::int64_t FRecNo = 0;
    std::int64_t FRecordCount = -1;
    std::int64_t FRowsAffected = 0;
};

// Asked for every value of an export: inline.
inline void TField::AsNative(TNativeValue& value) const {
    if (FQuery->FEof || !FQuery->FCursor) {
        value.Kind = TNativeValue::nvNull;
        return;
    }
    FQuery->FCursor->Native(FIndex, value);
}
