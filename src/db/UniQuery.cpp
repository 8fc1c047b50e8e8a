// The access layer (Uni*): one statement and its rows.
#include "db/UniQuery.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "db/DBErrors.h"
#include "db/UniConnection.h"
#include "db/UniProvider.h"
#include "db/ValueText.h"

// The value is also NULL once the query is past its last row or has no cursor, so a field read
// after Eof never reaches the cursor.
bool TField::IsNull() const {
    if (FQuery->FEof || !FQuery->FCursor) return true;
    return FQuery->FCursor->IsNull(FIndex);
}

// The view points into the cursor's text and lasts only until the next Fetch, so a caller must
// copy it before calling Next.
std::string_view TField::AsStringView() const {
    if (FQuery->FEof) return {};
    return FQuery->FCursor->Text(FIndex);
}

std::string TField::AsString() const {
    return std::string(AsStringView());
}

std::string TField::AsBytes() const {
    if (FQuery->FEof) return {};
    return FQuery->FCursor->Bytes(FIndex);
}

// An exact integer parse comes first, then a float parse for whole values: "12.0" gives 12 and
// "1e3" gives 1000, while "12.5" or "abc" raises. The 9.2e18 bound keeps the cast inside the int64
// range, whose maximum is about 9.22e18. Empty text gives 0, for NULL and for an empty string
// alike.
std::int64_t TField::AsInteger() const {
    std::string_view t = AsStringView();
    if (t.empty()) return 0;  // NULL
    std::int64_t n = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return n;
    // Numbers of a decimal or float kind that hold a whole value.
    double d = 0;
    auto rd = std::from_chars(t.data(), t.data() + t.size(), d);
    if (rd.ec == std::errc() && rd.ptr == t.data() + t.size() && std::trunc(d) == d &&
        std::fabs(d) < 9.2e18)
        return static_cast<std::int64_t>(d);
    throw Exception("Cannot access field '" + FieldName() + "' as type Integer");
}

// The whole text must parse. from_chars accepts no leading blanks, no "+" and no decimal comma, so
// " 1", "+1" and "1,5" all raise.
double TField::AsFloat() const {
    std::string_view t = AsStringView();
    if (t.empty()) return 0;
    double d = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) return d;
    throw Exception("Cannot access field '" + FieldName() + "' as type Float");
}

double TField::AsDateTime() const {
    std::string_view t = AsStringView();
    if (t.empty()) return 0;
    double serial = 0;
    if (!ParseDateTimeText(t, serial)) throw Exception("Cannot access field '" + FieldName() + "' as type DateTime");
    return serial;
}

// The binary kinds are written as their raw bytes, every other kind as its text. The stream is
// checked after opening and again after close, so a failed write or flush also raises.
void TField::SaveToFile(const std::string& fileName) const {
    std::string data;
    switch (DataType()) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftOraBlob:
        data = AsBytes();
        break;
    default:
        data = AsString();
    }
    std::ofstream f(fileName, std::ios::binary | std::ios::trunc);
    if (!f) throw EInOutError("Cannot create file \"" + fileName + "\"");
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    f.close();
    if (!f) throw EInOutError("Cannot write file \"" + fileName + "\"");
}

TUniQuery::TUniQuery(TUniConnection* connection) : Connection(connection) {}

TUniQuery::~TUniQuery() {
    Close();
}

void TUniQuery::Open() {
    Start(true);
}

void TUniQuery::Execute() {
    Start(false);
}

// Close comes first, so opening again drops the previous cursor and its entry in the connection's
// list. The connection is opened on demand, and a FetchRows of 0 or less falls back to 50.
void TUniQuery::Start(bool requireRows) {
    Close();
    if (!Connection) throw Exception("Connection is not defined");
    if (!Connection->Connected()) Connection->Connect();
    TCursorOptions options;
    options.FetchRows = FetchRows > 0 ? FetchRows : 50;
    options.TrimFixedChar = TrimFixedChar;
    options.SingleStatement = SingleStatement;
    options.ReadAhead = ReadAhead;
    Attach(Connection->Provider()->Execute(SQL, options));
}

// Row count and kind are read before the cursor may be dropped. A statement without rows keeps no
// cursor, so Active stays false. Each TField points at a definition the cursor owns, so the fields
// are valid only while this cursor lives. The first row is fetched here: an empty result leaves
// RecNo 0 and Eof true.
void TUniQuery::Attach(std::unique_ptr<TProviderCursor> cursor) {
    FRowsAffected = cursor->RowsAffected();
    FReturnsRows = cursor->ReturnsRows();
    if (!FReturnsRows) return;  // nothing to read: the statement is done
    FCursor = std::move(cursor);
    FOpenedOn = Connection;
    FOpenedOn->FOpenQueries.push_back(this);
    const auto& defs = FCursor->Fields();
    FFields.resize(defs.size());
    for (size_t i = 0; i < defs.size(); ++i) {
        FFields[i].FQuery = this;
        FFields[i].FDef = &defs[i];
        FFields[i].FIndex = static_cast<int>(i);
    }
    FEof = !FCursor->Fetch();
    FRecNo = FEof ? 0 : 1;
}

// The entry for other in the connection's list is replaced by this query, and every field's back
// pointer is redirected. other.FOpenedOn is cleared first, so other.Close only resets other's own
// state and leaves the list alone.
void TUniQuery::TakeOver(TUniQuery& other) {
    Close();
    SQL = other.SQL;
    FRowsAffected = other.FRowsAffected;
    FReturnsRows = other.FReturnsRows;
    FEof = other.FEof;
    FRecNo = other.FRecNo;
    FRecordCount = other.FRecordCount;
    if (other.FCursor) {
        FCursor = std::move(other.FCursor);
        FOpenedOn = other.FOpenedOn;
        auto& list = FOpenedOn->FOpenQueries;
        std::replace(list.begin(), list.end(), &other, this);
        other.FOpenedOn = nullptr;
        FFields = std::move(other.FFields);
        for (auto& f : FFields) f.FQuery = this;
    }
    other.Close();
}

// Fields are cleared before the cursor is reset, since they point into the cursor's definitions. A
// second call only resets the state again.
void TUniQuery::Close() {
    if (FOpenedOn) {
        auto& list = FOpenedOn->FOpenQueries;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        FOpenedOn = nullptr;
    }
    FFields.clear();
    FCursor.reset();
    FEof = true;
    FRecNo = 0;
    FRecordCount = -1;
}

void TUniQuery::Next() {
    if (FEof) return;
    bool more = false;
    try {
        more = FCursor->Fetch();
    } catch (const EDBFatalReadError&) {
        FEof = true;  // nothing more will come: no reader may take the old row again
        throw;
    } catch (...) {
        ++FRecNo;  // that row is passed over
        throw;
    }
    // At the end, RecNo stays at the number of the last row read.
    if (more)
        ++FRecNo;
    else
        FEof = true;
}

// The count is cached until Close, which sets it back to -1. Counting sends a separate count
// statement built from the same SQL rather than reading the open cursor.
std::int64_t TUniQuery::RecordCount() {
    if (FRecordCount >= 0) return FRecordCount;
    if (!QueryRecCount || !FCursor || !Connection || !Connection->Connected()) return -1;
    FRecordCount = Connection->Provider()->CountRows(SQL);
    return FRecordCount;
}

std::int64_t TUniQuery::RowsAffected() const {
    return FRowsAffected;
}

bool TUniQuery::IsQuery() const {
    return FReturnsRows;
}

int TUniQuery::FieldCount() const {
    return static_cast<int>(FFields.size());
}

void TUniQuery::OutOfBounds(int index) {
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

// The search is linear and compares names without case; with duplicate names the first one wins.
TField* TUniQuery::FindField(const std::string& name) {
    for (auto& f : FFields)
        if (SameText(f.FieldName(), name)) return &f;
    return nullptr;
}

TField& TUniQuery::FieldByName(const std::string& name) {
    TField* f = FindField(name);
    if (!f) throw Exception("Field '" + name + "' not found");
    return *f;
}
