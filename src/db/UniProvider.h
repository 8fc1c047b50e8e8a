#pragma once
// The access layer (Uni*): what a provider implements: a connection to one kind of database
// through its client library, and the cursors of the statements it runs. Providers register by
// name.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/FieldTypes.h"
#include "db/NativeValue.h"
#include "db/SpecificOptions.h"

struct TConnectParams {
    std::string Username, Password, Server, Database;
    int Port = 0;
    TSpecificOptions Options;
};

struct TCursorOptions {
    int FetchRows = 50;        // rows per round trip
    bool TrimFixedChar = false;
    // The text is one statement the program built from names (a table's rows, a count):
    // a second statement in it is refused, never run.
    bool SingleStatement = false;
    // The caller reads every row (an export): the provider may fetch ahead while the rows
    // already there are used, in batches that grow from FetchRows.
    bool ReadAhead = false;
};

// An open statement: forward-only rows, values as text. Text views stay valid until
// the next Fetch or the cursor's destruction.
class TProviderCursor {
public:
    virtual ~TProviderCursor() = default;
    virtual bool ReturnsRows() const = 0;
    virtual std::int64_t RowsAffected() const = 0;
    virtual const std::vector<TFieldDef>& Fields() const = 0;
    // Moves to the next row; false at the end. A failure never leaves the previous row
    // current: EDBFatalReadError (db/DBErrors.h) when the cursor can not go on (the
    // connection is lost, the server ended the cursor); any other exception when that
    // one row could not be read, the cursor being past it.
    virtual bool Fetch() = 0;
    virtual bool IsNull(int index) const = 0;
    virtual std::string_view Text(int index) = 0;  // "" for NULL
    // Raw bytes of a binary value (the text is upper-case hex).
    virtual std::string Bytes(int index) { return std::string(Text(index)); }
    // Whether Bytes gives the value's raw bytes rather than its text.
    virtual bool IsBinary(int index) { (void)index; return false; }
    // The value natively where the provider has it so (default: its text). Not inlined
    // into callers that guess this target: it would weigh on every value of theirs.
    [[gnu::noinline]] virtual void Native(int index, TNativeValue& value) {
        if (IsNull(index)) {
            value.Kind = TNativeValue::nvNull;
            return;
        }
        value.Kind = TNativeValue::nvText;
        value.Text = Text(index);
    }
    // Native of the row's first count values at once (default: one by one); raises what
    // Native raises, leaving the values after the failed one as they were.
    virtual void NativeRow(TNativeValue* values, int count) {
        for (int i = 0; i < count; ++i) Native(i, values[i]);
    }
};

// A value bound to a parameter of a statement: values never become part of the SQL text.
struct TParamValue {
    enum TKind : unsigned char { pvNull, pvText, pvInteger, pvFloat, pvBytes };
    TKind Kind = pvNull;
    std::string Text;  // the text, a number's text, or the raw bytes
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
    // One statement with bound parameters (marked by ParamMarker); returns the rows it
    // affected. The base raises: a provider that binds values says so by overriding it.
    virtual std::int64_t ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params);
    virtual std::string ParamMarker(int index) const;  // 1-based; "?" + index by default
    // A condition true when the column holds the parameter's value, NULL matching NULL.
    virtual std::string MatchesParam(const std::string& quotedColumn, const std::string& marker) const;
    // Names the tables and columns of fields that carry only the provider's keys of them.
    virtual void ResolveOrigins(std::vector<TFieldDef>& fields);
    // A transaction of the program's own; inside one the user began it is a savepoint. The
    // base raises, as ExecuteWithParams does.
    virtual void StartTransaction();
    virtual void Commit();
    virtual void Rollback();
    // Metadata kind "Tables": names of tables or views ("TABLE"/"VIEW") of a schema.
    virtual std::vector<std::string> GetTables(const std::string& catalog, const std::string& schema,
                                               const std::string& tableType) = 0;
    // Its cursors may be read on another thread than the one that opened them, one
    // thread at a time (see ThreadedReadCursor.h).
    virtual bool ReadsOnAnyThread() const { return false; }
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
