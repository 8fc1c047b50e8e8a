#pragma once
// The ordered sheet list of a workbook, its data model and its warning log.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "workbook/XLSWorksheet.h"
#include "workbook/Xc12Manager.h"

// A non-fatal problem: Text is "W" + code + message.
struct TXLSWarning {
    int Code;
    std::string Message;
    std::string Text() const { return "W" + std::to_string(Code) + Message; }
};

class TXLSWorkbook {
public:
    TXLSWorkbook();
    virtual ~TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;

    int Count() const { return static_cast<int>(FSheets.size()); }
    // The sheet at a position; raises "Index out of range" outside the list.
    TXLSWorksheet& Items(int index);
    const TXLSWorksheet& Items(int index) const;
    TXLSWorksheet& operator[](int index) { return Items(index); }
    // First sheet whose name equals name ignoring case, or nullptr.
    TXLSWorksheet* SheetByName(const std::string& name);
    // Appends one sheet with a generated name.
    TXLSWorksheet& Add();
    // Inserts n sheets with generated names at index .. index+n-1 (nothing unless
    // index >= 0 and n > 0; an index past the end appends). Raises "Can not
    // create unique worksheet name" when no free name is found.
    void Insert(int index, int n);
    // Removes n sheets from index on (nothing when index is outside the list or n < 1).
    void Delete(int index, int n);

    // Warning log.
    const std::vector<TXLSWarning>& Warnings() const { return FWarnings; }
    void AddWarning(int code, const std::string& message);
    std::function<void(const TXLSWarning&)> OnWarning;

    TXc12Manager& Manager() { return FManager; }
    const TXc12Manager& Manager() const { return FManager; }
    // Prefix of generated sheet names.
    std::string SheetNamePrefix = "Sheet";

    // Rebuilds the sheet wrappers from the data-model sheets (after a read).
    void RebuildSheets();

protected:
    // Prefix + number, unique; adding: sheets about to be added (they count in the number).
    std::string GenerateSheetName(std::size_t adding = 0) const;
    void Renumber();

    TXc12Manager FManager;
    std::vector<std::unique_ptr<TXLSWorksheet>> FSheets;
    std::vector<TXLSWarning> FWarnings;
};
