#include "engine/DirectExcelWriter.h"
#include "base/StrUtil.h"


#include <cmath>

#include "app/RttiUtil.h"
#include "db/ValueText.h"
#include "platform/Folders.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSTypes.h"

REGISTER_CLASS(TDirectExcelWriter);

TDirectExcelWriter::TDirectExcelWriter() = default;
TDirectExcelWriter::~TDirectExcelWriter() = default;

void TDirectExcelWriter::RefreshSheetNames() {
    FSheetNames.clear();
    for (int i = 0; i < FWorkbook->Count(); ++i) FSheetNames.push_back(FWorkbook->Items(i).Name());
}

int TDirectExcelWriter::IndexOfSheet(const std::string& name) const {
    for (size_t i = 0; i < FSheetNames.size(); ++i)
        if (SameText(FSheetNames[i], name)) return static_cast<int>(i);
    return -1;
}

bool TDirectExcelWriter::HasSheet(const std::string& name) {
    FlushCells();
    RefreshSheetNames();
    return IndexOfSheet(name) >= 0;
}

void TDirectExcelWriter::OpenWorkbook() {
    FWorkbook = std::make_unique<TXLSDocument>();
    FSheet = nullptr;
    FWorkbook->DirectRead = false;
    FWorkbook->DirectWrite = false;
    FWorkbook->Filename = FTargetPath;
    FWorkbook->SetVersion(IsXlsxFileName(FTargetPath) ? xvExcel2007 : xvExcel97);
    if (FileExists(FTargetPath)) FWorkbook->Read();
    RefreshSheetNames();
}

void TDirectExcelWriter::ContinueSheet() {
    FlushCells();
    RefreshSheetNames();
    int index = IndexOfSheet(FCurrentSheetName);
    if (index < 0)
        throw Exception("Sheet \"" + FCurrentSheetName + "\" not found in file " + FTargetPath +
                        ", can not continue it.");
    TXLSWorksheet& sheet = FWorkbook->Items(index);
    sheet.CalcDimensions();
    FCurrentRow = sheet.IsEmpty() ? 0 : sheet.LastRow() + 1;
}

void TDirectExcelWriter::DeleteSheetByName() {
    FlushCells();
    RefreshSheetNames();
    int index = IndexOfSheet(FCurrentSheetName);
    if (index >= 0) {
        FWorkbook->Delete(index, 1);
        FSheet = nullptr;
        RefreshSheetNames();
    }
}

void TDirectExcelWriter::AddSheet() {
    FlushCells();
    RefreshSheetNames();
    // New sheets go after the existing ones, so follow-on sheets keep their order.
    int index = FWorkbook->Count();
    FWorkbook->Insert(index, 1);
    TXLSWorksheet& sheet = FWorkbook->Items(index);
    sheet.SetName(FCurrentSheetName);
    if (!SameText(sheet.Name(), FCurrentSheetName))
        throw Exception("Can not name sheet \"" + FCurrentSheetName + "\" in file " + FTargetPath + ".");
    RefreshSheetNames();
    FCurrentRow = 0;
}

void TDirectExcelWriter::ClearSheets() {
    FlushCells();
    for (int i = FWorkbook->Count() - 1; i >= 0; --i) FWorkbook->Delete(i, 1);
    FSheet = nullptr;
    FSheetNames.clear();
}

void TDirectExcelWriter::SelectSheet() {
    FlushCells();
    FCurrentSheetIndex = IndexOfSheet(FCurrentSheetName);
    if (FCurrentSheetIndex < 0) throw Exception("Sheet \"" + FCurrentSheetName + "\" not found.");
    FSheet = &FWorkbook->Items(FCurrentSheetIndex);
    if (FCurrentRow == 0) WriteHeaderRow();
}

void TDirectExcelWriter::WriteHeaderRow() {
    const auto& names = FieldNames();
    for (size_t i = 0; i < names.size(); ++i)
        FSheet->SetAsString(static_cast<std::uint32_t>(i), 0, CutCellText(names[i]));
    FCurrentRow = 1;
}

void TDirectExcelWriter::WriteCell(int column, const std::string& text) { WriteText(column, text); }

void TDirectExcelWriter::WriteNativeCell(int column, const TNativeValue& value) {
    switch (value.Kind) {
        case TNativeValue::nvText:
            WriteText(column, value.Text);
            return;
        case TNativeValue::nvNull:
            WriteText(column, {});
            return;
        case TNativeValue::nvInteger: {
            // The same rule as for number texts: up to 15 significant digits make a number.
            constexpr std::int64_t kLimit = 1000000000000000;  // 10^15
            TCellKind kind = CellKind(column);
            if ((kind == ckNumber || kind == ckExactNumber) && value.Integer > -kLimit && value.Integer < kLimit) {
                AddPending(column, false, static_cast<double>(value.Integer));
                return;
            }
            break;
        }
        case TNativeValue::nvFloat:
            // Its shortest text reads back as the same double; exact decimals count their
            // digits on the text below.
            if (CellKind(column) == ckNumber && std::isfinite(value.Float)) {
                AddPending(column, false, value.Float);
                return;
            }
            break;
    }
    char number[kNumberTextSize];
    std::size_t n = value.Kind == TNativeValue::nvInteger ? FormatInt64(value.Integer, number)
                                                          : FormatDouble(value.Float, number);
    WriteText(column, std::string_view(number, n));
}

void TDirectExcelWriter::WriteText(int column, std::string_view text) {
    switch (TCellKind kind = CellKind(column)) {
        case ckNumber:
        case ckExactNumber: {
            if (text.empty()) return;  // NULL: the cell stays empty
            double value;
            if (ParseCellNumber(text, value, kind == ckExactNumber)) {
                AddPending(column, false, value);
                return;
            }
            // Not a number a cell can hold exactly: keep the text rather than lose it.
            break;
        }
        case ckUnknownType:
            throw Exception("Field type not found for column " + std::to_string(column) +
                            (static_cast<size_t>(column) < FSourceColumnNames.size()
                                 ? " [" + FSourceColumnNames[static_cast<size_t>(column)] + "]"
                                 : std::string()));
        case ckText:
            break;
    }
    if (text.empty()) return;
    if (text.size() > 32767)
        FTextChars += CutCellText(text);
    else
        FTextChars.append(text);
    AddPending(column, true, 0);
}

void TDirectExcelWriter::AddPending(int column, bool isText, double number) {
    if (static_cast<std::uint32_t>(column) >= XLSX_MAX_COLS) throw Exception("Index out of range");
    FPending.push_back({static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(FCurrentRow), isText, number,
                        static_cast<std::uint32_t>(FTextChars.size())});
}

void TDirectExcelWriter::BeginRecord() {
    // A row given up half-way (a value was refused) leaves nothing behind.
    if (FPending.size() > FRowStart) DiscardRow();
}

void TDirectExcelWriter::DiscardRow() {
    FPending.resize(FRowStart);
    FTextChars.resize(FRowStart ? FPending.back().TextEnd : 0);
}

void TDirectExcelWriter::EndRow() {
    FRowStart = FPending.size();
    // Before the sheet changes (at its last row) everything goes.
    if (++FPendingRows >= kRowsPerFlush || FCurrentRow + 1 >= FRecordLimit) FlushCells();
}

void TDirectExcelWriter::FlushCells() {
    FPendingRows = 0;
    if (FRowStart == 0) return;
    FValues.clear();
    std::uint32_t start = 0;
    for (std::size_t k = 0; k < FRowStart; ++k) {
        const TPendingCell& c = FPending[k];
        FValues.push_back({c.Col, c.Row, c.IsText, c.Number, std::string_view(FTextChars.data() + start, c.TextEnd - start)});
        start = c.TextEnd;
    }
    // Cells of an unfinished row stay pending; the others go, even when the sheet
    // refuses them (they are not offered twice).
    struct TDrop {
        TDirectExcelWriter& W;
        std::uint32_t Chars;
        ~TDrop() {
            W.FPending.erase(W.FPending.begin(), W.FPending.begin() + static_cast<std::ptrdiff_t>(W.FRowStart));
            for (auto& c : W.FPending) c.TextEnd -= Chars;
            W.FTextChars.erase(0, Chars);
            W.FRowStart = 0;
        }
    } drop{*this, start};
    FSheet->SetValues(FValues.data(), FValues.size());
}

void TDirectExcelWriter::SaveWorkbook() {
    if (!FWorkbook) return;
    DiscardRow();
    FlushCells();
    FWorkbook->Write();
    FWorkbook.reset();
    FSheet = nullptr;
}
