#pragma once
#include "db/DBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    std::string GetTestSql() const override;
    std::string LimitRows(const std::string& sql, int n) const override;
    std::string GetBlobTypeName() const override;
    std::string GetClobTypeName() const override;
    // E'...' with quotes and backslashes escaped: the same text whatever
    // standard_conforming_strings says.
    std::string QuoteString(const std::string& text) const override;
};
