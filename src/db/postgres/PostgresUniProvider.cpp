/*
 * Implements the PostgreSQL connection of the access layer over libpq. Execute reads row-returning
 * statements through a named server-side cursor. The cursor lives in a transaction that Execute
 * begins itself when none is open, and CursorClosed commits that transaction after its last cursor
 * closes. Other statements, and queries that cannot be declared, run at once and pass their whole
 * result to a cursor. Statements that might fail inside an open transaction run under a savepoint.
 * One read-ahead FETCH may be pending, and every other use of the connection first calls
 * SettleAhead to deliver it.
 */
#include "db/postgres/PostgresUniProvider.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/Exception.h"
#include "db/DBErrors.h"
#include "db/ValueText.h"
#include "db/postgres/PostgresCursor.h"

// Registers a factory under the name PostgreSQL during static initialization; the bool only exists
// so the call runs.
static const bool kPostgresRegistered =
    (TUniProviders::Register("PostgreSQL", [] { return std::make_unique<TPostgresUniProvider>(); }), true);

namespace {

// Lets TResult free its PGresult with PQclear on every exit path, throws included.
struct TResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using TResult = std::unique_ptr<PGresult, TResultDeleter>;

// Installed as the notice processor, so server notices and warnings are dropped rather than
// written to stderr.
void IgnoreNotice(void*, const char*) {}

// Removes trailing whitespace, such as the newline that ends libpq's error messages.
std::string TrimEnd(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    return s;
}

// The first word of the statement, lower-cased, after blanks, comments and "(".
std::string FirstWord(const std::string& sql) {
    size_t i = 0, n = sql.size();
    while (i < n) {
        if (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '(') {
            ++i;
        } else if (sql.compare(i, 2, "--") == 0) {
            size_t e = sql.find('\n', i);
            i = e == std::string::npos ? n : e;
        } else if (sql.compare(i, 2, "/*") == 0) {
            size_t e = sql.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
        } else {
            break;
        }
    }
    std::string w;
    // Only letters are kept, so the word stops at the first digit, underscore or other sign.
    while (i < n && std::isalpha(static_cast<unsigned char>(sql[i])))
        w += static_cast<char>(std::tolower(static_cast<unsigned char>(sql[i++])));
    return w;
}

}  // namespace


// Finds the type OID in a fixed table; an unknown OID gives ftString with the OID's digits as
// NativeType.
TFieldType TPostgresUniProvider::KindOfType(unsigned oid, int modifier, TFieldDef& def) {
    struct TType { unsigned Oid; const char* Name; TFieldType Kind; };
    static const TType kTypes[] = {
        {16, "bool", ftBoolean}, {17, "bytea", ftBlob}, {18, "char", ftFixedChar}, {19, "name", ftString},
        {20, "int8", ftLargeint}, {21, "int2", ftSmallint}, {23, "int4", ftInteger}, {25, "text", ftMemo},
        {26, "oid", ftLargeint}, {114, "json", ftMemo}, {142, "xml", ftMemo}, {700, "float4", ftFloat},
        {701, "float8", ftFloat}, {790, "money", ftCurrency}, {1042, "bpchar", ftFixedChar},
        {1043, "varchar", ftString}, {1082, "date", ftDate}, {1083, "time", ftTime}, {1114, "timestamp", ftDateTime},
        {1184, "timestamptz", ftTimeStampOffset}, {1186, "interval", ftString}, {1266, "timetz", ftTime},
        {1700, "numeric", ftBCD}, {2950, "uuid", ftGuid}, {3802, "jsonb", ftMemo}, {869, "inet", ftString},
        {650, "cidr", ftString}, {1560, "bit", ftString}, {1562, "varbit", ftString},
    };
    for (const auto& t : kTypes) {
        if (t.Oid != oid) continue;
        def.NativeType = t.Name;
        // bpchar and varchar typmods carry the length plus 4, so varchar(255) arrives as 259 and
        // gives Size 255; -1, meaning no declared length, leaves Size alone.
        if ((oid == 1042 || oid == 1043) && modifier >= 4) def.Size = modifier - 4;
        if (oid == 18) def.Size = 1;
        // A numeric typmod packs precision in the high 16 bits and scale in the low 16, plus 4.
        // numeric(10,2) arrives as 655366; 655362 >> 16 gives 10 and 655362 & 0xffff gives 2.
        if (oid == 1700 && modifier >= 4) {
            def.Precision = ((modifier - 4) >> 16) & 0xffff;
            def.Scale = (modifier - 4) & 0xffff;
        }
        return t.Kind;
    }
    def.NativeType = std::to_string(oid);
    return ftString;
}

TPostgresUniProvider::~TPostgresUniProvider() {
    Disconnect();
}

void TPostgresUniProvider::Connect(const TConnectParams& params) {
    // Any earlier connection is closed first, and a pending read-ahead is dropped with it.
    Disconnect();
    std::string port = params.Port > 0 ? std::to_string(params.Port) : std::string();
    // A missing or empty option takes the given fallback; connect_timeout defaults to 15, which
    // libpq reads as seconds.
    auto option = [&](const char* name, const char* fallback) {
        auto it = params.Options.find(name);
        return it != params.Options.end() && !it->second.empty() ? it->second : std::string(fallback);
    };
    std::string timeout = option("ConnectionTimeout", "15");
    // The server writes values in the forms the layer hands out (see docs/values.md).
    const char* keys[] = {"host", "port", "dbname", "user", "password", "connect_timeout", "client_encoding",
                          "application_name", "options", nullptr};
    // Matched to keys by position, and both arrays end at nullptr. The encoding is fixed to UTF8,
    // and the options string sets the session's date, float, bytea, money and interval output
    // styles.
    const char* values[] = {params.Server.c_str(), port.c_str(), params.Database.c_str(), params.Username.c_str(),
                            params.Password.c_str(), timeout.c_str(), "UTF8", "Sheetmere",
                            "-c DateStyle=ISO -c extra_float_digits=1 -c bytea_output=hex -c lc_monetary=C "
                            "-c IntervalStyle=postgres",
                            nullptr};
    // expand_dbname is 0, so dbname is taken as a plain name and not parsed as a connection
    // string.
    PGconn* conn = PQconnectdbParams(keys, values, 0);
    if (!conn) throw Exception("out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        // The message is copied before PQfinish frees the connection that owns it.
        std::string message = TrimEnd(PQerrorMessage(conn));
        PQfinish(conn);
        throw Exception(message);
    }
    PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
    // The handle is stored only after the connection succeeded, and the bookkeeping for cursor
    // transactions starts fresh.
    FConn = conn;
    FOwnTransaction = 0;
    FOwnTransactionCursors = 0;
}

// libpq allows one query in flight, so an earlier pending FETCH is settled first. With binary set,
// the final 1 asks for binary results. Returns false when there is no connection or the send
// fails, and then nothing is pending.
bool TPostgresUniProvider::SendAhead(TPostgresCursor* cursor, const std::string& sql, bool binary) {
    SettleAhead();
    if (!FConn) return false;
    // The next FETCH then runs as usual.
    if (!(binary ? PQsendQueryParams(FConn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1)
                 : PQsendQuery(FConn, sql.c_str())))
        return false;
    FAheadCursor = cursor;
    return true;
}

namespace {
// All results of the statement sent last; the first error wins.
PGresult* CollectResult(PGconn* conn) {
    PGresult* kept = nullptr;
    // Results are drained until null, as libpq needs before the connection takes another command.
    // A later failure replaces the kept result only while the kept one holds rows, so once a
    // failure is kept nothing replaces it.
    while (PGresult* r = PQgetResult(conn)) {
        bool failed = PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK;
        if (!kept || (failed && PQresultStatus(kept) == PGRES_TUPLES_OK)) {
            if (kept) PQclear(kept);
            kept = r;
        } else {
            PQclear(r);
        }
    }
    return kept;
}
}  // namespace

void TPostgresUniProvider::ReceiveAhead(TPostgresCursor* cursor) {
    // A cursor whose FETCH is not the pending one, for instance after Disconnect cleared
    // FAheadCursor, gets an error instead of rows.
    if (FAheadCursor != cursor) {
        cursor->SettleAhead(nullptr, "Connection is not connected");
        return;
    }
    SettleAhead();
}

void TPostgresUniProvider::SettleAhead() {
    if (!FAheadCursor) return;
    TPostgresCursor* cursor = FAheadCursor;
    // Cleared before collecting, so the cursor is no longer pending whatever the outcome.
    FAheadCursor = nullptr;
    PGresult* r = CollectResult(FConn);
    if (r && PQresultStatus(r) == PGRES_TUPLES_OK) {
        // The row result is handed to the cursor and is not freed here; any other outcome,
        // including no result at all, becomes an error message and is freed.
        cursor->SettleAhead(r, {});
        return;
    }
    std::string message = ResultMessage(r);
    if (r) PQclear(r);
    cursor->SettleAhead(nullptr, message);
}

void TPostgresUniProvider::ForgetAhead(TPostgresCursor* cursor) {
    // Drains the pending FETCH only if it belongs to this cursor, which frees the connection for
    // the next command.
    if (FAheadCursor == cursor) SettleAhead();
}

void TPostgresUniProvider::Disconnect() {
    // The pending cursor is forgotten without being settled; its result goes away with the
    // connection.
    FAheadCursor = nullptr;
    if (FConn) {
        PQfinish(FConn);
        FConn = nullptr;
    }
}

bool TPostgresUniProvider::Connected() const {
    // Also false when the link broke after connecting.
    return FConn && PQstatus(FConn) == CONNECTION_OK;
}

std::string TPostgresUniProvider::ServerVersion() {
    const char* v = FConn ? PQparameterStatus(FConn, "server_version") : nullptr;
    // Without a connection or a reported server_version, only the PostgreSQL prefix is returned.
    return std::string("PostgreSQL ") + (v ? v : "");
}

std::string TPostgresUniProvider::ResultMessage(const PGresult* result) const {
    // Builds SEVERITY:  message with optional DETAIL and HINT lines from the result's fields. With
    // no result, or no primary message, it falls back to the connection's last error text.
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (!primary) return TrimEnd(PQerrorMessage(FConn));
    const char* severity = PQresultErrorField(result, PG_DIAG_SEVERITY);
    std::string message = std::string(severity ? severity : "ERROR") + ":  " + primary;
    if (const char* detail = PQresultErrorField(result, PG_DIAG_MESSAGE_DETAIL)) message += "\nDETAIL:  " + std::string(detail);
    if (const char* hint = PQresultErrorField(result, PG_DIAG_MESSAGE_HINT)) message += "\nHINT:  " + std::string(hint);
    return message;
}

PGresult* TPostgresUniProvider::Exec(const std::string& sql) {
    if (!FConn) throw Exception("Connection is not connected");
    SettleAhead();
    TResult r(PQexec(FConn, sql.c_str()));
    // A null result counts as fatal and so reports the connection's message. On success the caller
    // owns the returned result.
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY)
        throw Exception(ResultMessage(r.get()));
    return r.release();
}

void TPostgresUniProvider::Command(const std::string& sql) {
    // The result is freed at once; only a thrown error matters to callers.
    TResult r(Exec(sql));
}

void TPostgresUniProvider::CursorClosed(const std::string& name, unsigned transaction) {
    if (!Connected()) return;
    SettleAhead();
    try {
        // CLOSE is sent only inside a healthy transaction; in other states the cursor is already
        // gone, or the command would be refused.
        if (PQtransactionStatus(FConn) == PQTRANS_INTRANS) TResult(PQexec(FConn, ("CLOSE " + name).c_str()));
        // Only the last closing cursor of the transaction we began ends it, by commit if healthy
        // or rollback if aborted. Example: two cursors in transaction 3 leave a count of 2; the
        // first close makes it 1 and returns, and the second makes it 0 and commits.
        if (transaction == 0 || transaction != FOwnTransaction) return;
        if (--FOwnTransactionCursors > 0) return;
        FOwnTransaction = 0;
        FOwnTransactionCursors = 0;
        auto status = PQtransactionStatus(FConn);
        if (status == PQTRANS_INTRANS)
            TResult(PQexec(FConn, "COMMIT"));
        else if (status == PQTRANS_INERROR)
            TResult(PQexec(FConn, "ROLLBACK"));
    } catch (...) {
        // Closing never fails: the cursor is gone either way.
    }
}

std::unique_ptr<TProviderCursor> TPostgresUniProvider::Execute(const std::string& sql, const TCursorOptions& options) {
    if (!FConn) throw Exception("Connection is not connected");
    SettleAhead();
    // Our transaction was ended by a statement of the user (COMMIT): its cursors are gone.
    if (FOwnTransaction && PQtransactionStatus(FConn) == PQTRANS_IDLE) {
        FOwnTransaction = 0;
        FOwnTransactionCursors = 0;
    }
    // Only statements starting with select, with, values or table are tried as cursors; everything
    // else runs directly below.
    std::string word = FirstWord(sql);
    if (word == "select" || word == "with" || word == "values" || word == "table") {
        bool began = false;
        if (PQtransactionStatus(FConn) == PQTRANS_IDLE) {
            Command("BEGIN");
            // Each transaction we begin gets a new serial, so a cursor from an ended transaction
            // never matches the current one in CursorClosed.
            FOwnTransaction = ++FTransactionSerial;
            FOwnTransactionCursors = 0;
            began = true;
        }
        // A failing DECLARE must neither end the transaction other cursors read in nor
        // abort the user's own: it is tried under a savepoint.
        bool savepoint = !began;
        if (savepoint) Command("SAVEPOINT sheetmere_open");
        // FCursorSerial makes each cursor name unique on this connection.
        std::string name = "sheetmere_c" + std::to_string(++FCursorSerial);
        // The extended protocol refuses a text of several statements instead of running them.
        std::string declare = "DECLARE " + name + " NO SCROLL CURSOR FOR " + StripStatementEnd(sql);
        // Result format 0 means text; NO SCROLL means the cursor only moves forward.
        TResult r(PQexecParams(FConn, declare.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        if (r && PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
            if (savepoint) Command("RELEASE SAVEPOINT sheetmere_open");
            unsigned transaction = FOwnTransaction;
            // Only cursors in a transaction we began are counted. Transaction 0 marks a cursor in
            // the user's own transaction, whose close never ends it.
            if (transaction) ++FOwnTransactionCursors;
            auto cursor = std::make_unique<TPostgresCursor>(this, name, transaction, options);
            cursor->StartFetching();
            return cursor;
        }
        if (savepoint) {
            Command("ROLLBACK TO SAVEPOINT sheetmere_open");
            Command("RELEASE SAVEPOINT sheetmere_open");
        } else {
            // The DECLARE failed in the transaction just begun, so that whole transaction is
            // rolled back and is no longer ours.
            Command("ROLLBACK");
            FOwnTransaction = 0;
        }
        // Not every query can be a cursor (data-modifying WITH, SELECT INTO, several
        // statements): run it as it is; a real error then comes from that run.
    }
    // The savepoint is used only inside the transaction we began for cursors, so a failing
    // statement cannot abort it for the cursors reading in it; in the user's own transaction, or
    // outside one, the statement runs bare.
    bool savepoint = FOwnTransaction && PQtransactionStatus(FConn) == PQTRANS_INTRANS;
    if (savepoint) Command("SAVEPOINT sheetmere_exec");
    // One statement the program built goes through the extended protocol too, which
    // refuses a second statement instead of running it.
    TResult r(options.SingleStatement ? PQexecParams(FConn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0)
                                      : PQexec(FConn, sql.c_str()));
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
        std::string message = ResultMessage(r.get());
        // The savepoint is rolled back only if the failure left the transaction aborted.
        if (savepoint && PQtransactionStatus(FConn) == PQTRANS_INERROR) {
            Command("ROLLBACK TO SAVEPOINT sheetmere_exec");
            Command("RELEASE SAVEPOINT sheetmere_exec");
        }
        throw Exception(message);
    }
    // Released only while still in a transaction; a statement such as COMMIT may have ended it and
    // taken the savepoint with it.
    if (savepoint && PQtransactionStatus(FConn) == PQTRANS_INTRANS) Command("RELEASE SAVEPOINT sheetmere_exec");
    // The complete result goes to an unnamed cursor with transaction 0, so its close never ends a
    // transaction.
    auto cursor = std::make_unique<TPostgresCursor>(this, std::string(), 0, options);
    cursor->StartWith(r.release());
    return cursor;
}

std::int64_t TPostgresUniProvider::CountRows(const std::string& sql) {
    if (!FConn) throw Exception("Connection is not connected");
    SettleAhead();
    // Inside a transaction a failing count must not abort it (open cursors read in it).
    bool savepoint = PQtransactionStatus(FConn) == PQTRANS_INTRANS;
    if (savepoint) Command("SAVEPOINT sheetmere_count");
    // Wraps the text StripStatementEnd leaves as a subquery of count(*). The line breaks keep a
    // trailing -- comment from swallowing the closing parenthesis.
    TResult r(PQexec(FConn, ("select count(*) from (\n" + StripStatementEnd(sql) + "\n) a").c_str()));
    // Anything other than exactly one row of results is an error.
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) != 1) {
        std::string message = ResultMessage(r.get());
        if (savepoint) {
            Command("ROLLBACK TO SAVEPOINT sheetmere_count");
            Command("RELEASE SAVEPOINT sheetmere_count");
        }
        throw Exception(message);
    }
    if (savepoint) Command("RELEASE SAVEPOINT sheetmere_count");
    return std::atoll(PQgetvalue(r.get(), 0, 0));
}

std::int64_t TPostgresUniProvider::ExecuteWithParams(const std::string& sql, const std::vector<TParamValue>& params) {
    if (!FConn) throw Exception("Connection is not connected");
    // texts is sized up front and never resized, so the c_str pointers kept in values stay valid
    // until PQexecParams returns.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> values(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
        const TParamValue& p = params[i];
        // A null parameter keeps a null pointer, which libpq sends as SQL NULL.
        if (p.Kind == TParamValue::pvNull) continue;
        if (p.Kind == TParamValue::pvBytes) {
            // Bytes go as hex text with a \x prefix; two bytes become \x followed by four hex
            // digits.
            BytesToHex(reinterpret_cast<const unsigned char*>(p.Text.data()), p.Text.size(), texts[i]);
            texts[i].insert(0, "\\x");  // bytea's hex input form
        } else {
            texts[i] = p.Text;
        }
        values[i] = texts[i].c_str();
    }
    // A null types array lets the server infer each parameter's type from the text; all parameters
    // and the result use text format.
    TResult r(PQexecParams(FConn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                           nullptr, 0));
    ExecStatusType status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw Exception(ResultMessage(r.get()));
    const char* tuples = PQcmdTuples(r.get());
    // PQcmdTuples is empty for commands that report no row count, and that gives 0.
    return tuples && *tuples ? std::atoll(tuples) : 0;
}

std::string TPostgresUniProvider::ParamMarker(int index) const {
    // PostgreSQL numbers positional parameters, so index 1 gives $1.
    return "$" + std::to_string(index);
}

std::string TPostgresUniProvider::MatchesParam(const std::string& quotedColumn, const std::string& marker) const {
    // IS NOT DISTINCT FROM treats two NULLs as equal, so a NULL column matches a NULL parameter
    // where = would match nothing.
    return quotedColumn + " IS NOT DISTINCT FROM " + marker;
}

PGresult* TPostgresUniProvider::MetaQuery(const char* sql, int count, const char* const* values) {
    bool savepoint = PQtransactionStatus(FConn) == PQTRANS_INTRANS;
    if (savepoint) Command("SAVEPOINT sheetmere_meta");
    TResult r(PQexecParams(FConn, sql, count, nullptr, values, nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
        std::string message = ResultMessage(r.get());
        if (savepoint) {
            Command("ROLLBACK TO SAVEPOINT sheetmere_meta");
            Command("RELEASE SAVEPOINT sheetmere_meta");
        }
        throw Exception(message);
    }
    if (savepoint) Command("RELEASE SAVEPOINT sheetmere_meta");
    // The caller owns the returned result.
    return r.release();
}

void TPostgresUniProvider::ResolveOrigins(std::vector<TFieldDef>& fields) {
    std::string oids;
    for (const auto& f : fields)
        if (f.OriginTable != 0 && f.OriginColumn > 0) oids += (oids.empty() ? "" : ",") + std::to_string(f.OriginTable);
    if (oids.empty() || !FConn) return;
    oids = "{" + oids + "}";
    const char* sql =
        "select c.oid::int8, n.nspname, c.relname, a.attnum, a.attname from pg_catalog.pg_class c"
        " join pg_catalog.pg_namespace n on n.oid = c.relnamespace join pg_catalog.pg_attribute a on a.attrelid = c.oid"
        " where c.oid = any($1::oid[]) and a.attnum > 0 and not a.attisdropped";
    const char* values[] = {oids.c_str()};
    TResult r(MetaQuery(sql, 1, values));
    for (int i = 0; i < PQntuples(r.get()); ++i) {
        long long oid = std::atoll(PQgetvalue(r.get(), i, 0));
        int column = std::atoi(PQgetvalue(r.get(), i, 3));
        // Fields matching a row's table OID and column number take its schema, table and column
        // names; fields that match no row keep what they had.
        for (auto& f : fields) {
            if (f.OriginTable != oid || f.OriginColumn != column) continue;
            f.BaseSchema = PQgetvalue(r.get(), i, 1);
            f.BaseTable = PQgetvalue(r.get(), i, 2);
            f.BaseColumn = PQgetvalue(r.get(), i, 4);
        }
    }
}

void TPostgresUniProvider::StartTransaction() {
    if (!FConn) throw Exception("Connection is not connected");
    // Inside an open transaction, a savepoint takes the place of BEGIN. FPostSavepoint records
    // which was used so that Commit and Rollback end the matching one.
    FPostSavepoint = PQtransactionStatus(FConn) != PQTRANS_IDLE;
    Command(FPostSavepoint ? "SAVEPOINT sheetmere_post" : "BEGIN");
}

void TPostgresUniProvider::Commit() {
    Command(FPostSavepoint ? "RELEASE SAVEPOINT sheetmere_post" : "COMMIT");
}

void TPostgresUniProvider::Rollback() {
    if (!FConn) return;
    if (FPostSavepoint) {
        Command("ROLLBACK TO SAVEPOINT sheetmere_post");
        Command("RELEASE SAVEPOINT sheetmere_post");
    } else if (PQtransactionStatus(FConn) != PQTRANS_IDLE) {
        Command("ROLLBACK");
    }
}

std::vector<std::string> TPostgresUniProvider::GetTables(const std::string& catalog, const std::string& schema,
                                                         const std::string& tableType) {
    if (!FConn) throw Exception("Connection is not connected");
    SettleAhead();
    std::string type;
    for (char c : tableType) type += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The table type is matched case-insensitively. An empty type means all listed kinds; TABLE
    // means ordinary, partitioned and foreign tables; VIEW means plain and materialized views. Any
    // other type returns an empty list.
    const char* kinds = type.empty() ? "{r,p,f,v,m}" : type == "TABLE" ? "{r,p,f}" : type == "VIEW" ? "{v,m}" : nullptr;
    if (!kinds) return {};
    // An empty schema lists every schema except pg_catalog, information_schema, toast and temp
    // ones; otherwise only that schema is listed.
    const char* sql =
        "select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace"
        " where c.relkind = any($1::\"char\"[]) and (n.nspname = $2 or ($2 = '' and n.nspname not in"
        " ('pg_catalog', 'information_schema') and n.nspname not like 'pg\\_toast%' and n.nspname not like"
        " 'pg\\_temp%')) order by c.relname";
    const char* values[] = {kinds, schema.c_str()};
    TResult r(MetaQuery(sql, 2, values));
    std::vector<std::string> names;
    for (int i = 0; i < PQntuples(r.get()); ++i) names.emplace_back(PQgetvalue(r.get(), i, 0));
    return names;
}
