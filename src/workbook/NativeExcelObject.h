#pragma once
// The sheet inventory read through the program's own workbook engine.
#include <memory>

#include "workbook/ExcelObject.h"
#include "workbook/XLSDocument.h"

class TNativeExcelObject : public TExcelObject {
public:
    void Load(const std::string& fileName) override;
    TXLSVariant Value(int col, int row) const override;
    std::string Text(int col, int row) const override;
    std::string FmtText(int col, int row) const override;

protected:
    // Runs after the sheet names are listed, before the counts (does nothing here).
    virtual void SheetNamesLoaded() {}

private:
    const TXLSWorksheet* Current() const;

    std::unique_ptr<TXLSDocument> FWorkbook;
};
