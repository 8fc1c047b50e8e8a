#pragma once
// The SQL dialect of a database: identifier quoting and the few texts that differ.
#include <string>
#include <vector>

#include "app/RttiUtil.h"

class TDBHelper : public TObject {
public:
    virtual std::string QuoteName(const std::string& name) const;
    virtual std::string QualifyName(const std::string& schema, const std::string& table) const;
    virtual std::string QuoteNameList(const std::vector<std::string>& names) const;
    // The statement that proves a connection alive; "" when the connected state serves.
    virtual std::string GetTestSql() const;
    // The query limited to its first n rows.
    virtual std::string LimitRows(const std::string& sql, int n) const;
    // Whether a total row count may be asked for this query.
    virtual bool CanCountRecords(const std::string& sql) const;
    virtual std::string GetBlobTypeName() const;
    virtual std::string GetClobTypeName() const;

    // A text as an SQL string literal: between single quotes, embedded quotes doubled.
    virtual std::string QuoteString(const std::string& text) const;
};

// For the dialects that follow the standard (PostgreSQL, SQLite; Oracle quotes the same
// way): identifier quoting and a row limit around the whole query.
std::string QuoteStandardName(const std::string& name);
// Whether the text is one identifier in double quotes, or several joined by ".", with
// every inner double quote doubled.
bool IsQuotedName(const std::string& name);
std::string LimitRowsWithLimitClause(const std::string& sql, int n);
