#pragma once
// The spreadsheet part of the single-target page: "Replace Existing File", the sheet list
// read from an existing workbook, "New Sheet", rows per sheet with their limits, and the
// sheet-look options, tied to the export options of the file destination.
#include <QPointer>
#include <string>
#include <vector>

#include "engine/ExcelWriter.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class TExcelExportOptions;

// The six sheet-look boxes both target pages carry.
struct TSheetLookBoxes {
    QCheckBox* DateCells = nullptr;
    QCheckBox* NumberFormats = nullptr;
    QCheckBox* HeaderStyle = nullptr;
    QCheckBox* FreezeHeader = nullptr;
    QCheckBox* AutoFilter = nullptr;
    QCheckBox* FitColumns = nullptr;

    void Bind(QWidget* form);
    void Show(const TSheetLook& look);
    TSheetLook Look() const;
    void Register(TDataConvertView& view);
};

// A session made in the window starts with every sheet-look option on (a file that is
// loaded afterwards replaces them by what it says).
TSheetLook WindowSheetLook();

class TExcelExportUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QCheckBox* ReplaceExistFile = nullptr;
    QComboBox* SheetName = nullptr;
    QPushButton* NewSheet = nullptr;
    QSpinBox* Records = nullptr;
    TSheetLookBoxes LookBoxes;
};

class TExcelExportView : public TDataConvertView {
public:
    explicit TExcelExportView(TExcelExportUIPackage& package);

    // The file name of the page changed: records, the box's enabling and the sheet list.
    void FileNameChanged(const std::string& fileName, bool resetRecords = true);
    // The source changed: its item caption becomes the sheet by the rule of loading.
    void SourceChanged(const std::string& caption);
    void ChooseSheet(const std::string& name);
    // "choice or input sheet name" for an empty sheet text.
    bool ValidateSheet();
    void AskNewSheet();
    void RecordsChanged();

    void Load(const TExcelExportOptions& options, const std::string& fileName);
    void Store(TExcelExportOptions& options) const;

    TExcelExportUIPackage& Package() { return FPackage; }

private:
    void FillSheetList();
    TExcelExportUIPackage& FPackage;
    std::string FFileName;
};

class TExcelExportController : public TFileExportController {
public:
    void InitUI() override;
    void LoadSessionOptions() override;
    void SaveSessionOptions() override;
    bool Validate() override;

    // The file part tells the file name (before loading, and on every change).
    void SetFileName(const std::string& fileName, bool byUser);
    void SourceChanged(const std::string& caption);
    TExcelExportView* ExportView() const { return static_cast<TExcelExportView*>(View()); }
    TExcelExportOptions* Options() const;

private:
    std::string FFileName;
};
