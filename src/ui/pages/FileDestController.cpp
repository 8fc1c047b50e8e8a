/*
 * Runs the file destination page: the target file name, its browse dialog, the encoding list, and
 * opening the written output. TFileDestUIPackage binds those widgets and, on first use, creates
 * the export sub-package of the item type, which it binds to the same form. TFileDestView
 * validates or creates the file and runs the save dialog. TFileDestController copies options to
 * and from the widgets, creates the export sub-controller that matches the item type, and proposes
 * a new file name only when the source item changes. Every file name it sets is also passed to a
 * TExcelExportController sub-controller, when there is one.
 */
#include "ui/pages/FileDestController.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QToolButton>
#include <QUrl>

#include "base/StrUtil.h"
#include "engine/DataWriter.h"
#include "platform/Folders.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "session/SourceSetOptions.h"
#include "ui/UiUtil.h"
#include "ui/pages/ExcelExportController.h"
#include "ui/pages/TargetPageRules.h"
#include "ui/wizard/SessionWindowFactory.h"

REGISTER_CLASS(TFileDestUIPackage);
REGISTER_CLASS(TFileDestController);

namespace {
std::function<void(const std::string&)>& OpenHook() {
    // A function-local static, so the hook exists before any test sets it and starts out empty,
    // which means the desktop opens files.
    static std::function<void(const std::string&)> hook;
    return hook;
}

// An empty item type falls back to "Excel", so the factory lookups below always get an item name.
std::string ItemTypeOr(const std::string& itemType) { return itemType.empty() ? "Excel" : itemType; }
}  // namespace

void SetOpenWithDesktopHook(std::function<void(const std::string& path)> hook) { OpenHook() = std::move(hook); }

// A missing path, or an empty one, only shows a warning. Otherwise a set hook takes the path in
// place of the desktop, and a failed openUrl reports that no program is associated.
void OpenWithDesktop(QWidget* parent, const std::string& path) {
    if (path.empty() || (!FileExists(path) && !DirectoryExists(path))) {
        ShowMessage(parent, QMessageBox::Warning, Q("\"" + path + "\" does not exist."));
        return;
    }
    if (OpenHook()) {
        OpenHook()(path);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path))))
        ShowMessage(parent, QMessageBox::Warning, Q("No program is set up to open \"" + path + "\"."));
}

// ---- UI package ---------------------------------------------------------------------

TFileDestUIPackage::TFileDestUIPackage() = default;
TFileDestUIPackage::~TFileDestUIPackage() = default;

// Created once, on first call. For example, an empty ItemType() looks up the class for "Excel" and
// "FileExportUIPackage" and prefixes "T". Later calls return the same package even if the item
// type changes.
TPartUIPackage* TFileDestUIPackage::Export() {
    if (!FExport) {
        const std::string item = ItemTypeOr(ItemType());
        FExport = TSessionWindowFactory::CreatePart<TPartUIPackage>(
            "T" + SessionObjectFactory->GetDestTypeClass(item, "FileExportUIPackage"), item);
    }
    return FExport.get();
}

void TFileDestUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    FileName = FindControl<QLineEdit>(form, "edtFileName");
    BrowseFile = FindControl<QToolButton>(form, "btnBrowseFile");
    Encoding = FindControl<QComboBox>(form, "cbbEncoding");
    // The export package binds against this same form, so its controls must sit on this page.
    Export()->Bind(form);
}

// ---- View ---------------------------------------------------------------------------

TFileDestView::TFileDestView(TFileDestUIPackage& package) : FPackage(package) {
    RegisterEvent(package.BrowseFile, &QToolButton::clicked, [this](QObject*) { Browse(); });
    RegisterEvent(package.Encoding, &QComboBox::currentTextChanged);
}

// An existing file passes without being touched. A missing one is created by TryCreateFile, whose
// empty result means success, so a bad folder or name fails here and not during the run.
bool TFileDestView::ValidateFile() {
    const std::string name = S(FPackage.FileName->text());
    if (Trim(name).empty()) {
        ShowMessage(FPackage.Form(), QMessageBox::Warning, "Please input data file name.");
        FPackage.FileName->setFocus();
        return false;
    }
    if (FileExists(name)) return true;
    std::string error = TryCreateFile(name);
    if (error.empty()) return true;
    ShowMessage(FPackage.Form(), QMessageBox::Warning, Q("Can not create data file \"" + name + "\" : " + error));
    FPackage.FileName->setFocus();
    return false;
}

void TFileDestView::Browse() {
    // Opens at whatever the file edit holds now, with the filter set to .xls and .xlsx workbooks.
    QFileDialog dialog(FPackage.Form(), "Filename", FPackage.FileName->text(), "Excel files (*.xls *.xlsx)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("xls");
    // The target may be an existing workbook that gets a sheet more.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // Cancelling, or accepting with no selection, leaves the file edit unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    FPackage.FileName->setText(dialog.selectedFiles().first());
}

// ---- Controller ---------------------------------------------------------------------

TFileDestController::TFileDestController() = default;
TFileDestController::~TFileDestController() = default;

// Null when the model is not file options, and every method that needs options then does nothing.
TFileDestOptions* TFileDestController::Options() const { return dynamic_cast<TFileDestOptions*>(Model()); }

// Created once from the factory class for the item type. AdoptSubController keeps ownership, and
// FExport is only a raw pointer to it. Its changes are forwarded as this page's changes, and it
// gets the export options if a model is already set.
TFileExportController* TFileDestController::ExportController() {
    if (!FExport) {
        const std::string item = ItemTypeOr(ItemType());
        FExport = AdoptSubController(TSessionWindowFactory::CreatePart<TFileExportController>(
            "T" + SessionObjectFactory->GetDestTypeClass(item, "FileExportController"), item, ConvertType()));
        FExport->OnChange = [this](QObject* sender) { NotifyChange(sender); };
        if (Options()) FExport->SetModel(Options()->ExportOptions());
    }
    return FExport;
}

void TFileDestController::SetModel(TDataConvertModel* model) {
    TDestController::SetModel(model);
    if (!Options()) return;
    // The export sub-controller is created here if needed, so it follows the model even before the
    // UI exists.
    ExportController()->SetModel(Options()->ExportOptions());
    // The wizard gives its options before any file is loaded: a session made in the window
    // starts with the sheet look on, and a loaded one gets what its file says.
    if (auto* excel = dynamic_cast<TExcelExportOptions*>(Options()->ExportOptions())) excel->Look = WindowSheetLook();
}

void TFileDestController::InitUI() {
    auto* package = dynamic_cast<TFileDestUIPackage*>(UIPackage());
    if (!package) throw Exception("TFileDestController needs a TFileDestUIPackage");
    FView = std::make_unique<TFileDestView>(*package);
    // At page start the name is suggested from the word "query".
    package->FileName->setText(Q(SuggestFileName("query", "", "xls")));
    // User edits first pass the name to the spreadsheet part and then report a change on the page.
    View()->RegisterEvent(package->FileName, &QLineEdit::textChanged, [this](QObject* sender) {
        FileNameEdited();
        View()->DoChange(sender);
    });
}

void TFileDestController::InitUIForSubControllers() {
    // The static_cast relies on InitUI having already rejected any other package type.
    auto* package = static_cast<TFileDestUIPackage*>(UIPackage());
    ExportController()->SetUIPackage(package->Export());
    // Passes false here and on load and refresh; only the user's edits in FileNameEdited pass
    // true.
    if (auto* excel = dynamic_cast<TExcelExportController*>(FExport))
        excel->SetFileName(S(package->FileName->text()), false);
}

void TFileDestController::FileNameEdited() {
    if (auto* excel = dynamic_cast<TExcelExportController*>(FExport))
        excel->SetFileName(S(FileView()->Package().FileName->text()), true);
}

void TFileDestController::LoadSessionOptions() {
    TFileDestOptions* options = Options();
    if (!options || !FileView()) return;
    TFileDestUIPackage& p = FileView()->Package();
    {
        // Setting the widgets inside this scope keeps the textChanged handler from treating the
        // load as a user edit. An unknown encoding falls back to the first list entry.
        TDetachedEvents detached(View());
        p.FileName->setText(Q(options->DestFile()));
        int e = p.Encoding->findText(Q(options->Encoding()));
        p.Encoding->setCurrentIndex(e < 0 ? 0 : e);
    }
    if (auto* excel = dynamic_cast<TExcelExportController*>(FExport)) excel->SetFileName(options->DestFile(), false);
}

void TFileDestController::SaveSessionOptions() {
    TFileDestOptions* options = Options();
    if (!options || !FileView()) return;
    // DestFile() and Encoding() return references that are written directly from the widgets.
    options->DestFile() = S(FileView()->Package().FileName->text());
    options->Encoding() = S(FileView()->Package().Encoding->currentText());
}

bool TFileDestController::Validate() {
    // The sheet is checked before the file.
    if (FExport && !FExport->Validate()) return false;
    return !FileView() || FileView()->ValidateFile();
}

std::string TFileDestController::SourceItem(TSourceSetOptions* sourceSet) const {
    if (!sourceSet || !sourceSet->Source()) return "";
    TSourceOptions* source = sourceSet->Source();
    const auto* set = dynamic_cast<TNItemSourceSetOptions*>(sourceSet);
    // The session counts as many-to-one when either the destination options or the set type
    // "SetTypeNTo1" says so.
    const bool manyToOne = (Options() && Options()->IsNTo1Target) || (set && set->SetType() == "SetTypeNTo1");
    std::string item = manyToOne ? source->ItemCaption : source->ItemName;
    // When the chosen caption or name is empty, the source's GetItemName() is used instead.
    return item.empty() ? source->GetItemName() : item;
}

// Recording the loaded source's item makes the next RefreshFromSource with the same source return
// early, keeping the file name from the session.
void TFileDestController::SourceLoaded(TSourceSetOptions* sourceSet) { FSuggestedFor = SourceItem(sourceSet); }

void TFileDestController::RefreshFromSource(TSourceSetOptions* sourceSet) {
    if (!sourceSet || !sourceSet->Source() || !FileView()) return;
    TSourceOptions* source = sourceSet->Source();
    const std::string item = SourceItem(sourceSet);
    // An unchanged item keeps the current name, including one the user typed.
    if (item.empty() || item == FSuggestedFor) return;
    FSuggestedFor = item;
    TFileDestUIPackage& p = FileView()->Package();
    // The new name is built from the source item, with the current edit text passed in as well.
    std::string file = SuggestFileName(item, S(p.FileName->text()), "xls");
    {
        TDetachedEvents detached(View());
        p.FileName->setText(Q(file));
    }
    auto* excel = dynamic_cast<TExcelExportController*>(FExport);
    if (excel) excel->SetFileName(file, false);
    // Writes the new name into the options at once, so they match the edit even if the page is
    // never left through a save.
    SaveSessionOptions();
    // The spreadsheet part receives the source caption, or the item when there is no caption.
    if (excel) excel->SourceChanged(source->ItemCaption.empty() ? item : source->ItemCaption);
}

void TFileDestController::ViewOutput() {
    TFileDestOptions* options = Options();
    if (!options) return;
    // The file the last run wrote (date placeholders filled in), else the file as set.
    auto* writer = dynamic_cast<TFileWriter*>(options->DataWriter());
    // The writer's TargetPath is used only when it is set and the file exists; otherwise the
    // configured DestFile is opened.
    std::string path = writer ? writer->TargetPath() : "";
    if (path.empty() || !FileExists(path)) path = options->DestFile();
    OpenWithDesktop(UIPackage() ? UIPackage()->Form() : nullptr, path);
}
