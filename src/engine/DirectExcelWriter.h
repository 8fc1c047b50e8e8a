#pragma once
// The spreadsheet row writer on the in-memory workbook: values go straight into the
// cell store; the workbook is read before and written after the rows.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    void BeginRecord() override;
    void EndRow() override;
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
    void DiscardRow();
    std::unique_ptr<TXLSDocument> FWorkbook;
    std::vector<std::string> FSheetNames;
    int FCurrentSheetIndex = -1;
    TXLSWorksheet* FSheet = nullptr;
    // The texts of the row being written go to the sheet together when the row ends.
    std::vector<std::uint32_t> FTextColumns;
    std::vector<std::uint32_t> FTextEnds;
    std::string FTextChars;
    std::vector<std::string_view> FTextViews;
    // Cells of the current row are in the sheet (a row that fails half-way is undone).
    bool FRowTouched = false;
    int FRowLastColumn = -1;
};
