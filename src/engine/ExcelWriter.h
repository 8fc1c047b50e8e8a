#pragma once
// The sheet logic of spreadsheet targets: header rows, follow-on sheets at the record
// limit, replace or continue an existing sheet, numbers by the source field kinds.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DataWriter.h"

// How the written sheets look beyond plain values; every option off writes what plain
// exports always wrote.
struct TSheetLook {
    bool DateCells = false;      // date and time values as date cells
    bool NumberFormats = false;  // decimals with a declared scale show that many places
    bool HeaderStyle = false;    // bold header row
    bool FreezeHeader = false;   // header row stays in view
    bool AutoFilter = false;     // filter over the header and the written rows
    bool FitColumns = false;     // widths fitted to the texts written
    bool operator==(const TSheetLook&) const = default;
    bool Any() const { return *this != TSheetLook{}; }
};

class TExcelWriter : public TFileWriter {
public:
    virtual void ContinueSheet() = 0;
    virtual void DeleteSheetByName() = 0;
    virtual void AddSheet() = 0;
    virtual void ClearSheets() {}
    virtual void SelectSheet() = 0;
    virtual void WriteCell(int column, const std::string& text) = 0;
    // A value in the source's own kind (default: its text through WriteCell).
    virtual void WriteNativeCell(int column, const TNativeValue& value);
    virtual void EndRow() = 0;
    virtual void OpenWorkbook() = 0;
    virtual void SaveWorkbook() = 0;
    // Whether the open workbook holds a sheet of that name (ignoring case).
    virtual bool HasSheet(const std::string& name) = 0;

    // Each item brings its own field kinds: tables written into one sheet are judged
    // one by one, not by the first table's columns.
    void InitBySourceTableStruct(TTableStruct* sourceStruct) override;
    void BeforeWork() override;
    void AfterWork() override;
    void SetValue(int column, const std::string& text) override;
    void SetNative(int column, const TNativeValue& value) override;
    void Write() override;
    std::string Description() override;
    std::string WrittenFile() override;
    std::vector<std::string> WrittenSheets() override { return FWrittenSheets; }
    std::vector<std::string> TakeWarnings() override;

    void SetSheetName(const std::string& name);
    void SetRecordLimit(int limit) { FRecordLimit = limit; }
    void SetSaveType(const std::string& saveType) { FSaveType = saveType; }
    void SetSheetLook(const TSheetLook& look) { FLook = look; }
    // Decimals declared by the source's exact decimal columns, by source column name.
    void SetSourceScales(const std::map<std::string, int>& scales) { FSourceScales = scales; }
    const TSheetLook& SheetLook() const { return FLook; }
    // Takes the target for this run (see HoldTarget), then keeps the original file in
    // target + ".bak" once per run: never from a file that is not a whole workbook (so never
    // over a good backup with a damaged file), and a failed copy stops the item before
    // anything is written. With replace the export then starts a new workbook.
    void BackupExistingFile(bool replace);
    // One writer per target file: the run locks the target (a lock file beside it) for its
    // whole length, waiting a bounded time for another run that holds it, and removes
    // temporary files a crashed run left. Raises when the other run does not finish.
    void HoldTarget();
    // The run is over: its targets are released and the next run backs them up again.
    static void EndRun();

    const std::string& CurrentSheetName() const { return FCurrentSheetName; }
    int RecordLimit() const { return FRecordLimit; }
    int CurrentRow() const { return FCurrentRow; }

    // The extension is one of the Excel 2007 package formats (letter case ignored).
    static bool IsXlsxFileName(const std::string& path);
    // Rows a sheet of the target's format can hold.
    int FormatRowLimit() const;

    // How a value of a column is stored, decided once per run from the field kinds.
    enum TCellKind : unsigned char { ckText, ckNumber, ckExactNumber, ckUnknownType };

protected:
    // A sheet name for counter n: base + "_" + n, the base cut so the whole stays
    // within the 31 characters a sheet name may have.
    std::string FollowOnName(int counter) const;
    void StartNextSheet();
    void PrepareCellKinds();
    // Asked for every cell: inline.
    TCellKind CellKind(int column) const {
        if (!FHasFieldTypes) return ckText;
        if (column < 0 || static_cast<size_t>(column) >= FCellKinds.size()) return ckUnknownType;
        return FCellKinds[static_cast<size_t>(column)];
    }

    std::string FBaseSheetName;
    int FSheetCounter = 1;
    std::string FCurrentSheetName;
    int FRecordLimit = 65536;
    std::string FSaveType;
    bool FNewFile = false;
    bool FStartNew = false;  // replace: a new workbook goes over the existing file
    bool FNeedNewSheet = false;
    bool FHasFieldTypes = false;
    int FCurrentRow = 0;
    std::vector<TCellKind> FCellKinds;
    TSheetLook FLook;
    std::map<std::string, int> FSourceScales;
    std::vector<std::string> FWrittenSheets;
    std::vector<std::string> FWarnings;
};

// The lock file a spreadsheet program keeps beside a file it has open (LibreOffice's
// ".~lock.NAME#", Excel's "~$NAME"), or "" when there is none.
std::string FindOfficeLockFile(const std::string& path);

// The field kinds whose values become number cells, and those of them that hold exact
// decimals.
bool IsNumberCellType(TFieldType type);
bool IsExactDecimalType(TFieldType type);
// Parses a number written by the access layer ("." decimal separator, optional sign and
// exponent). False for anything else and for integers with more than 15 significant
// digits (for exact decimals: any number with more), which a spreadsheet number cannot
// hold exactly.
bool ParseCellNumber(std::string_view text, double& value, bool exactDecimal = false);
// Cuts a text to the 32767 characters one cell holds.
std::string CutCellText(std::string_view text);
// Keeps the characters a spreadsheet accepts in a sheet name.
std::string CleanSheetName(const std::string& name);
// The sheet name a writer makes of a configured name: cleaned and cut to 28 characters,
// which leaves room for the "_n" of follow-on sheets.
std::string BaseSheetName(const std::string& name);
// BaseSheetName of name, or, when taken (letter case ignored), the first of name_2,
// name_3, ... that is not, cut the same way follow-on names are.
std::string UniqueSheetName(const std::string& name, const std::vector<std::string>& taken);
