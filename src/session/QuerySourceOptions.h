/*
 * Declares the SQL query source. TSourceQueryOptions holds only the statement text with its
 * saving, loading and comparison. TQuerySourceOptions embeds one by value, next to the column
 * settings it inherits from TSourceOptions. Callers edit the statement through QueryOptions() or
 * Sql(), while RunSql gives the form that is actually run.
 */
#pragma once
// A source that reads the result of one SQL query.
#include <memory>
#include <string>

#include "session/SourceOptions.h"

class TSourceQueryOptions : public TDataConvertModel {
public:
    std::string Sql;
    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
};

class TQuerySourceOptions : public TSourceOptions {
public:
    TQuerySourceOptions();
    ~TQuerySourceOptions() override;

    void SaveToFile(const std::string& fileName, const std::string& section) override;
    void LoadFromFile(const std::string& fileName, const std::string& section) override;
    bool Equals(TDataConvertModel* other) override;
    void Describe(std::string& text) override;

    void CreateTableStruct() override;
    std::unique_ptr<TDataReader> CreateReader() override;
    void ConfigureReader() override;
    void FillStruct() override;
    std::string GetSourceText() override;
    std::string GetItemName() override { return ItemName; }
    void SetItemName(const std::string& name) override { ItemName = name; }
    bool CanReadStructure() override;

    // Both accessors return references into FQueryOptions, so an edit through them changes what
    // the next FillStruct, ConfigureReader or CanReadStructure call uses.
    TSourceQueryOptions& QueryOptions() { return FQueryOptions; }
    std::string& Sql() { return FQueryOptions.Sql; }
    // The SQL that is run: trimmed, without one final ";".
    std::string RunSql() const;

private:
    // Held by value, so it lives and is copied along with the source options object.
    TSourceQueryOptions FQueryOptions;
};
