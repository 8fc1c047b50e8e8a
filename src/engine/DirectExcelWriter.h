#pragma once
// TDirectExcelWriter is the only spreadsheet row writer (.xlsx and .xls alike), on the
// in-memory workbook: values go straight into the
// cell store; the workbook is read before and written after the rows.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ExcelWriter.h"
#include "workbook/XLSWorksheet.h"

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
    void DropWork() override;
    bool HasSheet(const std::string& name) override;
    void InitBySourceTableStruct(TTableStruct* sourceStruct) override;

    TXLSDocument* Workbook() const { return FWorkbook.get(); }
    // Columns whose texts were cut to what a cell holds, with the number of cut cells, in
    // column order; taking them clears them.
    std::vector<std::pair<std::string, long long>> TakeCutTexts();
    // New .xlsx files are written while they fill (off: the whole workbook is built in
    // memory first, as for an existing file; the content is the same).
    bool StreamNewFiles = true;
    const std::vector<std::string>& SheetNames() const { return FSheetNames; }

private:
    void RefreshSheetNames();
    void EndStreamedSheet();
    int IndexOfSheet(const std::string& name) const;
    void WriteHeaderRow();
    void WriteText(int column, std::string_view text);
    void DiscardRow();
    // The sheet look: formats made once per workbook, widths measured while writing and
    // handed to the sheet when it is done.
    void PrepareLook();
    void StartSheetLook();
    void FinishSheetLook();
    void MeasureText(int column, std::size_t begin);
    void MeasureNumber(int column, double value);
    void Widen(int column, double width);
    // Date cells, NullIf and number formats per column, made when the first value needs them.
    struct TColumnLook {
        bool Date = false;      // date cells for this column
        bool ByFormat = false;  // read with Format (a text column with a column-map date format)
        bool Boolean = false;   // boolean cells for the texts True and False
        std::string Format;
        bool HasNullIf = false;
        std::string NullIf;
        std::uint16_t NumberXf = 0;
    };
    void PrepareColumnLooks();
    bool WriteLookValue(int column, std::string_view text, TCellKind kind);
    std::uint16_t NumberXf(int column) const {
        return static_cast<std::size_t>(column) < FColumnLooks.size() ? FColumnLooks[static_cast<std::size_t>(column)].NumberXf : 0;
    }
    std::vector<TColumnLook> FColumnLooks;
    bool FValueLook = false;          // date cells or number formats asked for
    bool FDates1904 = false;          // the workbook counts days from 1904
    static constexpr double kDays1900To1904 = 1462;
    bool FColumnLooksReady = false;
    std::uint16_t FDateXfs[5] = {};   // by date shape, added when first used
    std::uint16_t FHeaderXf = 0;
    TXc12DataWorksheet* FLookSheet = nullptr;
    std::string FContinuedSheet;   // a sheet read from the file that rows are added to
    int FContinuedLastRow = 0;     // its last row before them
    std::vector<double> FWidths;
    std::unique_ptr<TXLSDocument> FWorkbook;
    std::vector<std::string> FSheetNames;
    int FCurrentSheetIndex = -1;
    int FReplacedAt = -1;  // where the sheet just deleted by DeleteSheetByName stood
    TXLSWorksheet* FSheet = nullptr;
    // Cells wait and go to the sheet a few rows at a time, in order (FlushCells); those
    // from FRowStart on belong to the row being written. They are kept as the sheet takes
    // them: their texts are views into FTextChars, moved along when it grows.
    static constexpr int kRowsPerFlush = 4;
    // Cells a sheet gathers before they go to the file being written while it fills.
    static constexpr std::uint64_t kStreamCells = 65536;
    [[gnu::noinline]] void WriteNativeOther(int column, const TNativeValue& value);
    // The number rule of both paths: integers of up to 15 significant digits (as for number
    // texts) and finite doubles (their shortest text reads back as the same double) become
    // numbers in number columns; other values go as their text.
    bool NumberFits(int column, const TNativeValue& value) const {
        constexpr std::int64_t kLimit = 1000000000000000;  // 10^15
        if (value.Kind == TNativeValue::nvInteger) {
            TCellKind kind = CellKind(column);
            return (kind == ckNumber || kind == ckExactNumber) && value.Integer > -kLimit && value.Integer < kLimit;
        }
        return value.Kind == TNativeValue::nvFloat && CellKind(column) == ckNumber && std::isfinite(value.Float);
    }
    // A text cell holds FTextChars from textBegin to its end. Inline: every cell passes.
    void AddPending(int column, bool isText, double number, std::uint16_t style = 0, std::size_t textBegin = 0) {
        if (static_cast<std::uint32_t>(column) >= XLSX_MAX_COLS || (!isText && FLookSheet && FLook.FitColumns))
            [[unlikely]] {
            AddMeasured(column, isText, number, style, textBegin);
            return;
        }
        PushPending(column, isText, number, style, textBegin);
    }
    void PushPending(int column, bool isText, double number, std::uint16_t style, std::size_t textBegin) {
        TXLSWorksheet::TCellValue& c = FPending.Add();
        c.Col = static_cast<std::uint32_t>(column);
        c.Row = static_cast<std::uint32_t>(FCurrentRow);
        c.IsText = isText;
        c.Number = number;
        c.Text = isText ? std::string_view(FTextChars.data() + textBegin, FTextChars.size() - textBegin) : std::string_view();
        c.Style = style;
    }
    void AddMeasured(int column, bool isText, double number, std::uint16_t style, std::size_t textBegin);
    // Appends a cell's text (one that a cell holds); returns where it begins.
    std::size_t AppendText(std::string_view text) {
        std::size_t begin = FTextChars.Size;
        if (FTextChars.Room - begin < text.size()) [[unlikely]]
            GrowText(text.size());
        if (!text.empty()) std::memcpy(FTextChars.Data.get() + begin, text.data(), text.size());
        FTextChars.Size = begin + text.size();
        return begin;
    }
    // A text that may be longer than a cell holds: cut, counted, then written.
    [[gnu::noinline]] void WriteLongText(int column, std::string_view text);
    static constexpr std::size_t kMaxCellText = 32767;  // UTF-16 units; UTF-8 bytes are never fewer
    std::vector<long long> FCutTexts;                     // by column
    // Boolean cells wait beside the others and go to the sheet after them (rare: only
    // boolean columns with typed cells).
    struct TPendingBoolean {
        std::uint32_t Col, Row;
        bool Value;
    };
    std::vector<TPendingBoolean> FPendingBooleans;
    std::size_t FBooleansRowStart = 0;  // those from here on belong to the row being written
    void FlushBooleans();
    void GrowText(std::size_t more);
    void FlushCells();
    void DropFlushed();
    // A plain growable array: adding a cell is a few stores, its growth out of line.
    class TPendingCells {
    public:
        using TCell = TXLSWorksheet::TCellValue;
        TCell* data() { return FData.get(); }
        TCell* begin() { return FData.get(); }
        TCell* end() { return FData.get() + FSize; }
        std::size_t size() const { return FSize; }
        void resize(std::size_t n) { FSize = n; }  // never longer
        void clear() { FSize = 0; }
        TCell& Add() {
            if (FSize == FRoom) [[unlikely]] Grow();
            return FData[FSize++];
        }
        void EraseFront(std::size_t n);
    private:
        [[gnu::noinline]] void Grow();
        std::unique_ptr<TCell[]> FData;
        std::size_t FSize = 0, FRoom = 0;
    };
    TPendingCells FPending;
    std::size_t FRowStart = 0;
    std::size_t FRowTextStart = 0;  // FTextChars of the rows before FRowStart
    int FPendingRows = 0;
    // The pending texts, back to back. Its room grows only through GrowText, which moves
    // the pending cells' views along.
    struct TTextChars {
        std::unique_ptr<char[]> Data;
        std::size_t Size = 0, Room = 0;
        char* data() { return Data.get(); }
        const char* data() const { return Data.get(); }
        std::size_t size() const { return Size; }
        std::size_t capacity() const { return Room; }
        char operator[](std::size_t i) const { return Data[i]; }
        void resize(std::size_t n) { Size = n; }  // never longer
        void clear() { Size = 0; }
    };
    TTextChars FTextChars;
};
