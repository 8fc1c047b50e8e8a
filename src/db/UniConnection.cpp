#include "db/UniConnection.h"

#include "db/ValueText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <mutex>

namespace {

struct TProviderEntry {
    std::string Name;
    TUniProviders::TFactory Factory;
};

// Function-local so that providers registering from static initialisers find it.
std::vector<TProviderEntry>& ProviderList() {
    static std::vector<TProviderEntry> list;
    return list;
}

std::mutex& ProviderMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

// ---- Field kinds -----------------------------------------------------------------

const char* FieldTypeName(TFieldType type) {
    switch (type) {
    case ftUnknown: return "Unknown";
    case ftString: return "String";
    case ftWideString: return "WideString";
    case ftFixedChar: return "FixedChar";
    case ftFixedWideChar: return "FixedWideChar";
    case ftMemo: return "Memo";
    case ftWideMemo: return "WideMemo";
    case ftGuid: return "Guid";
    case ftSmallint: return "SmallInt";
    case ftInteger: return "Integer";
    case ftWord: return "Word";
    case ftBoolean: return "Boolean";
    case ftFloat: return "Float";
    case ftCurrency: return "Currency";
    case ftBCD: return "BCD";
    case ftAutoInc: return "AutoInc";
    case ftLargeint: return "LargeInt";
    case ftShortint: return "ShortInt";
    case ftFMTBcd: return "FMTBcd";
    case ftByte: return "Byte";
    case ftLongWord: return "LongWord";
    case ftExtended: return "Extended";
    case ftSingle: return "Single";
    case ftDate: return "Date";
    case ftTime: return "Time";
    case ftDateTime: return "DateTime";
    case ftTimeStamp: return "TimeStamp";
    case ftTimeStampOffset: return "TimeStampOffset";
    case ftBytes: return "Bytes";
    case ftVarBytes: return "VarBytes";
    case ftBlob: return "Blob";
    case ftOraBlob: return "OraBlob";
    case ftOraClob: return "OraClob";
    }
    return "Unknown";
}

bool IsNumericFieldType(TFieldType type) {
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftShortint: case ftFMTBcd: case ftByte: case ftLongWord:
    case ftExtended: case ftSingle:
        return true;
    default:
        return false;
    }
}



std::string StripStatementEnd(const std::string& sql) {
    size_t n = sql.size();
    while (n > 0 && (std::isspace(static_cast<unsigned char>(sql[n - 1])) || sql[n - 1] == ';')) --n;
    return sql.substr(0, n);
}

// ---- Providers -------------------------------------------------------------------

std::int64_t TProviderConnection::CountRows(const std::string& sql) {
    // The line breaks keep a trailing "--" comment of the statement from eating ") a".
    TCursorOptions options;
    options.FetchRows = 1;
    auto cursor = Execute("select count(*) from (\n" + StripStatementEnd(sql) + "\n) a", options);
    if (!cursor->Fetch()) throw Exception("Count query returned no row");
    std::string_view t = cursor->Text(0);
    std::int64_t n = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), n);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        throw Exception("Cannot access field 'count(*)' as type Integer");
    return n;
}

void TUniProviders::Register(const std::string& providerName, TFactory factory) {
    std::lock_guard<std::mutex> lock(ProviderMutex());
    for (auto& e : ProviderList())
        if (SameText(e.Name, providerName)) {
            e.Factory = std::move(factory);
            return;
        }
    ProviderList().push_back({providerName, std::move(factory)});
}

bool TUniProviders::IsRegistered(const std::string& providerName) {
    std::lock_guard<std::mutex> lock(ProviderMutex());
    for (auto& e : ProviderList())
        if (SameText(e.Name, providerName)) return true;
    return false;
}

std::unique_ptr<TProviderConnection> TUniProviders::Create(const std::string& providerName) {
    TFactory factory;
    {
        std::lock_guard<std::mutex> lock(ProviderMutex());
        for (auto& e : ProviderList())
            if (SameText(e.Name, providerName)) factory = e.Factory;
    }
    if (!factory) {
        if (providerName.empty()) throw Exception("Provider is not defined");
        throw Exception("Provider \"" + providerName + "\" is not registered");
    }
    return factory();
}

// ---- Connection ------------------------------------------------------------------

TUniConnection::TUniConnection() = default;

TUniConnection::~TUniConnection() {
    Disconnect();
}

void TUniConnection::Connect() {
    if (Connected()) return;
    if (FProvider) Disconnect();  // a broken connection: its cursors go with it
    auto provider = TUniProviders::Create(ProviderName);
    TConnectParams params;
    params.Username = Username;
    params.Password = Password;
    params.Server = Server;
    params.Database = Database;
    params.Port = Port;
    params.Options = SpecificOptions;
    provider->Connect(params);
    FProvider = std::move(provider);
}

void TUniConnection::Disconnect() {
    // Cursors live on the provider's connection: close them first.
    while (!FOpenQueries.empty()) FOpenQueries.back()->Close();
    if (FProvider) {
        FProvider->Disconnect();
        FProvider.reset();
    }
}

bool TUniConnection::Connected() const {
    return FProvider && FProvider->Connected();
}

std::string TUniConnection::GetServerVersion() {
    if (!Connected()) throw Exception("Connection is not connected");
    return FProvider->ServerVersion();
}

// ---- Fields ----------------------------------------------------------------------

bool TField::IsNull() const {
    if (FQuery->FEof || !FQuery->FCursor) return true;
    return FQuery->FCursor->IsNull(FIndex);
}

std::string_view TField::AsStringView() const {
    if (FQuery->FEof) return {};
    return FQuery->FCursor->Text(FIndex);
}

void TField::AsNative(TNativeValue& value) const {
    if (FQuery->FEof || !FQuery->FCursor) {
        value.Kind = TNativeValue::nvNull;
        return;
    }
    FQuery->FCursor->Native(FIndex, value);
}

std::string TField::AsString() const {
    return std::string(AsStringView());
}

std::string TField::AsBytes() const {
    if (FQuery->FEof) return {};
    return FQuery->FCursor->Bytes(FIndex);
}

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

// ---- Query -----------------------------------------------------------------------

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

void TUniQuery::Start(bool requireRows) {
    Close();
    if (!Connection) throw Exception("Connection is not defined");
    if (!Connection->Connected()) Connection->Connect();
    TCursorOptions options;
    options.FetchRows = FetchRows > 0 ? FetchRows : 50;
    options.TrimFixedChar = TrimFixedChar;
    Attach(Connection->Provider()->Execute(SQL, options));
}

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
    if (FCursor->Fetch())
        ++FRecNo;
    else
        FEof = true;
}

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

TField& TUniQuery::Fields(int index) {
    if (index < 0 || index >= static_cast<int>(FFields.size()))
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return FFields[index];
}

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

// ---- Metadata --------------------------------------------------------------------

TUniMetaData::TUniMetaData(TUniConnection* connection) : Connection(connection) {}

void TUniMetaData::Open() {
    Close();
    if (!Connection) throw Exception("Connection is not defined");
    if (!SameText(MetaDataKind, "Tables")) throw Exception("Unsupported metadata kind: " + MetaDataKind);
    if (!Connection->Connected()) Connection->Connect();
    auto get = [this](const char* key) {
        auto it = Restrictions.find(key);
        return it == Restrictions.end() ? std::string() : it->second;
    };
    FRows = Connection->Provider()->GetTables(get("TABLE_CATALOG"), get("TABLE_SCHEMA"), get("TABLE_TYPE"));
}

void TUniMetaData::Close() {
    FRows.clear();
    FPos = 0;
}

std::string TUniMetaData::FieldByName(const std::string& name) const {
    if (SameText(name, "TABLE_NAME")) return Eof() ? std::string() : FRows[FPos];
    if (SameText(name, "TABLE_CATALOG") || SameText(name, "TABLE_SCHEMA") ||
        SameText(name, "TABLE_TYPE")) {
        auto it = Restrictions.find(name);
        return it == Restrictions.end() ? std::string() : it->second;
    }
    throw Exception("Field '" + name + "' not found");
}
