#pragma once
// The spreadsheet row writer on the in-memory workbook: values go straight into the
// cell store; the workbook is read before and written after the rows.
#include <memory>
#include <string>
#include <vector>

#include "engine/ExcelWriter.h"

class TXLSDocument;
class TXLSWorksheet;

class TDirectExcelWriter : public TExcelWriter {
public:
    TDirectExcelWriter();
    ~TDirectExcelWriter() override;

    void ContinueSheet() override;
    void DeleteSheetByName() override;
    void AddSheet() override;
    void ClearSheets() override;
    void SelectSheet() override;
    void WriteCell(int column, const std::string& text) override;
    void WriteNativeCell(int column, const TNativeValue& value) override;
    void EndRow() override {}
    void OpenWorkbook() override;
    void SaveWorkbook() override;
    bool HasSheet(const std::string& name) override;

    TXLSDocument* Workbook() const { return FWorkbook.get(); }
    const std::vector<std::string>& SheetNames() const { return FSheetNames; }

private:
    void RefreshSheetNames();
    int IndexOfSheet(const std::string& name) const;
    void WriteHeaderRow();
    void WriteText(int column, std::string_view text);
    std::unique_ptr<TXLSDocument> FWorkbook;
    std::vector<std::string> FSheetNames;
    int FCurrentSheetIndex = -1;
    TXLSWorksheet* FSheet = nullptr;
};
