#pragma once
// The set page's placing of many tables: "1 Table 1 File" into a folder or "1 Table 1 Sheet"
// into one workbook, the file type, rows per sheet and the sheet-look options, tied to the
// set container options.
#include <string>

#include "ui/pages/ExcelExportController.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;
class TExcelDestSetContainOptions;

class TExcelDestSetContainUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QGroupBox* StoreType = nullptr;
    QRadioButton* OneTableOneFile = nullptr;
    QRadioButton* OneTableOneSheet = nullptr;
    QLineEdit* DataFolder = nullptr;
    QToolButton* BrowseFolder = nullptr;
    QLineEdit* FileName = nullptr;
    QToolButton* BrowseFile = nullptr;
    QComboBox* Encoding = nullptr;
    QGroupBox* FileType = nullptr;
    QRadioButton* Xls = nullptr;
    QRadioButton* Xlsx = nullptr;
    QSpinBox* Records = nullptr;
    TSheetLookBoxes LookBoxes;
};

class TExcelDestSetContainView : public TDataConvertView {
public:
    explicit TExcelDestSetContainView(TExcelDestSetContainUIPackage& package);

    std::string StoreType() const;  // "1 Table 1 File" or "1 Table 1 Sheet"
    std::string FileType() const;   // "Xls (Excel)" or "Xlsx (Excel 2007)"
    void SetStoreType(const std::string& storeType);
    void SetFileType(const std::string& fileType);
    void StoreTypeChanged();
    void FileTypeChanged();
    void RecordsChanged();
    bool Validate() override;
    void BrowseFolder();
    void BrowseFile();

    void Load(const TExcelDestSetContainOptions& options);
    void Store(TExcelDestSetContainOptions& options) const;

private:
    TExcelDestSetContainUIPackage& FPackage;
    std::string FDefaultExt = "xls";
    std::string FFilter = "Excel file (*.xls)";
};

class TExcelDestSetContainController : public TDestSetContainController {
public:
    void SetModel(TDataConvertModel* model) override;
    void InitUI() override;
    void LoadSessionOptions() override;
    void SaveSessionOptions() override;
    void ViewOutput() override;
    TExcelDestSetContainOptions* Options() const;
    TExcelDestSetContainView* ContainView() const { return static_cast<TExcelDestSetContainView*>(View()); }
};
