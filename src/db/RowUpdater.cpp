/*
 * Turns edited rows into parameterised UPDATE statements and runs them in one transaction. The
 * constructor first has the provider fill in base table names that fields lack. UpdateSql sets the
 * changed columns and matches the row by every old value of that table's columns, with markers
 * numbered in parameter order. Apply builds every statement, then runs them, requiring exactly one
 * affected row each and rolling back on any failure.
 */
#include "db/RowUpdater.h"

#include "base/Exception.h"
#include "db/UniConnection.h"

namespace {

// Names from the catalogue as they are: always in double quotes, inner quotes doubled.
std::string Ident(const std::string& name) {
    std::string r = "\"";
    for (char c : name) {
        // Each inner quote is written twice: my"col becomes "my""col".
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace

TRowUpdater::TRowUpdater(TUniConnection& connection, std::vector<TFieldDef> fields)
    : FConnection(connection), FFields(std::move(fields)) {
    bool unnamed = false;
    // A field with an origin table number but no table name needs resolving; one such field
    // triggers ResolveOrigins over the whole list.
    for (const auto& f : FFields) unnamed = unnamed || (f.OriginTable != 0 && f.BaseTable.empty());
    // Without a connected provider the names stay missing, and UpdateSql later refuses those
    // fields.
    if (unnamed && FConnection.Provider()) FConnection.Provider()->ResolveOrigins(FFields);
}

std::string TRowUpdater::UpdateSql(const TRowChange& change, std::vector<TParamValue>& params) const {
    TProviderConnection* provider = FConnection.Provider();
    if (!provider) throw Exception("Connection is not connected");
    params.clear();
    // A row with no new values yields "", which Apply skips.
    if (change.New.empty()) return {};
    const TFieldDef* table = nullptr;
    for (const auto& [index, value] : change.New) {
        if (index < 0 || index >= static_cast<int>(FFields.size())) throw Exception("Field index out of range");
        const TFieldDef& f = FFields[index];
        if (f.BaseTable.empty() || f.BaseColumn.empty())
            throw Exception("Field '" + f.Name + "' can not be changed: it is not a column of a table");
        if (!table)
            table = &f;
        else if (f.BaseTable != table->BaseTable || f.BaseSchema != table->BaseSchema)
            throw Exception("Fields of more than one table can not be changed in one row");
    }
    std::string name = (table->BaseSchema.empty() ? "" : Ident(table->BaseSchema) + ".") + Ident(table->BaseTable);
    std::string sql = "update " + name + " set ";
    bool first = true;
    for (const auto& [index, value] : change.New) {
        params.push_back(value);
        sql += (first ? "" : ", ") + Ident(FFields[index].BaseColumn) + " = " +
               provider->ParamMarker(static_cast<int>(params.size()));
        first = false;
    }
    sql += " where ";
    first = true;
    for (size_t i = 0; i < FFields.size() && i < change.Old.size(); ++i) {
        const TFieldDef& f = FFields[i];
        // The WHERE clause uses every column of the same table, changed or not, read as it was, so
        // it finds the row only if nothing else changed it.
        if (f.BaseTable != table->BaseTable || f.BaseSchema != table->BaseSchema || f.BaseColumn.empty()) continue;
        params.push_back(change.Old[i]);
        sql += (first ? "" : " and ") +
               provider->MatchesParam(Ident(f.BaseColumn), provider->ParamMarker(static_cast<int>(params.size())));
        first = false;
    }
    return sql;
}

void TRowUpdater::Apply(const std::vector<TRowChange>& changes) {
    TProviderConnection* provider = FConnection.Provider();
    if (!provider || !FConnection.Connected()) throw Exception("Connection is not connected");
    // Statements are built before anything is written: a row that can not be written
    // back stops the post before it starts.
    std::vector<std::pair<std::string, std::vector<TParamValue>>> statements;
    for (const auto& change : changes) {
        std::vector<TParamValue> params;
        std::string sql = UpdateSql(change, params);
        // Building everything first means a bad field raises before the transaction starts.
        if (!sql.empty()) statements.emplace_back(std::move(sql), std::move(params));
    }
    if (statements.empty()) return;
    provider->StartTransaction();
    try {
        for (const auto& [sql, params] : statements) {
            std::int64_t rows = provider->ExecuteWithParams(sql, params);
            // Zero rows means the row changed or went since it was read; more than one means its
            // old values do not single it out.
            if (rows != 1) throw Exception("Update failed. Found " + std::to_string(rows) + " records.");
        }
        provider->Commit();
    } catch (...) {
        try {
            provider->Rollback();
        } catch (...) {
            // The first error is the one to report.
        }
        // The original exception is rethrown after the rollback attempt.
        throw;
    }
}
