/*
 * Binds the set page's placement controls and keeps them consistent. The view enables either the
 * folder fields or the single-file fields according to the storage kind. It keeps the extension,
 * the dialog filter and the row limit in step with the file type, checks the paths, and copies
 * everything to and from TExcelDestSetContainOptions. The controller creates the view in InitUI
 * and loads options inside a TDetachedEvents scope on the view. It stores the options back and
 * opens the output on request. Storage kind and file type travel as the display strings below, so
 * the getters, setters, Load and Store must agree on them.
 */
#include "ui/pages/ExcelDestSetContainController.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "base/StrUtil.h"
#include "platform/Folders.h"
#include "session/DestSetContainOptions.h"
#include "ui/UiUtil.h"
#include "ui/pages/FileDestController.h"
#include "ui/pages/TargetPageRules.h"

REGISTER_CLASS(TExcelDestSetContainUIPackage);
REGISTER_CLASS(TExcelDestSetContainController);

namespace {
// These exact strings are what the options hold. In the setters, any other value falls back to
// one-file or xls.
const char* kOneFile = "1 Table 1 File";
const char* kOneSheet = "1 Table 1 Sheet";
const char* kXls = "Xls (Excel)";
const char* kXlsx = "Xlsx (Excel 2007)";

// A folder as the messages name it: without the trailing separator.
std::string FolderText(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Trailing slashes are removed, but a lone "/" is kept; "/data/out//" becomes "/data/out".
    return folder;
}
}  // namespace

// FindControl throws when a name is missing or has another type, so a form lacking any control
// fails at binding.
void TExcelDestSetContainUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    StoreType = FindControl<QGroupBox>(form, "rgStoreType");
    OneTableOneFile = FindControl<QRadioButton>(form, "rbOneTableOneFile");
    OneTableOneSheet = FindControl<QRadioButton>(form, "rbOneTableOneSheet");
    DataFolder = FindControl<QLineEdit>(form, "edtDataFolder");
    BrowseFolder = FindControl<QToolButton>(form, "btnBrowseFolder");
    FileName = FindControl<QLineEdit>(form, "edtFileName");
    BrowseFile = FindControl<QToolButton>(form, "btnBrowseFile");
    Encoding = FindControl<QComboBox>(form, "cbbEncoding");
    FileType = FindControl<QGroupBox>(form, "rgFileType");
    Xls = FindControl<QRadioButton>(form, "rbXls");
    Xlsx = FindControl<QRadioButton>(form, "rbXlsx");
    Records = FindControl<QSpinBox>(form, "edtRecords");
    LookBoxes.Bind(form);
}

TExcelDestSetContainView::TExcelDestSetContainView(TExcelDestSetContainUIPackage& package) : FPackage(package) {
    // The folder the tables go to unless the user picks another; made now so that the
    // page's check finds it.
    std::string folder = TExcelDestSetContainOptions::DefaultDestFolder();
    ForceDirectories(folder);
    package.DataFolder->setText(Q(folder));
    // This applies the enabling for the form's initial radio state before any handler is
    // connected.
    StoreTypeChanged();
    // Checking one radio button of a pair unchecks the other, which also emits toggled, so
    // watching one button per group covers both choices.
    RegisterEvent(package.OneTableOneFile, &QRadioButton::toggled, [this](QObject* sender) {
        StoreTypeChanged();
        DoChange(sender);
    });
    RegisterEvent(package.Xls, &QRadioButton::toggled, [this](QObject* sender) {
        FileTypeChanged();
        DoChange(sender);
    });
    RegisterEvent(package.Records, &QSpinBox::valueChanged, [this](QObject* sender) {
        RecordsChanged();
        DoChange(sender);
    });
    RegisterEvent(package.DataFolder, &QLineEdit::textChanged);
    RegisterEvent(package.FileName, &QLineEdit::textChanged);
    RegisterEvent(package.Encoding, &QComboBox::currentTextChanged);
    RegisterEvent(package.BrowseFolder, &QToolButton::clicked, [this](QObject*) { BrowseFolder(); });
    RegisterEvent(package.BrowseFile, &QToolButton::clicked, [this](QObject*) { BrowseFile(); });
    package.LookBoxes.Register(*this);
}

// Unless the sheet button is checked, the mode reads as one-file.
std::string TExcelDestSetContainView::StoreType() const {
    return FPackage.OneTableOneSheet->isChecked() ? kOneSheet : kOneFile;
}

std::string TExcelDestSetContainView::FileType() const { return FPackage.Xlsx->isChecked() ? kXlsx : kXls; }

// setChecked on a button that is already checked emits no toggled, so the enabling is refreshed
// directly.
void TExcelDestSetContainView::SetStoreType(const std::string& storeType) {
    (storeType == kOneSheet ? FPackage.OneTableOneSheet : FPackage.OneTableOneFile)->setChecked(true);
    StoreTypeChanged();
}

void TExcelDestSetContainView::SetFileType(const std::string& fileType) {
    (fileType == kXlsx ? FPackage.Xlsx : FPackage.Xls)->setChecked(true);
    FileTypeChanged();
}

// One-file mode uses the folder and disables the file name, and one-sheet mode does the reverse,
// so only the relevant fields are editable.
void TExcelDestSetContainView::StoreTypeChanged() {
    const bool files = StoreType() == kOneFile;
    FPackage.DataFolder->setEnabled(files);
    FPackage.BrowseFolder->setEnabled(files);
    FPackage.FileName->setEnabled(!files);
    FPackage.BrowseFile->setEnabled(!files);
}

void TExcelDestSetContainView::FileTypeChanged() {
    const bool xlsx = FileType() == kXlsx;
    FDefaultExt = xlsx ? "xlsx" : "xls";
    FFilter = xlsx ? "Excel 2007 file (*.xlsx)" : "Excel file (*.xls)";
    // The name first: the records check looks at its extension.
    const std::string file = S(FPackage.FileName->text());
    // Only a name that already contains a dot gets its extension replaced: "out.xls" becomes
    // "out.xlsx", while "out" stays as typed.
    if (file.find('.') != std::string::npos) FPackage.FileName->setText(Q(ChangeFileExt(file, "." + FDefaultExt)));
    // The type's maximum replaces any limit set earlier, including a smaller one the user chose.
    FPackage.Records->setValue(xlsx ? kXlsxMaxRecords : kXlsMaxRecords);
}

// LimitSetRecords fills message only when the entered value is not allowed and returns the allowed
// value. In that case the user is told and the spin box takes that value; an empty message means
// the value stands.
void TExcelDestSetContainView::RecordsChanged() {
    std::string message;
    int value = LimitSetRecords(S(FPackage.FileName->text()), FPackage.Records->value(), message);
    if (message.empty()) return;
    ShowInfo(FPackage.Form(), Q(message));
    FPackage.Records->setValue(value);
}

// This shows the first problem as a warning, focuses that field and returns false. Only the fields
// of the chosen storage kind are checked.
bool TExcelDestSetContainView::Validate() {
    auto refuse = [this](QLineEdit* edit, const std::string& message) {
        ShowMessage(FPackage.Form(), QMessageBox::Warning, Q(message));
        edit->setFocus();
        return false;
    };
    if (StoreType() == kOneFile) {
        const std::string folder = S(FPackage.DataFolder->text());
        // Trim also rejects a folder that is only blanks.
        if (Trim(folder).empty()) return refuse(FPackage.DataFolder, "Please choice data file folder.");
        if (!DirectoryExists(folder))
            return refuse(FPackage.DataFolder, "Directory \"" + FolderText(folder) + "\" not exists.");
        return true;
    }
    const std::string file = S(FPackage.FileName->text());
    if (Trim(file).empty()) return refuse(FPackage.FileName, "Please choice data file.");
    const std::string folder = ExtractFilePath(file);
    // A bare file name lies in the session's folder, which the wizard works in.
    if (!folder.empty() && !DirectoryExists(folder)) return refuse(FPackage.FileName, "Directory \"" + FolderText(folder) + "\" not exists.");
    return true;
}

void TExcelDestSetContainView::BrowseFolder() {
    // A cancelled dialog returns an empty string, which leaves the field as it was.
    QString folder = QFileDialog::getExistingDirectory(FPackage.Form(), "Data Folder", FPackage.DataFolder->text());
    if (!folder.isEmpty()) FPackage.DataFolder->setText(folder);
}

void TExcelDestSetContainView::BrowseFile() {
    // The filter and default suffix come from the last FileTypeChanged, so a name chosen without
    // an extension gets ".xls" or ".xlsx".
    QFileDialog dialog(FPackage.Form(), "File Name", FPackage.FileName->text(), Q(FFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(Q(FDefaultExt));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the tables are added to it as sheets
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        FPackage.FileName->setText(dialog.selectedFiles().first());
}

// Order matters here. FileTypeChanged resets Records to the type's maximum, so the stored limit is
// set after it and then checked by RecordsChanged, which may clamp it and say so.
void TExcelDestSetContainView::Load(const TExcelDestSetContainOptions& options) {
    FPackage.DataFolder->setText(Q(options.DestFolder));
    FPackage.FileName->setText(Q(options.DestFile));
    int e = FPackage.Encoding->findText(Q(options.Encoding));
    // An encoding missing from the list falls back to the first entry.
    FPackage.Encoding->setCurrentIndex(e < 0 ? 0 : e);
    SetFileType(options.FileType);
    SetStoreType(options.StoreType);
    FPackage.Records->setValue(options.RecordLimit);
    RecordsChanged();
    FPackage.LookBoxes.Show(options.Look);
}

// This mirrors Load, with the types written back as the display strings the getters return.
void TExcelDestSetContainView::Store(TExcelDestSetContainOptions& options) const {
    options.DestFolder = S(FPackage.DataFolder->text());
    options.DestFile = S(FPackage.FileName->text());
    options.Encoding = S(FPackage.Encoding->currentText());
    options.FileType = FileType();
    options.StoreType = StoreType();
    options.RecordLimit = FPackage.Records->value();
    options.Look = FPackage.LookBoxes.Look();
}

// ---- Controller ---------------------------------------------------------------------

TExcelDestSetContainOptions* TExcelDestSetContainController::Options() const {
    return dynamic_cast<TExcelDestSetContainOptions*>(Model());
}

void TExcelDestSetContainController::SetModel(TDataConvertModel* model) {
    TDestSetContainController::SetModel(model);
    // As on the single-target page: on for a session made in the window, as the file says
    // for a loaded one.
    if (Options()) Options()->Look = WindowSheetLook();
}

// This throws when the bound package is of another type. The view holds the package by reference,
// so the package must outlive FView.
void TExcelDestSetContainController::InitUI() {
    auto* package = dynamic_cast<TExcelDestSetContainUIPackage*>(UIPackage());
    if (!package) throw Exception("TExcelDestSetContainController needs a TExcelDestSetContainUIPackage");
    FView = std::make_unique<TExcelDestSetContainView>(*package);
}

// Without both a view and options this does nothing; otherwise Load runs while a TDetachedEvents
// guard on the view is alive.
void TExcelDestSetContainController::LoadSessionOptions() {
    if (!ContainView() || !Options()) return;
    TDetachedEvents detached(View());
    ContainView()->Load(*Options());
}

void TExcelDestSetContainController::SaveSessionOptions() {
    if (ContainView() && Options()) ContainView()->Store(*Options());
}

// It reads the options as last stored, not the live controls.
void TExcelDestSetContainController::ViewOutput() {
    TExcelDestSetContainOptions* options = Options();
    if (!options) return;
    // One file per table: the folder shows them all.
    OpenWithDesktop(UIPackage() ? UIPackage()->Form() : nullptr,
                    options->StoreType == kOneFile ? options->DestFolder : options->DestFile);
}
