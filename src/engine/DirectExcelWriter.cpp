// The only spreadsheet row writer: rows of an export into the workbook's cell store.
#include "engine/DirectExcelWriter.h"
#include "base/StrUtil.h"


#include <algorithm>
#include <cmath>

#include "app/RttiUtil.h"
#include "db/ValueText.h"
#include "engine/DateCellText.h"
#include "session/TableStruct.h"
#include "platform/Folders.h"
#include "workbook/XLSDocument.h"
#include "workbook/XLSTypes.h"

REGISTER_CLASS(TDirectExcelWriter);

TDirectExcelWriter::TDirectExcelWriter() = default;
TDirectExcelWriter::~TDirectExcelWriter() = default;

// Keeps a copy of the workbook's sheet names so that IndexOfSheet needs no workbook calls. Every
// step that inserts, deletes or renames a sheet refreshes it, or later index lookups would point
// at the wrong sheet.
void TDirectExcelWriter::RefreshSheetNames() {
    FSheetNames.clear();
    for (int i = 0; i < FWorkbook->Count(); ++i) FSheetNames.push_back(FWorkbook->Items(i).Name());
}

// Compares names case-insensitively and returns the first match, or -1 when there is none. The
// index equals the workbook's item index because the names are rebuilt in workbook order.
int TDirectExcelWriter::IndexOfSheet(const std::string& name) const {
    for (size_t i = 0; i < FSheetNames.size(); ++i)
        if (SameText(FSheetNames[i], name)) return static_cast<int>(i);
    return -1;
}

bool TDirectExcelWriter::HasSheet(const std::string& name) {
    // Flushes first so that cells still pending reach the current sheet before the sheet list is
    // read.
    FlushCells();
    RefreshSheetNames();
    return IndexOfSheet(name) >= 0;
}

void TDirectExcelWriter::OpenWorkbook() {
    // A new document replaces any earlier one, so the sheet pointer, the replaced position and the
    // continued-sheet state of the old one are reset with it.
    FWorkbook = std::make_unique<TXLSDocument>();
    FSheet = nullptr;
    FReplacedAt = -1;
    FContinuedSheet.clear();
    FWorkbook->DirectRead = false;
    FWorkbook->DirectWrite = false;
    FWorkbook->Filename = FTargetPath;
    // The file name picks the format: an .xlsx name gives the 2007 format, any other name the 97
    // format.
    FWorkbook->SetVersion(IsXlsxFileName(FTargetPath) ? xvExcel2007 : xvExcel97);
    // An existing file is read first so that its sheets can be continued, replaced or deleted; a
    // new file starts with no sheets.
    if (!FNewFile) FWorkbook->Read();
    // A new .xlsx file is written while it fills: rows go to the file a piece at a time on
    // another thread while later ones are read, and no sheet is held whole.
    if (FNewFile && FWorkbook->Version() == xvExcel2007 && StreamNewFiles) FWorkbook->BeginStreamedWrite();
    RefreshSheetNames();
    // Comes after the read because the look uses the workbook's own style sheet and 1904 setting.
    PrepareLook();
}

void TDirectExcelWriter::EndStreamedSheet() {
    if (FWorkbook) FWorkbook->EndStreamedSheet();
}

// Format indices belong to one workbook's style sheet, so all of them are cleared on each open.
// With no look asked for it stops here with FValueLook false, which keeps WriteNativeCell on its
// short path.
void TDirectExcelWriter::PrepareLook() {
    FHeaderXf = 0;
    FLookSheet = nullptr;
    FColumnLooksReady = false;
    FColumnLooks.clear();
    for (auto& xf : FDateXfs) xf = 0;
    FValueLook = false;
    if (!FLook.Any()) return;
    FDates1904 = FWorkbook->Manager().Dates1904();
    // One header format per workbook, used by every header row that WriteHeaderRow writes.
    if (FLook.HeaderStyle) FHeaderXf = FWorkbook->Manager().StyleSheet.AddCellFormat(true, "");
    FValueLook = FLook.DateCells || FLook.NumberFormats;
}

void TDirectExcelWriter::InitBySourceTableStruct(TTableStruct* sourceStruct) {
    TExcelWriter::InitBySourceTableStruct(sourceStruct);
    // The looks depend on the source's names, types and scales, so they are rebuilt when the next
    // value needs them.
    FColumnLooksReady = false;  // the next item's columns
}

// Builds one entry per column, for as many columns as the larger of the field names and the source
// column names. A source name with no known type stays ftUnknown, so that column gets neither
// boolean nor date cells.
void TDirectExcelWriter::PrepareColumnLooks() {
    FColumnLooksReady = true;
    const auto& names = FieldNames();
    std::size_t count = std::max(names.size(), FSourceColumnNames.size());
    FColumnLooks.assign(count, {});
    for (std::size_t i = 0; i < count; ++i) {
        TColumnLook& c = FColumnLooks[i];
        int column = static_cast<int>(i);
        TFieldType type = ftUnknown;
        if (i < FSourceColumnNames.size()) {
            auto it = FSourceFieldTypes.find(FSourceColumnNames[i]);
            if (it != FSourceFieldTypes.end()) type = it->second;
        }
        // Booleans are typed cells as dates and decimals are.
        c.Boolean = type == ftBoolean;
        if (FLook.DateCells) {
            // A column is a date column by its source type, or else through a column-map date
            // format.
            c.Date = type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp ||
                     type == ftTimeStampOffset;
            if (FDestTableStruct && i < names.size()) {
                auto f = FDestTableStruct->DateFormats.find(names[i]);
                // A column-map format applies only to text cells that are not already dates by
                // type, and then dates are read with that exact format.
                if (!c.Date && f != FDestTableStruct->DateFormats.end() && !f->second.empty() &&
                    CellKind(column) == ckText) {
                    c.Date = c.ByFormat = true;
                    c.Format = f->second;
                }
                auto n = FDestTableStruct->NullIfs.find(names[i]);
                if (n != FDestTableStruct->NullIfs.end() && !n->second.empty()) {
                    c.HasNullIf = true;
                    c.NullIf = n->second;
                }
            }
        }
        if (FLook.NumberFormats && CellKind(column) == ckExactNumber && i < FSourceColumnNames.size()) {
            auto sc = FSourceScales.find(FSourceColumnNames[i]);
            // Only scales from 1 to 30 get a format: a scale of 2 gives "0.00". Each column adds
            // its own format to the style sheet.
            if (sc != FSourceScales.end() && sc->second > 0 && sc->second <= 30)
                c.NumberXf = FWorkbook->Manager().StyleSheet.AddCellFormat(false, "0." + std::string(static_cast<std::size_t>(sc->second), '0'));
        }
    }
}

// Returns true when the value is handled, whether written or deliberately left empty, and false to
// let WriteText store it the plain way. Columns beyond the prepared looks always return false.
bool TDirectExcelWriter::WriteLookValue(int column, std::string_view text, TCellKind kind) {
    if (static_cast<std::size_t>(column) >= FColumnLooks.size()) return false;
    const TColumnLook& c = FColumnLooks[static_cast<std::size_t>(column)];
    // The text must equal the NullIf text exactly. Returning true without adding a cell leaves the
    // cell empty.
    if (c.HasNullIf && text == c.NullIf) return true;  // an empty cell
    if (c.Boolean) {
        if (text.empty()) return true;
        // "True" and "False" are matched in any case; other texts return false and are written as
        // plain text.
        bool truth = SameText(text, "True");
        if (!truth && !SameText(text, "False")) return false;  // stays the text it is
        // Boolean cells do not pass through AddPending, so the column limit is checked here.
        if (static_cast<std::uint32_t>(column) >= XLSX_MAX_COLS) throw Exception("Index out of range");
        if (FLookSheet && FLook.FitColumns) Widen(column, truth ? 4 : 5);
        // Booleans wait with their row number and reach the sheet only through FlushBooleans,
        // after the other cells.
        FPendingBooleans.push_back({static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(FCurrentRow), truth});
        return true;
    }
    if (c.Date) {
        if (text.empty()) return true;
        double serial;
        TDateShape shape;
        // The shape returned with the serial selects one of the five date formats.
        if (!(c.ByFormat ? DateCellOfFormattedText(c.Format, text, serial, shape) : DateCellOfText(text, serial, shape)))
            return false;  // stays the text it is
        // A workbook that counts its days from 1904 would show our day numbers four years late.
        if (FDates1904 && shape != TDateShape::Time && shape != TDateShape::TimeFraction) {
            // Here the serial 45000 becomes 43538. Shapes that hold only a time are fractions of a
            // day and are not shifted. A date before 1904 gives a negative serial and is written
            // as text.
            serial -= kDays1900To1904;
            if (serial < 0) return false;
        }
        // A value of 0 means "not made yet", so each shape's format is added at most once per
        // workbook.
        std::uint16_t& xf = FDateXfs[static_cast<int>(shape)];
        if (!xf) xf = FWorkbook->Manager().StyleSheet.AddCellFormat(false, DateShapeFormat(shape));
        // The column is fitted to the length of the format string that displays the date.
        if (FLookSheet && FLook.FitColumns) Widen(column, static_cast<double>(std::char_traits<char>::length(DateShapeFormat(shape))));
        AddPending(column, false, serial, xf);
        return true;
    }
    // Exact-number columns with a scale format get their parsed value in that format; a text that
    // does not parse is written as text.
    if (c.NumberXf && kind == ckExactNumber) {
        if (text.empty()) return true;
        double value;
        if (!ParseCellNumber(text, value)) return false;
        AddPending(column, false, value, c.NumberXf);
        return true;
    }
    return false;
}

// FLookSheet stays null unless the sheet is fresh and a look option is on. Every width and look
// step checks it, so null switches them off.
void TDirectExcelWriter::StartSheetLook() {
    FLookSheet = nullptr;
    FWidths.clear();
    if (!FSheet || !(FLook.FreezeHeader || FLook.AutoFilter || FLook.FitColumns)) return;
    // A continued sheet keeps the look it has.
    if (FSheet->Data().Extras.Read || !FSheet->Data().BiffRecords.empty()) return;
    FLookSheet = &FSheet->Data();
}

void TDirectExcelWriter::FinishSheetLook() {
    // A continued sheet's own filter takes in the rows added below it.
    if (!FContinuedSheet.empty() && FCurrentRow - 1 > FContinuedLastRow) {
        // For example, a sheet whose last row was 9 and that now has rows up to 14 gets its filter
        // extended over rows 9 to 14. The name is cleared so this happens only once.
        FWorkbook->ExtendFilter(IndexOfSheet(FContinuedSheet), FContinuedLastRow, FCurrentRow - 1);
        FContinuedSheet.clear();
    }
    if (!FLookSheet) return;
    TXc12SheetLook& look = FLookSheet->Look;
    int columns = static_cast<int>(FieldNames().size());
    look.FreezeTopRow = FLook.FreezeHeader;
    // The filter covers the header row 0 down to the last row written, across all field columns.
    if (FLook.AutoFilter && columns > 0) {
        look.AutoFilter.FirstRow = 0;
        look.AutoFilter.FirstCol = 0;
        look.AutoFilter.LastCol = columns - 1;
        look.AutoFilter.LastRow = std::max(FCurrentRow - 1, 0);
    }
    if (FLook.FitColumns) look.ColWidths = FWidths;
    // Reset so that a second call, as every sheet change makes, changes nothing.
    FLookSheet = nullptr;
}

namespace {
// Widest fitted column, in characters, and the room added to a text's width.
constexpr double kMaxFitWidth = 60;
constexpr double kFitPadding = 1.5;
}  // namespace

// Widths only ever grow. Padding is added first and the result is capped: a 10-character text
// gives 11.5, and a 100-character text gives 60. Columns at or beyond the sheet limit are ignored.
void TDirectExcelWriter::Widen(int column, double width) {
    auto c = static_cast<std::size_t>(column);
    if (c >= FWidths.size()) {
        if (c >= XLSX_MAX_COLS) return;
        FWidths.resize(c + 1, 0);
    }
    width = std::min(width + kFitPadding, kMaxFitWidth);
    if (width > FWidths[c]) FWidths[c] = width;
}

void TDirectExcelWriter::MeasureText(int column, std::size_t begin) {
    std::size_t bytes = FTextChars.size() - begin;
    auto c = static_cast<std::size_t>(column);
    // Characters are never more than bytes: most texts are settled without counting.
    if (c < FWidths.size() && static_cast<double>(bytes) + kFitPadding <= FWidths[c]) return;
    // Counts the UTF-8 lead bytes, that is every byte that is not a 10xxxxxx continuation byte,
    // line by line, and keeps the widest line: "ab\ncde" measures 3.
    std::size_t chars = 0, line = 0;
    for (std::size_t i = begin; i < FTextChars.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(FTextChars[i]);
        if (ch == '\n') {
            chars = std::max(chars, line);
            line = 0;
        } else if ((ch & 0xC0) != 0x80) {
            ++line;
        }
    }
    Widen(column, static_cast<double>(std::max(chars, line)));
}

void TDirectExcelWriter::MeasureNumber(int column, double value) {
    // Counted, not formatted: a whole number shows its digits; any other shows at most
    // the 11 characters of the general format.
    double a = std::fabs(value);
    double width = 11;
    // For example, 12345 counts 5 digits, -7 counts 2, and 0.5 or any value of 1e11 and above
    // counts 11. The final cap keeps a negative 11-digit number at 11.
    if (a < 1e11 && a == std::floor(a)) {
        width = 1;
        for (double p = 10; a >= p && width < 11; p *= 10) ++width;
    }
    if (value < 0) ++width;
    Widen(column, std::min(width, 11.0));
}

void TDirectExcelWriter::ContinueSheet() {
    // The previous sheet is flushed and finished before its state moves on to this one.
    FlushCells();
    FinishSheetLook();
    EndStreamedSheet();
    RefreshSheetNames();
    int index = IndexOfSheet(FCurrentSheetName);
    if (index < 0)
        throw Exception("Sheet \"" + FCurrentSheetName + "\" not found in file " + FTargetPath +
                        ", can not continue it.");
    TXLSWorksheet& sheet = FWorkbook->Items(index);
    sheet.CalcDimensions();
    // Writing resumes below the last used row, or at row 0 on an empty sheet, where SelectSheet
    // then writes the header.
    FCurrentRow = sheet.IsEmpty() ? 0 : sheet.LastRow() + 1;
    FContinuedSheet.clear();
    // The old last row is remembered only when a filter is wanted and the sheet already has rows,
    // so that FinishSheetLook can extend its filter.
    if (FLook.AutoFilter && FCurrentRow > 0) {
        FContinuedSheet = FCurrentSheetName;
        FContinuedLastRow = FCurrentRow - 1;
    }
}

void TDirectExcelWriter::DeleteSheetByName() {
    FlushCells();
    FinishSheetLook();
    EndStreamedSheet();
    RefreshSheetNames();
    int index = IndexOfSheet(FCurrentSheetName);
    if (index >= 0) {
        // FSheet is cleared because it may point at the deleted sheet.
        FWorkbook->Delete(index, 1);
        FSheet = nullptr;
        RefreshSheetNames();
    }
    // The sheet that replaces it takes its place: the order of a user's sheets is theirs.
    FReplacedAt = index;
}

void TDirectExcelWriter::AddSheet() {
    FlushCells();
    FinishSheetLook();
    EndStreamedSheet();
    RefreshSheetNames();
    // A replaced sheet's successor goes where it stood; other new sheets go after the
    // existing ones, so follow-on sheets keep their order.
    int index = FReplacedAt >= 0 && FReplacedAt <= FWorkbook->Count() ? FReplacedAt : FWorkbook->Count();
    FReplacedAt = -1;
    FWorkbook->Insert(index, 1);
    TXLSWorksheet& sheet = FWorkbook->Items(index);
    sheet.SetName(FCurrentSheetName);
    // Throws when the workbook does not take the requested name, compared case-insensitively.
    if (!SameText(sheet.Name(), FCurrentSheetName))
        throw Exception("Can not name sheet \"" + FCurrentSheetName + "\" in file " + FTargetPath + ".");
    RefreshSheetNames();
    // Row 0 makes SelectSheet write the header.
    FCurrentRow = 0;
}

void TDirectExcelWriter::ClearSheets() {
    FlushCells();
    FinishSheetLook();
    EndStreamedSheet();
    // Deletes from the last sheet down so that the indices still to be deleted stay valid.
    for (int i = FWorkbook->Count() - 1; i >= 0; --i) FWorkbook->Delete(i, 1);
    FReplacedAt = -1;
    FSheet = nullptr;
    FSheetNames.clear();
}

void TDirectExcelWriter::SelectSheet() {
    FlushCells();
    FinishSheetLook();
    FCurrentSheetIndex = IndexOfSheet(FCurrentSheetName);
    if (FCurrentSheetIndex < 0) throw Exception("Sheet \"" + FCurrentSheetName + "\" not found.");
    // FSheet is where every flush puts its cells. The look starts only after it is set, because
    // StartSheetLook reads this sheet.
    FSheet = &FWorkbook->Items(FCurrentSheetIndex);
    StartSheetLook();
    if (FCurrentRow == 0) WriteHeaderRow();
}

void TDirectExcelWriter::WriteHeaderRow() {
    const auto& names = FieldNames();
    for (size_t i = 0; i < names.size(); ++i) {
        // Header texts are cut to what a cell holds, as long values are.
        std::string text = CutCellText(names[i]);
        if (FHeaderXf) {
            TXLSWorksheet::TCellValue v{static_cast<std::uint32_t>(i), 0, true, 0, text, FHeaderXf};
            FSheet->SetValues(&v, 1);
        } else {
            FSheet->SetAsString(static_cast<std::uint32_t>(i), 0, text);
        }
        if (FLookSheet && FLook.FitColumns) {
            // The header is measured through FTextChars and then cut back at 395, so no pending
            // cell refers to its bytes.
            std::size_t begin = AppendText(text);
            MeasureText(static_cast<int>(i), begin);
            FTextChars.resize(begin);
            // Bold letters are wider, and the filter button takes room.
            auto c = static_cast<std::size_t>(i);
            // For example, a width of 10 becomes 11, then 13 with a filter button; the filter
            // addition is capped at 60.
            if (FLook.HeaderStyle) FWidths[c] *= 1.1;
            if (FLook.AutoFilter) FWidths[c] = std::min(FWidths[c] + 2, kMaxFitWidth);
        }
    }
    // Data rows start under the header.
    FCurrentRow = 1;
}

// Texts given as strings take the same path as native texts.
void TDirectExcelWriter::WriteCell(int column, const std::string& text) { WriteText(column, text); }

void TDirectExcelWriter::WriteNativeCell(int column, const TNativeValue& value) {
    // Every value of an export passes here: plain numbers and texts take the short way.
    if (!FValueLook) {
        if (value.Kind == TNativeValue::nvText) {
            WriteText(column, value.Text);
            return;
        }
        if (NumberFits(column, value)) {
            AddPending(column, false, value.Kind == TNativeValue::nvInteger ? static_cast<double>(value.Integer) : value.Float);
            return;
        }
    }
    WriteNativeOther(column, value);
}

void TDirectExcelWriter::WriteNativeOther(int column, const TNativeValue& value) {
    if (FValueLook && (value.Kind == TNativeValue::nvInteger || value.Kind == TNativeValue::nvFloat)) {
        if (!FColumnLooksReady) PrepareColumnLooks();
        // A NullIf compares the value's text, as it does for values that arrive as text.
        auto c = static_cast<std::size_t>(column);
        // For example, a NullIf of "0" with the integer 0 formats to "0", matches, and leaves the
        // cell empty.
        if (c < FColumnLooks.size() && FColumnLooks[c].HasNullIf) {
            char number[kNumberTextSize];
            std::size_t n = value.Kind == TNativeValue::nvInteger ? FormatInt64(value.Integer, number)
                                                                  : FormatDouble(value.Float, number);
            WriteText(column, std::string_view(number, n));
            return;
        }
    }
    switch (value.Kind) {
        case TNativeValue::nvText:
            WriteText(column, value.Text);
            return;
        case TNativeValue::nvNull:
            // A null becomes an empty text, which WriteText leaves as an empty cell. A column of
            // unknown type still throws.
            WriteText(column, {});
            return;
        default:
            break;
    }
    if (NumberFits(column, value)) {
        if (value.Kind == TNativeValue::nvInteger) {
            if (FValueLook && !FColumnLooksReady) PrepareColumnLooks();
            // Integers in look mode take the column's scale format; floats take no format.
            AddPending(column, false, static_cast<double>(value.Integer), FValueLook ? NumberXf(column) : 0);
        } else {
            AddPending(column, false, value.Float);
        }
        return;
    }
    // Numbers that do not fit are written as their text: 10^15 or more, a float in an exact-number
    // column, or a non-finite value.
    char number[kNumberTextSize];
    std::size_t n = value.Kind == TNativeValue::nvInteger ? FormatInt64(value.Integer, number)
                                                          : FormatDouble(value.Float, number);
    WriteText(column, std::string_view(number, n));
}

void TDirectExcelWriter::WriteText(int column, std::string_view text) {
    if (FValueLook) {
        // The look comes first; when it declines, the column's plain kind decides.
        if (!FColumnLooksReady) PrepareColumnLooks();
        TCellKind kind = CellKind(column);
        if (kind != ckUnknownType && WriteLookValue(column, text, kind)) return;
    }
    switch (TCellKind kind = CellKind(column)) {
        case ckNumber:
        case ckExactNumber: {
            if (text.empty()) return;  // NULL: the cell stays empty
            double value;
            if (ParseCellNumber(text, value)) {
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
    // A text of up to 32767 bytes cannot exceed what a cell holds, because it has no more UTF-16
    // units than bytes. Only longer ones go to WriteLongText.
    if (text.size() > kMaxCellText) [[unlikely]] {
        WriteLongText(column, text);
        return;
    }
    // The cell gets a view into the copied bytes, not its own string.
    std::size_t begin = AppendText(text);
    if (FLookSheet && FLook.FitColumns) MeasureText(column, begin);
    AddPending(column, true, 0, 0, begin);
}

void TDirectExcelWriter::WriteLongText(int column, std::string_view text) {
    std::string cut = CutCellText(text);
    // A long text that still fits once counted in UTF-16 units is written whole and not counted as
    // cut.
    if (cut.size() < text.size()) {
        auto c = static_cast<std::size_t>(column);
        if (c >= FCutTexts.size()) FCutTexts.resize(c + 1, 0);
        ++FCutTexts[c];
    }
    std::size_t begin = AppendText(cut);
    if (FLookSheet && FLook.FitColumns) MeasureText(column, begin);
    AddPending(column, true, 0, 0, begin);
}

std::vector<std::pair<std::string, long long>> TDirectExcelWriter::TakeCutTexts() {
    std::vector<std::pair<std::string, long long>> cut;
    const auto& names = FieldNames();
    for (std::size_t c = 0; c < FCutTexts.size(); ++c)
        if (FCutTexts[c]) cut.emplace_back(c < names.size() ? names[c] : "column " + std::to_string(c + 1), FCutTexts[c]);
    FCutTexts.clear();
    return cut;
}

void TDirectExcelWriter::GrowText(std::size_t more) {
    // For example, a room of 4096 with 4000 used and 200 more needed grows to 8192.
    std::size_t room = std::max({FTextChars.Room * 2, FTextChars.Size + more, std::size_t(4096)});
    std::unique_ptr<char[]> grown(new char[room]);
    // Every pending text view is moved to the same offset in the new buffer before 523 frees the
    // old one; otherwise those views would dangle.
    if (FTextChars.Size) std::memcpy(grown.get(), FTextChars.Data.get(), FTextChars.Size);
    for (auto& c : FPending)
        if (c.IsText) c.Text = {grown.get() + (c.Text.data() - FTextChars.Data.get()), c.Text.size()};
    FTextChars.Data = std::move(grown);
    FTextChars.Room = room;
}

void TDirectExcelWriter::AddMeasured(int column, bool isText, double number, std::uint16_t style, std::size_t textBegin) {
    // This is the out-of-line path for columns that are out of range, which throw, and for fitted
    // numbers. Texts are measured before they get here.
    if (static_cast<std::uint32_t>(column) >= XLSX_MAX_COLS) throw Exception("Index out of range");
    if (!isText && FLookSheet && FLook.FitColumns) MeasureNumber(column, number);
    PushPending(column, isText, number, style, textBegin);
}

// Cells past FRowStart belong to a record that never reached EndRow.
void TDirectExcelWriter::BeginRecord() {
    // A row given up half-way (a value was refused) leaves nothing behind.
    if (FPending.size() > FRowStart) DiscardRow();
}

void TDirectExcelWriter::DiscardRow() {
    // Cuts back to the marks set by the last EndRow, so rows already finished stay as they are.
    FPending.resize(FRowStart);
    FTextChars.resize(FRowTextStart);
    FPendingBooleans.resize(FBooleansRowStart);
}

void TDirectExcelWriter::FlushBooleans() {
    // After the row's other cells, so that those were appended in one go.
    for (std::size_t i = 0; i < FBooleansRowStart; ++i)
        FSheet->SetAsBoolean(FPendingBooleans[i].Col, FPendingBooleans[i].Row, FPendingBooleans[i].Value);
    // Only the booleans of finished rows are written. Those of the unfinished row move to the
    // front and are counted from 0 again.
    FPendingBooleans.erase(FPendingBooleans.begin(), FPendingBooleans.begin() + static_cast<std::ptrdiff_t>(FBooleansRowStart));
    FBooleansRowStart = 0;
}

void TDirectExcelWriter::EndRow() {
    FRowStart = FPending.size();
    FRowTextStart = FTextChars.size();
    // Moving the three marks is what makes the row finished.
    FBooleansRowStart = FPendingBooleans.size();
    // Before the sheet changes (at its last row) everything goes.
    if (++FPendingRows >= kRowsPerFlush || FCurrentRow + 1 >= FRecordLimit) FlushCells();
}

void TDirectExcelWriter::FlushCells() {
    FPendingRows = 0;
    if (FRowStart == 0 && FBooleansRowStart == 0) return;
    // Cells of an unfinished row stay pending; the others go, even when the sheet
    // refuses them (they are not offered twice).
    struct TDrop {
        TDirectExcelWriter& W;
        ~TDrop() { W.DropFlushed(); }
    } drop{*this};
    if (FRowStart) FSheet->SetValues(FPending.data(), FRowStart);
    if (FBooleansRowStart) [[unlikely]] FlushBooleans();
    // Once the sheet holds kStreamCells cells, its rows go to the file, across as many columns as
    // the wider of the two name lists.
    if (FWorkbook->Streaming() && FSheet->Data().Cells.CellCount() >= kStreamCells)
        FWorkbook->StreamRows(*FSheet, std::max(FieldNames().size(), FSourceColumnNames.size()));
}

void TDirectExcelWriter::DropFlushed() {
    FPending.EraseFront(FRowStart);
    // The texts keep their room (erasing never moves them elsewhere); those of the
    // unfinished row move to the front.
    char* base = FTextChars.data();
    // Views of the unfinished row shift down by FRowTextStart: with FRowTextStart 300, a text at
    // offset 320 moves to 20. The bytes follow through the memmove, while the buffer itself stays
    // in place.
    for (auto& c : FPending)
        if (c.IsText) c.Text = {base + (c.Text.data() - base - FRowTextStart), c.Text.size()};
    if (FRowTextStart && FTextChars.Size > FRowTextStart)
        std::memmove(base, base + FRowTextStart, FTextChars.Size - FRowTextStart);
    FTextChars.Size -= FRowTextStart;
    FRowStart = 0;
    FRowTextStart = 0;
}

void TDirectExcelWriter::TPendingCells::Grow() {
    // The array doubles, to at least 64 cells. Cells are copied whole, and their text views still
    // point into FTextChars.
    std::size_t room = std::max<std::size_t>(FRoom * 2, 64);
    std::unique_ptr<TCell[]> grown(new TCell[room]);
    std::copy(begin(), end(), grown.get());
    FData = std::move(grown);
    FRoom = room;
}

void TDirectExcelWriter::TPendingCells::EraseFront(std::size_t n) {
    // Moves the remaining cells to the front and keeps the room.
    std::copy(begin() + n, end(), begin());
    FSize -= n;
}

void TDirectExcelWriter::DropWork() {
    // Nothing of it reaches the target; a file begun while filling goes with the workbook.
    FPending.clear();
    // All pending cells and texts are dropped and the workbook is released without being written.
    FTextChars.clear();
    FPendingBooleans.clear();
    FRowStart = 0;
    FRowTextStart = 0;
    FBooleansRowStart = 0;
    FPendingRows = 0;
    FWorkbook.reset();
    FSheet = nullptr;
}

void TDirectExcelWriter::SaveWorkbook() {
    // With no workbook, after DropWork or an earlier save, there is nothing to write.
    if (!FWorkbook) return;
    // The cells of an unfinished record are dropped before the flush, so no partial row reaches
    // the file.
    DiscardRow();
    FlushCells();
    FinishSheetLook();
    FWorkbook->Write();
    FWorkbook.reset();
    FSheet = nullptr;
}
