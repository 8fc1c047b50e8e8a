/*
 * Read side of the sheet inventory: lookups that answer 0 or an empty header for names not in the
 * maps, and the reset Load runs before refilling.
 */
#include "workbook/ExcelObject.h"

int TExcelObject::RowCount(const std::string& sheetName) const {
    auto it = FRowCounts.find(sheetName);
    return it == FRowCounts.end() ? 0 : it->second;
}

std::vector<std::string> TExcelObject::Header(const std::string& sheetName) const {
    auto it = FHeaders.find(sheetName);
    return it == FHeaders.end() ? std::vector<std::string>{} : it->second;
}

void TExcelObject::ClearLists() {
    FSheetNames.clear();
    FRowCounts.clear();
    FHeaders.clear();
    FTotalRowCount = 0;
    CurrentSheet = 0;
}
