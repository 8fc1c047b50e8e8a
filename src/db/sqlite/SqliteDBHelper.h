/*
 * Declares the SQLite overrides of TDBHelper's name quoting, row limit and large-object type
 * names.
 */
#pragma once
#include "db/DBHelper.h"

class TSqliteDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    std::string LimitRows(const std::string& sql, int n) const override;
    std::string GetBlobTypeName() const override;
    std::string GetClobTypeName() const override;
};
