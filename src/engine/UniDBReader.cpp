/*
 * Reads a source through the database access layer. Open runs any leading statements of a query as
 * a script, opens the last one as the row query and counts its rows. HasNext, Next and the value
 * methods then walk that cursor, while OpenFirst opens a row-limited preview instead. Values come
 * back as text, with binary columns as uppercase hexadecimal, or in native form, a whole row at
 * once when no column is binary. FRowColumns caches that row check, and every connection change,
 * reopen or close resets it.
 */
#include "engine/UniDBReader.h"

#include "app/Logger.h"
#include "db/DBHelper.h"
#include "db/DBTypes.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "base/StrUtil.h"

namespace {
// These settings give forward-only reading, 50 rows per round trip and no fetching of the whole
// result; each new query gets them.
void ApplyQuerySettings(TUniQuery& q) {
    q.TrimFixedChar = false;
    q.UniDirectional = true;
    q.FetchRows = 50;
    q.QueryRecCount = true;
    q.SpecificOptions["FetchAll"] = "False";
}
}  // namespace

TUniDBReader::TUniDBReader() : FQuery(std::make_unique<TUniQuery>()), FScript(std::make_unique<TUniScript>()) {
    ApplyQuerySettings(*FQuery);
    // Script errors are logged to both logs with the whole SQL; the error action is left as the
    // script hands it in.
    FScript->OnError = [this](const std::string& message, TUniScript::TErrorAction&) {
        GlobalLog().Debug("Script Error: " + SQL + "\r\n" + message);
        CmdLineLog().Error("Run sql error: " + SQL + "\r\n" + message);
    };
}

TUniDBReader::~TUniDBReader() = default;

void TUniDBReader::SetConnection(TUniConnection* connection) {
    // A new connection can bring other column types, so the row-read check is redone.
    FRowColumns = -1;
    FConnection = connection;
    FQuery->Connection = connection;
    FScript->Connection = connection;
    FQuery->SpecificOptions["FetchAll"] = "False";
    FQuery->QueryRecCount = true;
    // The helper is the one registered for the provider's database type, or the base helper when
    // none is registered or there is no connection.
    std::string name = connection ? DBClassName(NormalizeDBType(connection->ProviderName), "DBHelper") : "";
    if (!name.empty() && TRttiUtil::IsRegistered(name))
        FHelper = TRttiUtil::CreateAs<TDBHelper>(name);
    else
        FHelper = std::make_unique<TDBHelper>();
}

void TUniDBReader::SetFetchRows(int rows) { FQuery->FetchRows = rows; }
int TUniDBReader::GetFetchRows() { return FQuery->FetchRows; }

void TUniDBReader::NewQuery() {
    FRowColumns = -1;
    FQuery->Close();
    // Each open gets a fresh query that carries over the rows per fetch and the record-count
    // setting.
    auto q = std::make_unique<TUniQuery>(FConnection);
    ApplyQuerySettings(*q);
    q->FetchRows = FQuery->FetchRows;  // the configured rows per round trip ("ReadBuffer")
    q->QueryRecCount = FQuery->QueryRecCount;
    q->SpecificOptions["FetchAll"] = "False";
    FQuery = std::move(q);
}

void TUniDBReader::Open() {
    GlobalLog().Debug("TUniDBReader.Open");
    GlobalLog().Debug(SQL);
    NewQuery();
    std::string lower = LowerCase(SQL);
    // Text containing "declare " opens scrollable. Text with " pivot" or " unpivot" is not counted
    // by the query, so CalcRecordCount runs a count statement instead.
    FQuery->UniDirectional = lower.find("declare ") == std::string::npos;
    FQuery->QueryRecCount = lower.find(" pivot") == std::string::npos && lower.find(" unpivot") == std::string::npos;
    // A query's script runs every statement; the last one, which returns the rows, fills the
    // query. A table's statement is built from names and runs as exactly one statement.
    bool built = SourceKind != "Query";
    FQuery->SingleStatement = built;
    // Every row is read: the provider may fetch ahead (previews open with OpenFirst).
    FQuery->ReadAhead = true;
    // Only a query's text is split, with Oracle rules when the provider is Oracle. For three
    // statements, the first two run as one script and the third opens as the query.
    std::vector<std::string> statements =
        built ? std::vector<std::string>{SQL}
              : TUniScript::SplitStatements(SQL, FConnection && LowerCase(FConnection->ProviderName) == "oracle");
    if (statements.size() > 1) {
        FScript->SQL.clear();
        for (size_t i = 0; i + 1 < statements.size(); ++i) FScript->SQL += statements[i] + ";\n";
        try {
            FScript->Execute();
        } catch (const std::exception& e) {
            GlobalLog().Debug("Script Error: " + SQL + "\r\n" + e.what());
            CmdLineLog().Error("Run sql error: " + SQL + "\r\n" + e.what());
            // The error is logged, then rethrown so the item fails.
            throw;
        }
    }
    // A split that yields nothing opens the SQL as given.
    FQuery->SQL = statements.empty() ? SQL : statements.back();
    try {
        FQuery->Open();
    } catch (const std::exception& e) {
        GlobalLog().Debug("Script Error: " + SQL + "\r\n" + e.what());
        CmdLineLog().Error("Run sql error: " + SQL + "\r\n" + e.what());
        throw;
    }
    // Field names are kept from the first open; a reopen does not replace them until Close clears
    // them.
    if (FFieldNames.empty())
        for (int i = 0; i < FQuery->FieldCount(); ++i) FFieldNames.push_back(FQuery->Fields(i).FieldName());
    CalcRecordCount();
    // Rows are numbered from 1, and Next advances this index together with the cursor.
    FCurrentIndex = 1;
}

void TUniDBReader::CalcRecordCount() {
    bool counted = false;
    // The provider's count is used only when the helper allows it for this SQL and record counting
    // is on. A failure or negative count falls through to the count query.
    if (FHelper && FHelper->CanCountRecords(SQL) && FQuery->QueryRecCount) {
        try {
            long long n = FQuery->RecordCount();
            if (n >= 0) {
                FRecordCount = static_cast<int>(n);
                counted = true;
            }
        } catch (...) {
        }
    }
    if (counted) return;
    // The SQL is wrapped in a count: "select * from t" becomes "select count(1) from (select *
    // from t) a". If that fails, the count is -1, meaning unknown.
    std::string countSql = "select count(1) from (" + SQL + ") a";
    auto q = std::make_unique<TUniQuery>(FConnection);
    try {
        q->SQL = countSql;
        q->SingleStatement = SourceKind != "Query";
        q->Open();
        FRecordCount = static_cast<int>(q->Fields(0).AsInteger());
    } catch (const std::exception& e) {
        GlobalLog().Debug("count query error: " + countSql + "\r\n" + e.what());
        FRecordCount = -1;
    }
    q->Close();
}

void TUniDBReader::OpenFirst(int rowCount) {
    // A query's text is not row-limited; its preview is a full Open.
    if (SourceKind == "Query") {
        Open();
        return;
    }
    // The limit is written into SQL itself, so the count query below counts the limited text.
    SQL = FHelper ? FHelper->LimitRows(SQL, rowCount) : SQL;
    GlobalLog().Debug("TUniDBReader.OpenFirst");
    GlobalLog().Debug(SQL);
    FRowColumns = -1;
    FQuery->Close();
    FQuery->UniDirectional = true;
    FQuery->SingleStatement = true;
    FQuery->ReadAhead = false;  // a preview reads a few rows: no fetching ahead, no reader thread
    FQuery->SQL = SQL;
    // A failed preview is the item's real error: swallowed, it leaves no columns and the
    // export fails later on an empty select list instead.
    try {
        FQuery->Open();
    } catch (const std::exception& e) {
        // Only an error reading exactly "Invalid expression" gets one retry; any other error, or a
        // second failure, propagates.
        if (Trim(e.what()) != "Invalid expression") throw;
        FQuery->Open();
    }
    // Names are taken only when a result set is open.
    if (FFieldNames.empty() && FQuery->Active())
        for (int i = 0; i < FQuery->FieldCount(); ++i) FFieldNames.push_back(FQuery->Fields(i).FieldName());
    CalcRecordCount();
}

void TUniDBReader::GotoIndex(int index) {
    GlobalLog().Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(index) +
                      ", self index: " + std::to_string(FCurrentIndex) +
                      ", RecNo: " + std::to_string(FQuery ? FQuery->RecNo() : 0));
    // The cursor never moves back. Asking for row 1 from another index only checks that the query
    // exists, is open and is not at its end; the loop below moves forward only, so an index at or
    // below the current one does nothing.
    if (index == 1 && index != FCurrentIndex) {
        if (!FQuery) throw Exception("Query is nil");
        if (!FQuery->Active()) throw Exception("Query is not active");
        if (FQuery->Eof()) throw Exception("Query is end");
    }
    while (FCurrentIndex < index) Next();
}

bool TUniDBReader::HasNext() { return FQuery->Active() && !FQuery->Eof(); }

void TUniDBReader::Next() {
    ++FCurrentIndex;
    FQuery->Next();
}

std::string TUniDBReader::FieldName(int index) { return FQuery->Fields(index).FieldName(); }

std::string TUniDBReader::Value(int index) {
    TField& f = FQuery->Fields(index);
    // NULL and an empty string both come back as "".
    if (f.IsNull()) return "";
    // Each byte becomes two uppercase hex digits, high nibble first: bytes 0x0A 0xFF give "0AFF".
    if (f.DataType() == ftBytes || f.DataType() == ftVarBytes) {
        static const char kHex[] = "0123456789ABCDEF";
        std::string bytes = f.AsBytes(), r;
        r.reserve(bytes.size() * 2);
        for (unsigned char c : bytes) {
            r += kHex[c >> 4];
            r += kHex[c & 15];
        }
        return r;
    }
    return f.AsString();
}

std::string TUniDBReader::FilteredValue(int index) { return Value(index); }

void TUniDBReader::FilteredNative(int index, TNativeValue& value, std::string& buffer) {
    TField& f = FQuery->Fields(index);
    if (f.DataType() == ftBytes || f.DataType() == ftVarBytes) {
        TDBReader::FilteredNative(index, value, buffer);  // hexadecimal text
        return;
    }
    f.AsNative(value);
}

// Returns false when at the end, when there is no provider cursor, when more columns are asked
// than the query has, or when any of the first count columns is binary; the caller then reads
// values one by one. The binary scan reruns only when count changes or the query reopens.
bool TUniDBReader::FilteredNativeRow(TNativeValue* values, int count) {
    TProviderCursor* cursor = FQuery->Cursor();
    if (FQuery->Eof() || !cursor || count > FQuery->FieldCount()) return false;
    if (FRowColumns != count) {
        FRowColumns = count;
        FRowReadable = true;
        for (int i = 0; i < count; ++i) {
            TFieldType type = FQuery->Fields(i).DataType();
            if (type == ftBytes || type == ftVarBytes) FRowReadable = false;
        }
    }
    if (!FRowReadable) return false;
    cursor->NativeRow(values, count);
    return true;
}

void TUniDBReader::Close() {
    FRowColumns = -1;
    // Clearing the names lets the next Open take them from its own result.
    FFieldNames.clear();
    FQuery->Close();
    FRecordCount = 0;
}
