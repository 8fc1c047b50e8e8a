#include "engine/DirectExcelWriter.h"

#include <strings.h>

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
        if (strcasecmp(FSheetNames[i].c_str(), name.c_str()) == 0) return static_cast<int>(i);
    return -1;
}

bool TDirectExcelWriter::HasSheet(const std::string& name) {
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
    RefreshSheetNames();
    int index = IndexOfSheet(FCurrentSheetName);
    if (index >= 0) {
        FWorkbook->Delete(index, 1);
        FSheet = nullptr;
        RefreshSheetNames();
    }
}

void TDirectExcelWriter::AddSheet() {
    RefreshSheetNames();
    // New sheets go after the existing ones, so follow-on sheets keep their order.
    int index = FWorkbook->Count();
    FWorkbook->Insert(index, 1);
    TXLSWorksheet& sheet = FWorkbook->Items(index);
    sheet.SetName(FCurrentSheetName);
    if (strcasecmp(sheet.Name().c_str(), FCurrentSheetName.c_str()) != 0)
        throw Exception("Can not name sheet \"" + FCurrentSheetName + "\" in file " + FTargetPath + ".");
    RefreshSheetNames();
    FCurrentRow = 0;
}

void TDirectExcelWriter::ClearSheets() {
    for (int i = FWorkbook->Count() - 1; i >= 0; --i) FWorkbook->Delete(i, 1);
    FSheet = nullptr;
    FSheetNames.clear();
}

void TDirectExcelWriter::SelectSheet() {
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
    const auto col = static_cast<std::uint32_t>(column);
    const auto row = static_cast<std::uint32_t>(FCurrentRow);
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
                FRowTouched = true;
                if (column > FRowLastColumn) FRowLastColumn = column;
                FSheet->SetAsFloat(col, row, static_cast<double>(value.Integer));
                return;
            }
            break;
        }
        case TNativeValue::nvFloat:
            // Its shortest text reads back as the same double; exact decimals count their
            // digits on the text below.
            if (CellKind(column) == ckNumber && std::isfinite(value.Float)) {
                FRowTouched = true;
                if (column > FRowLastColumn) FRowLastColumn = column;
                FSheet->SetAsFloat(col, row, value.Float);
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
                FRowTouched = true;
                if (column > FRowLastColumn) FRowLastColumn = column;
                FSheet->SetAsFloat(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(FCurrentRow), value);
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
    if (static_cast<std::uint32_t>(column) >= XLSX_MAX_COLS) throw Exception("Index out of range");
    if (column > FRowLastColumn) FRowLastColumn = column;
    FTextColumns.push_back(static_cast<std::uint32_t>(column));
    if (text.size() > 32767)
        FTextChars += CutCellText(text);
    else
        FTextChars.append(text);
    FTextEnds.push_back(static_cast<std::uint32_t>(FTextChars.size()));
}

void TDirectExcelWriter::BeginRecord() {
    // A row given up half-way (a value was refused) leaves nothing behind in the sheet.
    if (FRowTouched || !FTextColumns.empty()) DiscardRow();
}

void TDirectExcelWriter::DiscardRow() {
    if (FRowTouched && FSheet)
        for (int c = 0; c <= FRowLastColumn; ++c)
            FSheet->ClearCell(static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(FCurrentRow));
    FRowTouched = false;
    FRowLastColumn = -1;
    FTextColumns.clear();
    FTextEnds.clear();
    FTextChars.clear();
}

void TDirectExcelWriter::EndRow() {
    if (!FTextColumns.empty()) {
        FTextViews.clear();
        std::uint32_t start = 0;
        for (std::uint32_t end : FTextEnds) {
            FTextViews.emplace_back(FTextChars.data() + start, end - start);
            start = end;
        }
        FRowTouched = true;
        FSheet->SetAsStrings(static_cast<std::uint32_t>(FCurrentRow), FTextColumns.data(), FTextViews.data(),
                             FTextViews.size());
        FTextColumns.clear();
        FTextEnds.clear();
        FTextChars.clear();
    }
    FRowTouched = false;
    FRowLastColumn = -1;
}

void TDirectExcelWriter::SaveWorkbook() {
    if (!FWorkbook) return;
    if (FRowTouched || !FTextColumns.empty()) DiscardRow();
    FWorkbook->Write();
    FWorkbook.reset();
    FSheet = nullptr;
}
