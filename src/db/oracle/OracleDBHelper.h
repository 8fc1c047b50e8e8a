/*
 * Declares TOracleDBHelper's overrides of TDBHelper: identifier quoting, test query, row limiting,
 * record-count check and large-object type names.
 */
#pragma once
#include "db/DBHelper.h"

class TOracleDBHelper : public TDBHelper {
public:
    std::string QuoteName(const std::string& name) const override;
    std::string GetTestSql() const override;
    std::string LimitRows(const std::string& sql, int n) const override;
    bool CanCountRecords(const std::string& sql) const override;
    std::string GetBlobTypeName() const override;
    std::string GetClobTypeName() const override;
};
