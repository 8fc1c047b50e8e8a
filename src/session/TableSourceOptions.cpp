/*
 * Keeps the settings of a source that reads one table or view. The schema part holds the schema
 * name, the view flag and a table list filled from the source dictionary. The table part holds the
 * table name plus copies of the schema and view flag. The combined options save, load and compare
 * both parts in one session section, and copy the schema into the table part after construction
 * and after loading. They build reader SQL through a database helper made on first use, and they
 * describe the table's columns with a query that matches no rows.
 */
#include "session/TableSourceOptions.h"

#include "app/Logger.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBReader.h"
#include "session/MyIniFile.h"

using namespace sm;

REGISTER_CLASS(TTableSourceOptions);

namespace {
// True only when a source connection exists and reports itself connected; the null test runs
// first, so Connected() is never called on a null connection.
bool SourceConnected() { return SourceConnection() && SourceConnection()->Connected(); }
}  // namespace

TSourceSchemaOptions::TSourceSchemaOptions() {
    // The schema defaults to the dictionary's CurrentSchema, or to what GetCurrentSchema reports
    // when that is empty; without a dictionary or a live connection, both schema and table list
    // stay empty.
    if (TDBDictionary* d = SourceDictionary(); d && SourceConnected()) {
        SourceSchema = d->CurrentSchema.empty() ? d->GetCurrentSchema() : d->CurrentSchema;
        FillTableNames();
    }
}

void TSourceSchemaOptions::FillTableNames() {
    // Cleared first, so a missing dictionary or a lost connection leaves the list empty rather
    // than stale.
    TableNames.clear();
    TDBDictionary* d = SourceDictionary();
    if (!d || !SourceConnected()) return;
    TableNames = d->GetTables(SourceSchema);
    // Views are appended after all tables, so with ShowViews off only tables appear.
    if (ShowViews)
        for (const auto& v : d->GetViews(SourceSchema)) TableNames.push_back(v);
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "SourceSchema", SourceSchema);
    SessionWriteBool(fileName, section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    SourceSchema = ini.ReadString(section, "SourceSchema", "");
    // SaveToFile writes only "SourceSchema"; "Schema" is read just as a fallback when that key is
    // empty or missing.
    if (SourceSchema.empty()) SourceSchema = ini.ReadString(section, "Schema", "");
    ShowViews = ini.ReadBool(section, "ShowViews", false);
    // Refreshes the table list for the loaded schema, which needs a live source connection.
    FillTableNames();
}

bool TSourceSchemaOptions::Equals(TDataConvertModel* other) {
    // other must be a TSourceSchemaOptions, as it is cast without a check; the table list takes no
    // part in the comparison.
    auto* o = static_cast<TSourceSchemaOptions*>(other);
    return SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    SessionWriteString(fileName, section, "SourceTable", SourceTable);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    SourceTable = ini.ReadString(section, "SourceTable", "");
    // Same fallback as the schema: "Table" is read only when "SourceTable" is empty or missing.
    if (SourceTable.empty()) SourceTable = ini.ReadString(section, "Table", "");
}

bool TSourceTableOptions::Equals(TDataConvertModel* other) {
    // Only the table name counts; the copied schema and view flag are not compared.
    return SourceTable == static_cast<TSourceTableOptions*>(other)->SourceTable;
}

TTableSourceOptions::TTableSourceOptions()
    : FSchemaOptions(std::make_unique<TSourceSchemaOptions>()), FTableOptions(std::make_unique<TSourceTableOptions>()) {
    // The table part keeps its own schema copy, which SetSchema and LoadFromFile keep equal to the
    // schema part's.
    FTableOptions->SourceSchema = FSchemaOptions->SourceSchema;
    CreateTableStruct();
}

TTableSourceOptions::~TTableSourceOptions() = default;

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::SaveToFile(fileName, section);
    FSchemaOptions->SaveToFile(fileName, section);
    FTableOptions->SaveToFile(fileName, section);
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    // All parts read the same section. The table part never stores its schema or view flag, so
    // both are copied from the schema part once it has loaded.
    TSourceOptions::LoadFromFile(fileName, section);
    FSchemaOptions->LoadFromFile(fileName, section);
    FTableOptions->LoadFromFile(fileName, section);
    FTableOptions->SourceSchema = FSchemaOptions->SourceSchema;
    FTableOptions->ShowViews = FSchemaOptions->ShowViews;
    ItemName = ItemCaption = FTableOptions->SourceTable;
    // Reset on every load, so names taken by an earlier load do not outlive a load that finds
    // none.
    FLegacyNames = false;
    // Sessions of older versions kept the chosen column names under other keys.
    if (SameText(section, "unload") && SelectedColumnNames.empty()) {
        TMyIniFile ini(fileName);
        std::string names = ini.ReadString(section, "SelectedFields", "");
        if (names.empty()) names = ini.ReadString(section, "UnloadFields", "");
        if (!Trim(names).empty()) {
            size_t b = 0;
            while (true) {
                // Each piece runs from b to the next comma and is trimmed; b then moves past that
                // comma, and the piece after the last comma ends the loop.
                size_t e = names.find(',', b);
                std::string n = Trim(names.substr(b, e == std::string::npos ? std::string::npos : e - b));
                // The profile reader already took the outer pair of quotes off the whole
                // value ("A","B" reads as A","B), so each end is unquoted on its own.
                if (!n.empty() && n.front() == '"') n.erase(0, 1);
                // Trace: A","B splits into A" and "B, and the two end checks turn them into A and
                // B.
                if (!n.empty() && n.back() == '"') n.pop_back();
                SelectedColumnNames.push_back(n);
                if (e == std::string::npos) break;
                b = e + 1;
            }
            // From here on, GetSelectedNames returns these names instead of the base selection.
            FLegacyNames = true;
        }
    }
}

bool TTableSourceOptions::Equals(TDataConvertModel* other) {
    // other must be a TTableSourceOptions, cast without a check; the base options, schema part and
    // table part must all match.
    auto* o = static_cast<TTableSourceOptions*>(other);
    return TSourceOptions::Equals(other) && FSchemaOptions->Equals(o->FSchemaOptions.get()) &&
           FTableOptions->Equals(o->FTableOptions.get());
}

void TTableSourceOptions::Describe(std::string& text) {
    TSourceOptions::Describe(text);
    DescribeFieldTypes(text);
    text += "\r\nSource Field DB Type:\r\n";
    // Without a table structure, only the heading is written; each DBTypes line ends with CRLF.
    if (FTableStruct)
        for (const auto& line : FTableStruct->DBTypes) text += line + "\r\n";
}

void TTableSourceOptions::CreateTableStruct() { CreateDBTableStruct(); }

TDataReader* TTableSourceOptions::DataReader() { return Reader(); }

std::unique_ptr<TDataReader> TTableSourceOptions::CreateReader() {
    // A source conversion factory set on the options takes priority; otherwise a temporary factory
    // bound to the current source connection makes the reader, which the caller then owns.
    if (SourceConvertObjectFactory) return SourceConvertObjectFactory->NewReader();
    TDBConvertObjectFactory f;
    f.SetConnection(SourceConnection());
    return f.NewReader();
}

// Assumes the reader in use is a TDBReader; the cast is not checked.
TDBReader* TTableSourceOptions::DBReader() { return static_cast<TDBReader*>(Reader()); }

TDBHelper& TTableSourceOptions::Helper() {
    // Made on first use and kept for the life of the options.
    if (!FHelper) FHelper = NewSourceDBHelper();
    return *FHelper;
}

std::string TTableSourceOptions::QualifiedName() {
    return Helper().QualifyName(FSchemaOptions->SourceSchema, FTableOptions->SourceTable);
}

std::string TTableSourceOptions::GetSelectAllSql() { return "select * from " + QualifiedName(); }

void TTableSourceOptions::ConfigureReaderForAll() {
    TDBReader* r = DBReader();
    r->SourceKind = "Table";
    r->SchemaName = FSchemaOptions->SourceSchema;
    r->TableName = FTableOptions->SourceTable;
    r->SQL = GetSelectAllSql();
    ItemName = ItemCaption = FTableOptions->SourceTable;
}

void TTableSourceOptions::ConfigureReader() {
    ConfigureReaderForAll();
    // ConfigureReaderForAll first sets kind, names and a select-all query; only the SQL is then
    // replaced by the selected-columns query.
    DBReader()->SQL = GetSelectSql();
}

std::string TTableSourceOptions::GetSelectSql() {
    return "select " + Helper().QuoteNameList(GetSelectedNames()) + " from " + QualifiedName();
}

std::vector<std::string> TTableSourceOptions::GetSelectedNames() {
    if (FLegacyNames) return SelectedColumnNames;
    return TSourceOptions::GetSelectedNames();
}

void TTableSourceOptions::FillStruct() {
    auto* ts = static_cast<TDBTableStruct*>(FTableStruct.get());
    // Clearing first drops the columns of any earlier table.
    ts->Clear();
    ts->Schema = FSchemaOptions->SourceSchema;
    ts->Table = FTableOptions->SourceTable;
    GlobalLog().Debug("TDBTableStruct.FillStruct, DBType: " + ts->DBType);
    TDBDictionary* d = SourceDictionary();
    // Without a dictionary, the structure keeps only schema and table.
    if (!d) return;
    ts->DBTypes = d->GetDBFieldTypes(ts->Schema, ts->Table).Lines();
    // The filter 1=0 matches no row, so the query yields the column layout without reading any
    // data.
    FillStructFromQuery(*ts, GetSelectAllSql() + " where 1=0");
    // The selection is copied only when the query produced columns.
    if (!ts->FieldNames.empty()) ts->SelectedNames = GetSelectedNames();
}

std::string TTableSourceOptions::GetSourceText() {
    std::string conn = SourceDictionary() ? SourceDictionary()->GetConnectionText() : "";
    std::string schema = Trim(FSchemaOptions->SourceSchema);
    // With schema "HR" and table " EMP " the text is "DB: <connection text>, Table: HR.EMP"; a
    // blank schema drops the "HR." prefix.
    return "DB: " + conn + ", Table: " + (schema.empty() ? "" : FSchemaOptions->SourceSchema + ".") +
           Trim(FTableOptions->SourceTable);
}

std::string TTableSourceOptions::GetItemName() { return Trim(FTableOptions->SourceTable); }

void TTableSourceOptions::SetItemName(const std::string& name) {
    FTableOptions->SourceTable = name;
    ItemName = ItemCaption = name;
}

void TTableSourceOptions::SetSchema(const std::string& schema) {
    // Keeps both schema copies equal; the schema part's table list is not refilled here.
    FSchemaOptions->SourceSchema = schema;
    FTableOptions->SourceSchema = schema;
}

bool TTableSourceOptions::CanReadStructure() {
    // Needs a source object factory and a table name that is not blank.
    return SourceDBObjectFactory != nullptr && !Trim(FTableOptions->SourceTable).empty();
}
