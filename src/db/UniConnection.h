#pragma once
// Our database access layer: connections, queries, scripts and metadata over the
// client libraries of each database (a provider per database, registered by name).
// Every value is available as text in the forms documented in docs/values.md.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Exception.h"
#include "base/StrUtil.h"

// Field kinds (named as the row writer and the dialect know them).
enum TFieldType {
    ftUnknown,
    ftString, ftWideString, ftFixedChar, ftFixedWideChar, ftMemo, ftWideMemo, ftGuid,
    ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftAutoInc, ftLargeint,
    ftShortint, ftFMTBcd, ftByte, ftLongWord, ftExtended, ftSingle,
    ftDate, ftTime, ftDateTime, ftTimeStamp, ftTimeStampOffset,
    ftBytes, ftVarBytes, ftBlob, ftOraBlob, ftOraClob,
};
const char* FieldTypeName(TFieldType type);
// The kinds whose values the row writer may store as numbers.
bool IsNumericFieldType(TFieldType type);

// Case-insensitive name -> value options ("Direct", "UseUnicode", "FetchAll", ...).
using TSpecificOptions = std::map<std::string, std::string, TTextLess>;

struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;        // characters or bytes where known
    int Precision = 0;   // numeric precision where known
    int Scale = 0;
    std::string NativeType;  // the database's own type name ("NUMBER(10,0)", "int8", "TEXT")
};

// ---- What a provider implements -------------------------------------------------

struct TConnectParams {
    std::string Username, Password, Server, Database;
    int Port = 0;
    TSpecificOptions Options;
};

struct TCursorOptions {
    int FetchRows = 50;        // rows per round trip
    bool TrimFixedChar = false;
};

// A value in the kind the provider holds it, for callers that store numbers as
// numbers: rendering them as text only to parse them back costs a large export
// much of its time. Text views stay valid until the next Fetch.
struct TNativeValue {
    enum TKind : unsigned char { nvNull, nvInteger, nvFloat, nvText };
    TKind Kind = nvNull;
    std::int64_t Integer = 0;
    double Float = 0;
    std::string_view Text;
};

// An open statement: forward-only rows, values as text. Text views stay valid until
// the next Fetch or the cursor's destruction.
class TProviderCursor {
public:
    virtual ~TProviderCursor() = default;
    virtual bool ReturnsRows() const = 0;
    virtual std::int64_t RowsAffected() const = 0;
    virtual const std::vector<TFieldDef>& Fields() const = 0;
    virtual bool Fetch() = 0;  // moves to the next row; false at the end
    virtual bool IsNull(int index) const = 0;
    virtual std::string_view Text(int index) = 0;  // "" for NULL
    // Raw bytes of a binary value (the text is upper-case hex).
    virtual std::string Bytes(int index) { return std::string(Text(index)); }
    // The value natively where the provider has it so (default: its text).
    virtual void Native(int index, TNativeValue& value) {
        if (IsNull(index)) {
            value.Kind = TNativeValue::nvNull;
            return;
        }
        value.Kind = TNativeValue::nvText;
        value.Text = Text(index);
    }
};

class TProviderConnection {
public:
    virtual ~TProviderConnection() = default;
    virtual void Connect(const TConnectParams& params) = 0;  // raises on failure
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    virtual std::string ServerVersion() = 0;
    virtual std::unique_ptr<TProviderCursor> Execute(const std::string& sql, const TCursorOptions& options) = 0;
    // Number of rows a query returns, without fetching them into memory.
    virtual std::int64_t CountRows(const std::string& sql);
    // Metadata kind "Tables": names of tables or views ("TABLE"/"VIEW") of a schema.
    virtual std::vector<std::string> GetTables(const std::string& catalog, const std::string& schema,
                                               const std::string& tableType) = 0;
};

// The statement without trailing blanks and ";" (for wrapping it in another statement).
std::string StripStatementEnd(const std::string& sql);

// Providers by name ("Oracle", "PostgreSQL", "SQLite"); names compare without case.
class TUniProviders {
public:
    using TFactory = std::function<std::unique_ptr<TProviderConnection>()>;
    static void Register(const std::string& providerName, TFactory factory);
    static bool IsRegistered(const std::string& providerName);
    static std::unique_ptr<TProviderConnection> Create(const std::string& providerName);  // raises when unknown
};

// ---- What the program uses ------------------------------------------------------

class TUniQuery;

class TUniConnection {
public:
    TUniConnection();
    ~TUniConnection();
    std::string ProviderName;
    std::string Username, Password, Server, Database;
    int Port = 0;
    bool LoginPrompt = false;
    TSpecificOptions SpecificOptions;

    void Connect();  // raises on failure
    void Open() { Connect(); }
    void Close() { Disconnect(); }
    void Disconnect();
    bool Connected() const;
    // Raises "Connection is not connected" when closed.
    std::string GetServerVersion();
    TProviderConnection* Provider() const { return FProvider.get(); }

private:
    friend class TUniQuery;
    // Queries with an open cursor; closed before the provider goes away.
    std::vector<TUniQuery*> FOpenQueries;
    std::unique_ptr<TProviderConnection> FProvider;
};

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
    int FetchRows = 50;
    TSpecificOptions SpecificOptions;

    void Open();     // after Open the first row is current (Eof when there is none)
    void Execute();  // runs a statement; rows, when it returns any, can be read as after Open
    void ExecSQL() { Execute(); }
    void Close();
    bool Active() const { return FCursor != nullptr; }
    bool Eof() const { return FEof; }
    void Next();
    std::int64_t RecNo() const { return FRecNo; }           // 1-based; 0 before the first
    std::int64_t RecordCount();                             // -1 when unknown (counting off)
    std::int64_t RowsAffected() const;
    bool IsQuery() const;                                   // the statement returned rows
    int FieldCount() const;
    TField& Fields(int index);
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
    TUniConnection* FOpenedOn = nullptr;
    std::unique_ptr<TProviderCursor> FCursor;
    std::vector<TField> FFields;
    bool FEof = true;
    bool FReturnsRows = false;
    std::int64_t FRecNo = 0;
    std::int64_t FRecordCount = -1;
    std::int64_t FRowsAffected = 0;
};

class TUniScript {
public:
    explicit TUniScript(TUniConnection* connection = nullptr);
    TUniConnection* Connection = nullptr;
    // When set, statements run through this query (its connection when Connection is
    // not set) and the last statement that returns rows stays open in it.
    TUniQuery* DataSet = nullptr;
    std::string SQL;
    // Oracle scripts end a PL/SQL block with a "/" line.
    bool OracleBlocks = false;
    // Named substitution placeholders (&name) and their values.
    std::map<std::string, std::string, TTextLess> Macros;
    // eaFail (the default) raises the statement's message, eaAbort stops quietly,
    // eaContinue goes on with the next statement.
    enum TErrorAction { eaAbort, eaContinue, eaFail };
    std::function<void(const std::string& message, TErrorAction& action)> OnError;
    std::function<void(const std::string& statement, std::int64_t rowsAffected)> AfterExecute;

    void Execute();  // raises the statement's message when an error is not continued
    // The statement being run (for the events).
    const std::string& CurrentStatement() const { return FCurrent; }
    // Macro names found in the text, in order of first appearance.
    std::vector<std::string> FindMacros() const;
    static std::vector<std::string> SplitStatements(const std::string& text, bool oracleBlocks);
    std::string ExpandMacros(const std::string& text) const;

private:
    std::string FCurrent;
};

class TUniMetaData {
public:
    explicit TUniMetaData(TUniConnection* connection = nullptr);
    TUniConnection* Connection = nullptr;
    std::string MetaDataKind = "Tables";
    TSpecificOptions Restrictions;  // "TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_TYPE"
    void Open();
    void Close();
    bool Eof() const { return FPos >= FRows.size(); }
    void Next() { ++FPos; }
    // Column "TABLE_NAME" (also "TABLE_SCHEMA", "TABLE_TYPE").
    std::string FieldByName(const std::string& name) const;
    const std::vector<std::string>& Names() const { return FRows; }

private:
    std::vector<std::string> FRows;
    size_t FPos = 0;
};
