/*
 * Implements the behaviour shared by single-item sources, plus helpers that reach the source
 * database through the global SourceDBObjectFactory. The column choice is kept as 0-based position
 * texts in Columns and as names in SelectedColumnNames; the session file stores the positions
 * 1-based. PrepareConvert fixes the order of a run: refresh hook, ReadStructure, CheckColumns,
 * select-all when nothing is chosen, FillStruct, then ConfigureReader. ReadStructure gets the
 * column names and up to ten sample rows through the lazily made reader. DataReader then hands out
 * either that reader or a column adapter narrowed to the chosen positions.
 */
#include "session/SourceOptions.h"

#include "app/Logger.h"
#include "db/DBDictionary.h"
#include "db/DBHelper.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/DBTypes.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "session/MyIniFile.h"

using namespace sm;


TDBObjectFactory* SourceDBFactory() { return SourceDBObjectFactory; }

// Null when no source factory is set.
TDBDictionary* SourceDictionary() { return SourceDBObjectFactory ? SourceDBObjectFactory->GetDictionary() : nullptr; }

TUniConnection* SourceConnection() {
    TDBObjectFactory* f = SourceDBObjectFactory;
    // Needs both a factory and its logon; otherwise null.
    return f && f->GetLogon() ? f->GetLogon()->Connection() : nullptr;
}

std::unique_ptr<TDBHelper> NewSourceDBHelper() {
    if (SourceDBObjectFactory) {
        // The dialect helper is looked up by a registered class name built from the database type
        // and "DBHelper". The base helper is used when no such class is registered or there is no
        // factory.
        std::string name = DBClassName(SourceDBObjectFactory->GetDBType(), "DBHelper");
        if (TRttiUtil::IsRegistered(name)) return TRttiUtil::CreateAs<TDBHelper>(name);
    }
    return std::make_unique<TDBHelper>();
}

void FillStructFromQuery(TTableStruct& ts, const std::string& sql) {
    TUniConnection* conn = SourceConnection();
    TUniQuery q(conn);
    // These settings keep the open cheap: no record count, forward only, one row per fetch. Only
    // the field list is used.
    q.QueryRecCount = false;
    q.UniDirectional = true;
    q.FetchRows = 1;
    q.SQL = sql;
    q.Open();
    // Only the name, type and scale members of ts are reset. Scales are stored only for fields
    // with a positive scale.
    ts.FieldNames.clear();
    ts.FieldTypes.clear();
    ts.FieldScales.clear();
    for (int i = 0; i < q.FieldCount(); ++i) {
        TField& f = q.Fields(i);
        ts.FieldNames.push_back(f.FieldName());
        ts.FieldTypes[f.FieldName()] = f.DataType();
        if (f.Def().Scale > 0) ts.FieldScales[f.FieldName()] = f.Def().Scale;
    }
    q.Close();
}

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    std::vector<std::string> positions;
    for (const auto& c : Columns) {
        int v;
        // Positions are written 1-based: "0" is saved as "1". A non-numeric entry is written as it
        // stands.
        positions.push_back(TryStrToInt(c, v) ? std::to_string(v + 1) : c);
    }
    SessionWriteString(fileName, section, "Columns", JoinBar(positions));
    SessionWriteString(fileName, section, "SelectedColumnNames", JoinBar(SelectedColumnNames));
    SessionWriteBool(fileName, section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TMyIniFile ini(fileName);
    Columns.clear();
    for (const auto& p : SplitBar(ini.ReadString(section, "Columns", ""))) {
        int v;
        // Only integer entries are kept, shifted back to 0-based: "1|3" loads as "0","2".
        if (TryStrToInt(p, v)) Columns.push_back(std::to_string(v - 1));
    }
    SelectedColumnNames = SplitBar(ini.ReadString(section, "SelectedColumnNames", ""));
    MapColumns = ini.ReadBool(section, "MapColumns", false);
}

bool TSourceOptions::Equals(TDataConvertModel* other) {
    auto* o = static_cast<TSourceOptions*>(other);
    return Columns == o->Columns && SelectedColumnNames == o->SelectedColumnNames && MapColumns == o->MapColumns;
}

void TSourceOptions::AfterLoad() { ReadStructure(); }

void TSourceOptions::Describe(std::string& text) {
    TDataConvertModel::Describe(text);
    text += "\r\nSource:" + GetSourceText();
}

void TSourceOptions::DescribeFieldTypes(std::string& text) {
    text += "\r\nSource Field Data Types:\r\n";
    if (!FTableStruct) return;
    for (const auto& name : FTableStruct->FieldNames) {
        auto it = FTableStruct->FieldTypes.find(name);
        // A field with no recorded type is shown as ftUnknown.
        text += name + "=" + FieldTypeName(it == FTableStruct->FieldTypes.end() ? ftUnknown : it->second) + "\r\n";
    }
}

void TSourceOptions::CreateTableStruct() { FTableStruct = std::make_unique<TTableStruct>(); }

void TSourceOptions::CreateDBTableStruct() {
    auto ts = std::make_unique<TDBTableStruct>();
    ts->DBObjectFactory = SourceDBObjectFactory;
    if (SourceDBObjectFactory) {
        ts->DBType = SourceDBObjectFactory->GetDBType();
        // DB type and date-format parser are set only when a source factory exists.
        ts->CreateDateFormatParser(ts->DBType);
    }
    FTableStruct = std::move(ts);
}

TDataReader* TSourceOptions::Reader() {
    // Made once and reused by ReadStructure, ConfigureReader and DataReader, so all of them
    // configure and read the same object.
    if (!FReader) FReader = CreateReader();
    return FReader.get();
}

TDataReader* TSourceOptions::DataReader() {
    bool natural;
    // With names chosen and matching by names, the plain reader is used only when the chosen
    // names, in order, equal the field names. Otherwise only the number of positions is compared
    // with the number of fields.
    if (MatchByNames() && !SelectedColumnNames.empty())
        natural = Trim(JoinLines(SelectedColumnNames)) == Trim(JoinLines(FieldNames));
    else
        natural = Columns.size() == FieldNames.size();
    if (natural) return Reader();
    if (!SelectedColumnNames.empty()) {
        // Columns are rebuilt from the names; a name the source lacks becomes "-1".
        Columns.clear();
        for (const auto& n : SelectedColumnNames) Columns.push_back(std::to_string(IndexOfField(n)));
    }
    return FColumnReader.GetReader(Reader(), Columns);
}

void TSourceOptions::ConfigureReaderForAll() { ConfigureReader(); }

std::vector<std::string> TSourceOptions::GetSelectedNames() {
    std::vector<std::string> r;
    for (const auto& c : Columns) {
        int v;
        // Non-numeric and out-of-range positions are skipped.
        if (TryStrToInt(c, v) && v >= 0 && v < static_cast<int>(FieldNames.size()))
            r.push_back(FieldNames[static_cast<size_t>(v)]);
    }
    return r;
}

void TSourceOptions::CheckColumns() {
    for (const auto& c : Columns) {
        int v;
        // One non-numeric entry empties the whole choice, which PrepareConvert then turns into all
        // columns.
        if (!TryStrToInt(c, v)) {
            Columns.clear();
            return;
        }
    }
    // A chosen column the table does not have is an error: dropped silently, the export
    // would quietly take every column, or none.
    const int count = static_cast<int>(FieldNames.size());
    std::string name = GetItemName();
    if (name.empty()) name = "the source";
    for (const auto& c : Columns) {
        int v = 0;
        TryStrToInt(c, v);
        // The message is 1-based: with 3 fields, position "5" reports "Column position 6 is
        // outside ..., which has 3 columns."
        if (v < 0 || v >= count)
            throw Exception("Column position " + std::to_string(static_cast<long long>(v) + 1) + " is outside " + name +
                            ", which has " + std::to_string(count) + " columns.");
    }
}

int TSourceOptions::IndexOfField(const std::string& name) {
    // Case-insensitive; the first match wins.
    for (size_t i = 0; i < FieldNames.size(); ++i)
        if (SameText(FieldNames[i], name)) return static_cast<int>(i);
    return -1;
}

bool TSourceOptions::CanReadStructure() { return SourceDBObjectFactory != nullptr; }

void TSourceOptions::ReadStructure() {
    FieldNames.clear();
    SampleRows.clear();
    // The structure is cleared even when nothing can be read, so fields of an earlier item do not
    // survive.
    if (!FTableStruct) CreateTableStruct();
    FTableStruct->Clear();
    if (!CanReadStructure()) return;
    ConfigureReaderForAll();
    TDataReader* r = Reader();
    r->OpenFirst(10);
    int count = r->RecordCount();
    int fields = r->FieldCount();
    for (int i = 0; i < fields; ++i) FieldNames.push_back(r->FieldName(i));
    // At most ten rows are sampled. The first row is taken where OpenFirst left the reader, and
    // Next comes before each later row. Sampling stops early once HasNext is false, so a count of
    // 3 gives at most 3 rows.
    int rows = count < 10 ? count : 10;
    for (int i = 0; i < rows && r->HasNext(); ++i) {
        if (i > 0) {
            r->Next();
            if (!r->HasNext()) break;
        }
        std::vector<std::string> row;
        for (int c = 0; c < fields; ++c) row.push_back(r->Value(c));
        SampleRows.push_back(std::move(row));
    }
    r->Close();
}

void TSourceOptions::ReadStructureForView() {
    try {
        ReadStructure();
    } catch (const std::exception& e) {
        // The error is only logged, so callers go on with whatever ReadStructure had cleared or
        // filled.
        GlobalLog().Debug(std::string("Source structure not read: ") + e.what());
    }
}

void TSourceOptions::SelectAllColumns() {
    Columns.clear();
    // Positions "0" to "n-1" and the names are set together, so both forms of the choice agree.
    for (size_t i = 0; i < FieldNames.size(); ++i) Columns.push_back(std::to_string(i));
    SelectedColumnNames = FieldNames;
}

void TSourceOptions::PrepareConvert() {
    BeforeRefresh();
    ReadStructure();
    // CheckColumns needs the FieldNames that ReadStructure just read. FillStruct follows
    // SelectAllColumns so that GetSelectedNames sees the final choice, and ConfigureReader comes
    // last.
    CheckColumns();
    if (Columns.empty()) SelectAllColumns();
    FillStruct();
    ConfigureReader();
}
