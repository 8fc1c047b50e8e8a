#pragma once
// The file part of the single-target page: the file edit (with its browse button and the
// hidden encoding list), the suggested file name, the path test before leaving the page and
// opening the written file; it holds the spreadsheet part of its item type as a sub-part.
#include <memory>
#include <string>

#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class QComboBox;
class QLineEdit;
class QToolButton;
class TExcelExportController;
class TFileDestOptions;

class TFileDestUIPackage : public TPartUIPackage {
public:
    TFileDestUIPackage();
    ~TFileDestUIPackage() override;
    void Bind(QWidget* form) override;

    QLineEdit* FileName = nullptr;
    QToolButton* BrowseFile = nullptr;
    QComboBox* Encoding = nullptr;
    // The export part of the item type ("ExcelExportUIPackage"), bound with this one.
    TPartUIPackage* Export();

private:
    std::unique_ptr<TPartUIPackage> FExport;
};

class TFileDestView : public TDataConvertView {
public:
    explicit TFileDestView(TFileDestUIPackage& package);
    // "Please input data file name." for an empty name; a missing file is created to test
    // the path (it holds one empty line afterwards).
    bool ValidateFile();
    void Browse();
    TFileDestUIPackage& Package() { return FPackage; }

private:
    TFileDestUIPackage& FPackage;
};

class TFileDestController : public TDestController {
public:
    TFileDestController();
    ~TFileDestController() override;

    void InitUI() override;
    void InitUIForSubControllers() override;
    void LoadSessionOptions() override;
    void SaveSessionOptions() override;
    bool Validate() override;
    void SetModel(TDataConvertModel* model) override;

    void RefreshFromSource(TSourceSetOptions* sourceSet) override;
    void ViewOutput() override;

    TFileDestOptions* Options() const;
    TFileExportController* ExportController();
    TFileDestView* FileView() const { return static_cast<TFileDestView*>(View()); }
    // The file edit changed by the user.
    void FileNameEdited();
    // The source item the loaded file name belongs to: what the session holds is what the
    // user chose, and only another source suggests a new name (moving back and forth
    // through the pages keeps it).
    void SourceLoaded(TSourceSetOptions* sourceSet) override;

private:
    // The name that follows the source: its item caption for a many-to-one session, else
    // its item name.
    std::string SourceItem(TSourceSetOptions* sourceSet) const;
    TFileExportController* FExport = nullptr;  // owned as a sub-controller
    std::string FSuggestedFor;  // the source item the file name was last suggested for
};

// Opens a file or folder with the program the desktop associates with it (tests replace
// the opening); shows a message when the path does not exist.
void OpenWithDesktop(QWidget* parent, const std::string& path);
void SetOpenWithDesktopHook(std::function<void(const std::string& path)> hook);
