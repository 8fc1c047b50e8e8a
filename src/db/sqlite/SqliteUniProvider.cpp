/*
 * Implements the SQLite provider: it opens an existing database file, runs SQL text through
 * prepared statements and exposes the results through a cursor that reads values straight from the
 * statement. Execute prepares the statements one after another and drains all but the last. It
 * hands the last one to a TSqliteCursor, whose Start steps it once so column kinds can be taken
 * from the first row. ExecuteWithParams binds positional values to a single statement. The
 * transaction methods use a savepoint when a transaction is already open on the connection.
 */
#include "db/sqlite/SqliteUniProvider.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/ValueText.h"
#include "base/StrUtil.h"

// Registration runs during static initialisation; the comma expression makes the call yield true
// so that it can initialise a constant.
static const bool kSqliteRegistered =
    (TUniProviders::Register("SQLite", [] { return std::make_unique<TSqliteUniProvider>(); }), true);

namespace {

bool Has(const std::string& s, const char* what) {
    return s.find(what) != std::string::npos;
}

// Skips blanks, comments and empty statements; true when code follows.
bool HasMoreStatements(const char* p, const char* end) {
    while (p < end) {
        // A ';' is skipped like a blank, so a tail of " ; ;" holds no further statement.
        if (std::isspace(static_cast<unsigned char>(*p)) || *p == ';') {
            ++p;
        } else if (p + 1 < end && p[0] == '-' && p[1] == '-') {
            while (p < end && *p != '\n') ++p;
        } else if (p + 1 < end && p[0] == '/' && p[1] == '*') {
            // An unclosed block comment runs to the end of the text, so nothing after it counts as
            // code.
            const char* e = static_cast<const char*>(memmem(p + 2, end - p - 2, "*/", 2));
            p = e ? e + 2 : end;
        } else {
            return true;
        }
    }
    return false;
}

// Owns one prepared statement and finalizes it on destruction, while the connection handle is only
// borrowed. Start must run once before any other call. FPending marks that Start already stepped
// to the first row, which the first Fetch then returns without stepping. Each Fetch raises FRow,
// which stamps the per-column slots so that IsBinary can reuse what Native found.
class TSqliteCursor : public TProviderCursor {
public:
    TSqliteCursor(sqlite3* db, sqlite3_stmt* stmt, const TCursorOptions& options)
        : FDb(db), FStmt(stmt), FTrim(options.TrimFixedChar) {}
    ~TSqliteCursor() override {
        if (FStmt) sqlite3_finalize(FStmt);
    }

    // Runs the statement to its first row (or its end); raises the library's message.
    void Start(std::int64_t changesBefore) {
        // A null statement comes from text with no code, such as an empty string or only a
        // comment; the cursor then has no fields and no rows.
        if (!FStmt) {
            FDone = true;
            return;
        }
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) {
            FPending = true;
        } else if (rc == SQLITE_DONE) {
            FDone = true;
        } else {
            throw Exception(sqlite3_errmsg(FDb));
        }
        // The change count is taken only if the total moved during this step, so a plain select
        // reports 0 rather than the count left by an earlier statement.
        if (sqlite3_total_changes64(FDb) != changesBefore) FRowsAffected = sqlite3_changes64(FDb);
        int count = sqlite3_column_count(FStmt);
        FFields.resize(count);
        FSlots.resize(count);
        for (int i = 0; i < count; ++i) {
            TFieldDef& f = FFields[i];
            const char* name = sqlite3_column_name(FStmt, i);
            f.Name = name ? name : "";
            const char* declared = sqlite3_column_decltype(FStmt, i);
            f.NativeType = declared ? declared : "";
            // ftUnknown comes back only for an empty declared type, as for an expression column.
            f.DataType = TSqliteUniProvider::KindOfDeclaredType(f.NativeType, &f.Size, &f.Precision, &f.Scale);
            if (f.DataType == ftUnknown) {
                // An expression: the kind of its first value.
                switch (FPending ? sqlite3_column_type(FStmt, i) : SQLITE_NULL) {
                case SQLITE_INTEGER: f.DataType = ftLargeint; break;
                case SQLITE_FLOAT: f.DataType = ftFloat; break;
                case SQLITE_BLOB: f.DataType = ftBlob; break;
                default: f.DataType = ftString; break;
                }
            }
            FSlots[i].Trim = FTrim && f.DataType == ftFixedChar;
            // Origin names exist only for a column read straight from a table; expression columns
            // leave the base fields empty.
            if (const char* table = sqlite3_column_table_name(FStmt, i)) {
                const char* schema = sqlite3_column_database_name(FStmt, i);
                const char* column = sqlite3_column_origin_name(FStmt, i);
                f.BaseSchema = schema ? schema : "";
                f.BaseTable = table;
                f.BaseColumn = column ? column : "";
            }
        }
    }

    bool ReturnsRows() const override { return !FFields.empty(); }
    std::int64_t RowsAffected() const override { return FRowsAffected; }
    const std::vector<TFieldDef>& Fields() const override { return FFields; }

    // The first call returns the row Start already stepped to; FRow rises on every call, including
    // the final one that returns false.
    bool Fetch() override {
        ++FRow;
        if (FPending) {
            FPending = false;
            return true;
        }
        if (FDone) return false;
        int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW) return true;
        FDone = true;
        // A failed step ends the statement (stepping again would start it over).
        if (rc != SQLITE_DONE) throw EDBFatalReadError(sqlite3_errmsg(FDb));
        return false;
    }

    bool IsNull(int index) const override { return sqlite3_column_type(FStmt, index) == SQLITE_NULL; }

    std::string_view Text(int index) override { return TextOf(index, sqlite3_column_value(FStmt, index)); }

    // One look-up of the column's value, then the cheap value accessors: each column
    // accessor would look it up again (an export reads every value). The connection is
    // used by one thread at a time, so the value needs no lock of the library's.
    void Native(int index, TNativeValue& value) override {
        sqlite3_value* v = sqlite3_column_value(FStmt, index);
        switch (int type = sqlite3_value_type(v)) {
        case SQLITE_NULL:
            value.Kind = TNativeValue::nvNull;
            return;
        case SQLITE_INTEGER:
            value.Kind = TNativeValue::nvInteger;
            value.Integer = sqlite3_value_int64(v);
            return;
        case SQLITE_FLOAT:
            value.Kind = TNativeValue::nvFloat;
            value.Float = sqlite3_value_double(v);
            return;
        case SQLITE_TEXT: {
            // The common text, read here rather than through TextOf's second look at the type.
            TSlot& slot = FSlots[index];
            // With Trim set, only trailing spaces go: 'ab  ' from a CHAR column reads as 'ab'.
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            std::size_t n = static_cast<std::size_t>(sqlite3_value_bytes(v));
            if (slot.Trim)
                while (n > 0 && p[n - 1] == ' ') --n;
            value.Kind = TNativeValue::nvText;
            value.Text = {p, n};
            // Stamping the slot with this row lets IsBinary answer without asking the library
            // again.
            slot.SeenRow = FRow;
            slot.SeenBlob = false;
            return;
        }
        default:
            value.Kind = TNativeValue::nvText;
            // A BLOB comes out as hex text from TextOf, and SeenBlob records that its bytes were
            // binary.
            value.Text = TextOf(index, v);
            FSlots[index].SeenRow = FRow;
            FSlots[index].SeenBlob = type == SQLITE_BLOB;
        }
    }

    // Asked after Native by a reader that keeps the values: Native knows it already.
    bool IsBinary(int index) override {
        const TSlot& slot = FSlots[index];
        // A stamp from an earlier row is stale, so the library is asked instead.
        if (slot.SeenRow == FRow) return slot.SeenBlob;
        return sqlite3_column_type(FStmt, index) == SQLITE_BLOB;
    }

    std::string Bytes(int index) override {
        // A BLOB is copied raw; any other value gives its text form, so an integer 42 yields the
        // two bytes "42".
        if (sqlite3_column_type(FStmt, index) == SQLITE_BLOB) {
            const char* p = static_cast<const char*>(sqlite3_column_blob(FStmt, index));
            return std::string(p, p + sqlite3_column_bytes(FStmt, index));
        }
        return std::string(Text(index));
    }

private:
    // The view points into the slot for numbers and BLOBs and into the library's memory for text,
    // so it holds only until the same column is read again or the statement steps. A NULL reads as
    // an empty view.
    std::string_view TextOf(int index, sqlite3_value* v) {
        TSlot& slot = FSlots[index];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER:
            return {slot.Number, FormatInt64(sqlite3_value_int64(v), slot.Number)};
        case SQLITE_FLOAT:
            return {slot.Number, FormatDouble(sqlite3_value_double(v), slot.Number)};
        case SQLITE_TEXT: {
            const char* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
            size_t n = static_cast<size_t>(sqlite3_value_bytes(v));
            if (slot.Trim)
                while (n > 0 && p[n - 1] == ' ') --n;
            return {p, n};
        }
        case SQLITE_BLOB: {
            const void* p = sqlite3_value_blob(v);
            BytesToHex(static_cast<const unsigned char*>(p), static_cast<std::size_t>(sqlite3_value_bytes(v)), slot.Buffer);
            return slot.Buffer;
        }
        default:
            return {};
        }
    }

    // Scratch space for each result column, so the views handed out for different columns of one
    // row do not overwrite each other.
    struct TSlot {
        char Number[kNumberTextSize];
        std::string Buffer;
        bool Trim = false;
        // The row (FRow) whose value Native found to be a BLOB or a text, and which.
        std::uint64_t SeenRow = 0;
        bool SeenBlob = false;
    };
    sqlite3* FDb;
    sqlite3_stmt* FStmt;
    bool FTrim;
    bool FPending = false;
    bool FDone = false;
    std::uint64_t FRow = 0;  // Fetch calls so far: the current row's stamp
    std::int64_t FRowsAffected = 0;
    std::vector<TFieldDef> FFields;
    std::vector<TSlot> FSlots;
};

}  // namespace

// Follows SQLite's affinity order: INT first, then CHAR, CLOB or TEXT, then BLOB, then REAL, FLOA
// or DOUB, and anything else as NUMERIC. Matching uses substrings of the upper-cased text, so
// "POINT" hits INT and becomes ftLargeint. For example, "DECIMAL(10,2)" matches none of these
// substrings, so it reaches the end with precision 10 and scale 2.
TFieldType TSqliteUniProvider::KindOfDeclaredType(const std::string& declared, int* size, int* precision,
                                                  int* scale) {
    std::string t = UpperCase(declared);
    // base is the name before any '(' with trailing blanks cut, so "CHAR (10)" gives base CHAR and
    // size 10.
    std::string base = t.substr(0, t.find('('));
    while (!base.empty() && std::isspace(static_cast<unsigned char>(base.back()))) base.pop_back();
    int a = 0, b = 0;
    size_t open = t.find('(');
    if (open != std::string::npos) {
        const char* p = t.c_str() + open + 1;
        a = std::atoi(p);
        if (const char* comma = std::strchr(p, ',')) b = std::atoi(comma + 1);
    }
    if (t.empty()) return ftUnknown;
    // SQLite's affinity rules, in their order, with the common type names refined.
    if (Has(t, "INT")) {
        if (base == "SMALLINT" || base == "INT2") return ftSmallint;
        if (base == "TINYINT") return ftShortint;
        return ftLargeint;
    }
    if (Has(t, "CHAR") || Has(t, "CLOB") || Has(t, "TEXT")) {
        // CLOB and TEXT types become memos without a size, and NCLOB or NTEXT become wide memos.
        if (Has(t, "CLOB") || Has(t, "TEXT")) return Has(t, "NCLOB") || Has(t, "NTEXT") ? ftWideMemo : ftMemo;
        *size = a;
        if (base == "CHAR" || base == "CHARACTER") return ftFixedChar;
        if (base == "NCHAR" || base == "NATIONAL CHAR" || base == "NATIONAL CHARACTER") return ftFixedWideChar;
        // Other CHAR names, such as VARCHAR(255), become strings of size 255; NVARCHAR or NATIONAL
        // names become wide strings.
        return Has(base, "NVARCHAR") || Has(base, "NATIONAL") ? ftWideString : ftString;
    }
    if (Has(t, "BLOB")) return ftBlob;
    if (Has(t, "REAL") || Has(t, "FLOA") || Has(t, "DOUB")) return ftFloat;
    if (base == "DATE") return ftDate;
    if (base == "TIME") return ftTime;
    if (base == "DATETIME" || base == "TIMESTAMP") return ftDateTime;
    if (base == "BOOLEAN" || base == "BOOL" || base == "BIT") return ftBoolean;
    if (base == "MONEY" || base == "CURRENCY") return ftCurrency;
    if (base == "UUID" || base == "GUID" || base == "UNIQUEIDENTIFIER") return ftGuid;
    if (base == "BINARY") {
        *size = a;
        return ftBytes;
    }
    if (base == "VARBINARY") {
        *size = a;
        return ftVarBytes;
    }
    *precision = a;
    *scale = b;
    return ftBCD;  // NUMERIC affinity: amounts become number cells
}

TSqliteUniProvider::~TSqliteUniProvider() {
    Disconnect();
}

void TSqliteUniProvider::Connect(const TConnectParams& params) {
    Disconnect();
    std::string path = params.Database.empty() ? params.Server : params.Database;
    if (path.empty()) throw Exception("SQLite database file name is empty");
    // Never read the name as a URI: a file called "file:..." is a file.
    std::string name = path.compare(0, 5, "file:") == 0 ? "./" + path : path;
    int flags = SQLITE_OPEN_READWRITE;
    auto ro = params.Options.find("ReadOnly");
    // ReadOnly accepts "True", "true" or "1", and any other value opens the file read-write.
    // Neither flag set includes SQLITE_OPEN_CREATE, so a missing file fails to open.
    if (ro != params.Options.end() && (ro->second == "True" || ro->second == "1" || ro->second == "true"))
        flags = SQLITE_OPEN_READONLY;
    // A connection is used by one thread at a time: without the library's lock around
    // every call, reading a value costs about half as much.
    flags |= SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db, 5000);
        // Reading the schema proves that the file is a database.
        rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        // Without a handle there is no connection message, so the result code's text is used.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw Exception("Can not open SQLite database \"" + path + "\": " + message);
    }
    FDb = db;
}

void TSqliteUniProvider::Disconnect() {
    if (FDb) {
        // close_v2 defers the close until every statement still open is finalized, so a live
        // cursor does not stop the disconnect.
        sqlite3_close_v2(FDb);
        FDb = nullptr;
    }
}

std::string TSqliteUniProvider::ServerVersion() {
    return std::string("SQLite ") + sqlite3_libversion();
}

std::unique_ptr<TProviderCursor> TSqliteUniProvider::Execute(const std::string& sql, const TCursorOptions& options) {
    if (!FDb) throw Exception("Connection is not connected");
    const char* p = sql.c_str();
    const char* end = p + sql.size();
    sqlite3_stmt* stmt = nullptr;
    // Changes are measured against the total before each statement, so each cursor reports only
    // its own statement's changes.
    std::int64_t before = sqlite3_total_changes64(FDb);
    // A text of several statements runs them in order; the last one stays open.
    while (p < end) {
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(FDb, p, static_cast<int>(end - p), &stmt, &tail) != SQLITE_OK)
            throw Exception(sqlite3_errmsg(FDb));
        // The loop stops at the last statement: either a null statement or one whose tail holds
        // only blanks, comments and semicolons.
        if (!stmt || !HasMoreStatements(tail, end)) break;
        // With SingleStatement set, a second statement is refused before the first has been
        // stepped at all.
        if (options.SingleStatement) {
            sqlite3_finalize(stmt);
            throw Exception("Only one SQL statement may run here; the text holds more: " + sql);
        }
        // Each earlier statement runs to completion and is finalized when this cursor leaves
        // scope. A step error throws out of Execute, and the later statements do not run.
        TSqliteCursor earlier(FDb, stmt, options);
        earlier.Start(before);
        while (earlier.Fetch()) {
        }
        stmt = nullptr;
        before = sqlite3_total_changes64(FDb);
        p = tail;
    }
    auto cursor = std::make_unique<TSqliteCursor>(FDb, stmt, options);
    cursor->Start(before);
    return cursor;
}

std::int64_t TSqliteUniProvider::ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params) {
    if (!FDb) throw Exception("Connection is not connected");
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK)
        throw Exception(sqlite3_errmsg(FDb));
    // The guard finalizes the statement on every exit, including the throws below.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(stmt, sqlite3_finalize);
    if (!stmt || HasMoreStatements(tail, sql.c_str() + sql.size()))
        throw Exception("Only one SQL statement may run here; the text holds more: " + sql);
    // Parameters bind by position: params[0] goes to the first marker, index 1.
    for (size_t i = 0; i < params.size(); ++i) {
        const TParamValue& p = params[i];
        int at = static_cast<int>(i) + 1, rc = SQLITE_OK;
        switch (p.Kind) {
        case TParamValue::pvNull: rc = sqlite3_bind_null(stmt, at); break;
        // Integers and floats arrive as text and are parsed here; text with no leading number
        // binds as 0.
        case TParamValue::pvInteger: rc = sqlite3_bind_int64(stmt, at, std::strtoll(p.Text.c_str(), nullptr, 10)); break;
        case TParamValue::pvFloat: rc = sqlite3_bind_double(stmt, at, std::strtod(p.Text.c_str(), nullptr)); break;
        case TParamValue::pvBytes:
            // SQLITE_TRANSIENT makes the library copy the bytes, so p.Text need not outlive the
            // call.
            rc = sqlite3_bind_blob64(stmt, at, p.Text.data(), p.Text.size(), SQLITE_TRANSIENT);
            break;
        case TParamValue::pvText:
            rc = sqlite3_bind_text64(stmt, at, p.Text.data(), p.Text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        if (rc != SQLITE_OK) throw Exception(sqlite3_errmsg(FDb));
    }
    int rc;
    // Any rows the statement returns are stepped past and dropped; only the change count is
    // returned.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw Exception(sqlite3_errmsg(FDb));
    return sqlite3_changes64(FDb);
}

// IS also matches NULL to NULL, so a row whose column holds NULL is still found when the marker is
// bound to NULL.
std::string TSqliteUniProvider::MatchesParam(const std::string& quotedColumn, const std::string& marker) const {
    return quotedColumn + " IS " + marker;
}

void TSqliteUniProvider::Exec(const char* sql) {
    if (!FDb) throw Exception("Connection is not connected");
    char* error = nullptr;
    // The library's own error text is copied into the message before sqlite3_free releases it.
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(FDb);
        sqlite3_free(error);
        throw Exception(message);
    }
}

void TSqliteUniProvider::StartTransaction() {
    // When a transaction is already open, a savepoint nests inside it, and Commit then releases
    // into the outer transaction instead of committing it.
    FSavepoint = FDb && !sqlite3_get_autocommit(FDb);
    Exec(FSavepoint ? "SAVEPOINT sheetmere_post" : "BEGIN");
}

void TSqliteUniProvider::Commit() {
    Exec(FSavepoint ? "RELEASE SAVEPOINT sheetmere_post" : "COMMIT");
}

void TSqliteUniProvider::Rollback() {
    if (FSavepoint) {
        // Rolling back to a savepoint leaves it open, so it is released afterwards, which returns
        // the outer transaction to its state before StartTransaction.
        Exec("ROLLBACK TO SAVEPOINT sheetmere_post");
        Exec("RELEASE SAVEPOINT sheetmere_post");
    } else if (FDb && !sqlite3_get_autocommit(FDb)) {
        Exec("ROLLBACK");
    }
}

std::vector<std::string> TSqliteUniProvider::GetTables(const std::string& catalog, const std::string& schema,
                                                       const std::string& tableType) {
    // An empty type lists both tables and views; any type other than TABLE or VIEW gives an empty
    // list.
    std::string type = UpperCase(tableType);
    std::string kinds;
    if (type.empty())
        kinds = "'table','view'";
    else if (type == "TABLE")
        kinds = "'table'";
    else if (type == "VIEW")
        kinds = "'view'";
    else
        return {};
    std::string quoted = "\"";
    // The schema names an attached database, main by default, and its quotes are doubled: my"db
    // becomes "my""db".
    for (char c : schema.empty() ? std::string("main") : schema) {
        quoted += c;
        if (c == '"') quoted += c;
    }
    quoted += "\"";
    TCursorOptions options;
    // The escaped underscore keeps the internal sqlite_ tables out while a user table such as
    // sqliteX stays listed.
    auto cursor = Execute("select name from " + quoted + ".sqlite_master where type in (" + kinds +
                              ") and name not like 'sqlite\\_%' escape '\\' order by name",
                          options);
    std::vector<std::string> names;
    while (cursor->Fetch()) names.emplace_back(cursor->Text(0));
    return names;
}
