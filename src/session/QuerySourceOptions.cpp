/*
 * Implements a source whose rows are the result of one SQL statement. The statement lives in a
 * nested TSourceQueryOptions, which the outer class saves, loads and compares after its own column
 * settings, under the same section. Before the statement fills the table structure or configures
 * the database reader, it is trimmed and one trailing semicolon is dropped. Reading the structure
 * needs both a source database bundle and a non-empty statement.
 */
#include "session/QuerySourceOptions.h"

#include "db/DBObjectFactory.h"
#include "engine/DBConvertObjectFactory.h"
#include "engine/DBReader.h"
#include "session/MyIniFile.h"

using namespace sm;

REGISTER_CLASS(TQuerySourceOptions);

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    // Line breaks are encoded so that a multi-line statement fits in one ini value; LoadFromFile
    // decodes them again.
    SessionWriteString(fileName, section, "Sql", EncodeLineBreaks(Sql));
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    Sql = DecodeLineBreaks(TMyIniFile(fileName).ReadString(section, "Sql", ""));
}

bool TSourceQueryOptions::Equals(TDataConvertModel* other) {
    // Surrounding blanks are ignored, so two sessions that differ only by spaces or line breaks
    // around the SQL count as equal. The cast assumes other is the same type.
    return Trim(Sql) == Trim(static_cast<TSourceQueryOptions*>(other)->Sql);
}

TQuerySourceOptions::TQuerySourceOptions() {
    // The table structure is created here so that it exists before the first ReadStructure or
    // FillStruct.
    ItemName = ItemCaption = "Data";
    CreateTableStruct();
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::SaveToFile(fileName, section);
    FQueryOptions.SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
    TSourceOptions::LoadFromFile(fileName, section);
    FQueryOptions.LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::Equals(TDataConvertModel* other) {
    return TSourceOptions::Equals(other) &&
           FQueryOptions.Equals(&static_cast<TQuerySourceOptions*>(other)->FQueryOptions);
}

void TQuerySourceOptions::Describe(std::string& text) {
    TSourceOptions::Describe(text);
    DescribeFieldTypes(text);
}

void TQuerySourceOptions::CreateTableStruct() { CreateDBTableStruct(); }

std::unique_ptr<TDataReader> TQuerySourceOptions::CreateReader() {
    // A convert factory that is already set takes precedence; otherwise a database factory bound
    // to the source connection is built just for this reader.
    if (SourceConvertObjectFactory) return SourceConvertObjectFactory->NewReader();
    TDBConvertObjectFactory f;
    f.SetConnection(SourceConnection());
    return f.NewReader();
}

std::string TQuerySourceOptions::RunSql() const {
    std::string sql = Trim(FQueryOptions.Sql);
    // Example: "select 1;\n" is trimmed to "select 1;" and becomes "select 1". Only one semicolon
    // goes, so "x;;" becomes "x;".
    if (!sql.empty() && sql.back() == ';') sql.pop_back();
    return sql;
}

void TQuerySourceOptions::ConfigureReader() {
    // The cast relies on CreateReader having made a TDBReader. Schema and table are cleared so
    // that the reader runs the SQL rather than a table.
    auto* r = static_cast<TDBReader*>(Reader());
    r->SourceKind = "Query";
    r->SchemaName.clear();
    r->TableName.clear();
    r->SQL = RunSql();
}

void TQuerySourceOptions::FillStruct() {
    FTableStruct->Clear();
    FillStructFromQuery(*FTableStruct, RunSql());
    // Selected names are copied only when the query yielded columns.
    if (!FTableStruct->FieldNames.empty()) FTableStruct->SelectedNames = GetSelectedNames();
}

std::string TQuerySourceOptions::GetSourceText() {
    const std::string& sql = FQueryOptions.Sql;
    // A statement shorter than 85 characters is shown whole. A longer one keeps 80 characters plus
    // " ...", so a 100-character statement shows as 84 characters.
    return sql.size() < 85 ? sql : sql.substr(0, 80) + " ...";
}

bool TQuerySourceOptions::CanReadStructure() {
    return SourceDBObjectFactory != nullptr && !RunSql().empty();
}
