/*
 * Holds the spreadsheet part of the single-target page. TSheetLookBoxes moves the six look check
 * boxes to and from a TSheetLook and registers them on a view; the set page reuses it. The view
 * remembers the current file name and refills the sheet combo from an existing workbook unless
 * that file is to be replaced. It picks a sheet with ChooseSheet and checks the row limit. The
 * controller keeps the file name the file part tells it and builds the view in InitUI. It loads
 * TExcelExportOptions with the view's events detached and stores them back.
 */
#include "ui/pages/ExcelExportController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cmath>

#include "base/StrUtil.h"
#include "platform/Folders.h"
#include "session/ExcelExportOptions.h"
#include "ui/UiUtil.h"
#include "ui/pages/TargetPageRules.h"

REGISTER_CLASS(TExcelExportUIPackage);
REGISTER_CLASS(TExcelExportController);

// Each FindControl throws for a missing or mistyped box, so both forms must carry all six names.
void TSheetLookBoxes::Bind(QWidget* form) {
    DateCells = FindControl<QCheckBox>(form, "chkDateCells");
    NumberFormats = FindControl<QCheckBox>(form, "chkNumberFormats");
    HeaderStyle = FindControl<QCheckBox>(form, "chkHeaderStyle");
    FreezeHeader = FindControl<QCheckBox>(form, "chkFreezeHeader");
    AutoFilter = FindControl<QCheckBox>(form, "chkAutoFilter");
    FitColumns = FindControl<QCheckBox>(form, "chkFitColumns");
}

void TSheetLookBoxes::Show(const TSheetLook& look) {
    DateCells->setChecked(look.DateCells);
    NumberFormats->setChecked(look.NumberFormats);
    HeaderStyle->setChecked(look.HeaderStyle);
    FreezeHeader->setChecked(look.FreezeHeader);
    AutoFilter->setChecked(look.AutoFilter);
    FitColumns->setChecked(look.FitColumns);
}

TSheetLook TSheetLookBoxes::Look() const {
    TSheetLook look;
    look.DateCells = DateCells->isChecked();
    look.NumberFormats = NumberFormats->isChecked();
    look.HeaderStyle = HeaderStyle->isChecked();
    look.FreezeHeader = FreezeHeader->isChecked();
    look.AutoFilter = AutoFilter->isChecked();
    look.FitColumns = FitColumns->isChecked();
    return look;
}

void TSheetLookBoxes::Register(TDataConvertView& view) {
    for (QCheckBox* box : {DateCells, NumberFormats, HeaderStyle, FreezeHeader, AutoFilter, FitColumns})
        view.RegisterEvent(box, &QCheckBox::toggled);
}

// The values follow TSheetLook's field order, and all six are true.
TSheetLook WindowSheetLook() { return TSheetLook{true, true, true, true, true, true}; }

void TExcelExportUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    ReplaceExistFile = FindControl<QCheckBox>(form, "chkReplaceExistFile");
    SheetName = FindControl<QComboBox>(form, "cbbSheetName");
    NewSheet = FindControl<QPushButton>(form, "btnNewSheet");
    Records = FindControl<QSpinBox>(form, "edtRecords");
    LookBoxes.Bind(form);
}

TExcelExportView::TExcelExportView(TExcelExportUIPackage& package) : FPackage(package) {
    RegisterEvent(package.ReplaceExistFile, &QCheckBox::toggled, [this](QObject* sender) {
        // Unticked, an existing workbook's sheets are offered to add to.
        FillSheetList();
        DoChange(sender);
    });
    RegisterEvent(package.SheetName, &QComboBox::currentTextChanged);
    RegisterEvent(package.NewSheet, &QPushButton::clicked, [this](QObject*) { AskNewSheet(); });
    RegisterEvent(package.Records, &QSpinBox::valueChanged, [this](QObject* sender) {
        RecordsChanged();
        DoChange(sender);
    });
    package.LookBoxes.Register(*this);
}

// By default resetRecords replaces the limit with the default for the new name's type; Load sets
// the stored limit afterwards.
void TExcelExportView::FileNameChanged(const std::string& fileName, bool resetRecords) {
    FFileName = fileName;
    if (resetRecords) FPackage.Records->setValue(DefaultRecordsFor(fileName));
    // The box keeps its state while it is disabled.
    FPackage.ReplaceExistFile->setEnabled(!Trim(fileName).empty() && FileExists(fileName));
    FillSheetList();
}

// The typed text survives clear() because it is saved first and put back. Sheets are listed only
// for an existing file that is not being replaced; an unreadable workbook shows its error and
// leaves the list empty.
void TExcelExportView::FillSheetList() {
    QComboBox* box = FPackage.SheetName;
    const QString text = box->currentText();
    box->clear();
    box->setEditText(text);
    if (Trim(FFileName).empty() || FPackage.ReplaceExistFile->isChecked() || !FileExists(FFileName)) return;
    std::vector<std::string> sheets;
    try {
        sheets = ReadSheetList(FFileName);
    } catch (const std::exception& e) {
        ShowError(FPackage.Form(), Q(e.what()));
        return;
    }
    for (const auto& s : sheets) box->addItem(Q(s));
    // With nothing typed, ChooseSheet picks from the list for "Data"; otherwise the user's text
    // stays, even if no listed sheet matches it.
    if (text.isEmpty())
        ChooseSheet("Data");
    else
        box->setEditText(text);
}

// This delegates to the free ::ChooseSheet over the current items. The result is selected when
// listed and is always set as the edit text, so a name absent from the workbook still shows.
void TExcelExportView::ChooseSheet(const std::string& name) {
    QComboBox* box = FPackage.SheetName;
    std::vector<std::string> list;
    for (int i = 0; i < box->count(); ++i) list.push_back(S(box->itemText(i)));
    std::string chosen = ::ChooseSheet(list, name);
    int index = box->findText(Q(chosen), Qt::MatchExactly);
    if (index >= 0) box->setCurrentIndex(index);
    box->setEditText(Q(chosen));
}

void TExcelExportView::SourceChanged(const std::string& caption) { ChooseSheet(caption); }

// Only an empty text is refused.
bool TExcelExportView::ValidateSheet() {
    if (!FPackage.SheetName->currentText().isEmpty()) return true;
    ShowMessage(FPackage.Form(), QMessageBox::Warning, "choice or input sheet name");
    FPackage.SheetName->setFocus();
    return false;
}

// A cancelled dialog or an empty name adds nothing. Otherwise the name is appended and selected,
// and DoChange is called with the button as sender.
void TExcelExportView::AskNewSheet() {
    bool ok = false;
    QString name = QInputDialog::getText(FPackage.Form(), "New Sheet", "Sheet Name", QLineEdit::Normal, {}, &ok);
    if (!ok || name.isEmpty()) return;
    FPackage.SheetName->addItem(name);
    FPackage.SheetName->setCurrentIndex(FPackage.SheetName->count() - 1);
    DoChange(FPackage.NewSheet);
}

// This works like the set page's check, but uses LimitSingleRecords on the remembered file name.
void TExcelExportView::RecordsChanged() {
    std::string message;
    int value = LimitSingleRecords(FFileName, FPackage.Records->value(), message);
    if (message.empty()) return;
    ShowInfo(FPackage.Form(), Q(message));
    FPackage.Records->setValue(value);
}

// ReplaceExistFile is set first so that FileNameChanged's sheet list honours it. The stored sheet
// is then chosen from that list, and the stored limit overrides the default FileNameChanged just
// set.
void TExcelExportView::Load(const TExcelExportOptions& options, const std::string& fileName) {
    FPackage.ReplaceExistFile->setChecked(options.ReplaceExistFile);
    FileNameChanged(fileName);
    ChooseSheet(options.SheetName);
    FPackage.Records->setValue(options.RecordLimit);
    FPackage.LookBoxes.Show(options.Look);
}

void TExcelExportView::Store(TExcelExportOptions& options) const {
    options.ReplaceExistFile = FPackage.ReplaceExistFile->isChecked();
    options.SheetName = S(FPackage.SheetName->currentText());
    options.RecordLimit = FPackage.Records->value();
    options.SaveType = "Replace";  // this form has no save-type group
    options.Look = FPackage.LookBoxes.Look();
}

// ---- Controller ---------------------------------------------------------------------

TExcelExportOptions* TExcelExportController::Options() const { return dynamic_cast<TExcelExportOptions*>(Model()); }

void TExcelExportController::InitUI() {
    auto* package = dynamic_cast<TExcelExportUIPackage*>(UIPackage());
    if (!package) throw Exception("TExcelExportController needs a TExcelExportUIPackage");
    FView = std::make_unique<TExcelExportView>(*package);
}

// Without a view, only the name is kept for the next LoadSessionOptions. A user change runs with a
// null guard and saves at once; a programmatic one detaches the view's events and leaves saving to
// the caller.
void TExcelExportController::SetFileName(const std::string& fileName, bool byUser) {
    FFileName = fileName;
    if (!ExportView()) return;
    TDetachedEvents detached(byUser ? nullptr : View());
    ExportView()->FileNameChanged(fileName);
    if (byUser) SaveSessionOptions();
}

// The guard's scope ends before SaveSessionOptions, so the sheet the view chose is stored after
// the guard is gone.
void TExcelExportController::SourceChanged(const std::string& caption) {
    if (!ExportView()) return;
    {
        TDetachedEvents detached(View());
        ExportView()->SourceChanged(caption);
    }
    SaveSessionOptions();
}

void TExcelExportController::LoadSessionOptions() {
    if (!ExportView() || !Options()) return;
    TDetachedEvents detached(View());
    ExportView()->Load(*Options(), FFileName);
}

void TExcelExportController::SaveSessionOptions() {
    if (ExportView() && Options()) ExportView()->Store(*Options());
}

// Without a view there is nothing to check, so the page passes.
bool TExcelExportController::Validate() { return !ExportView() || ExportView()->ValidateSheet(); }
