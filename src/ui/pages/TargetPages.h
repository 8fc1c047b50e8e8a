#pragma once
// The page forms of the spreadsheet targets: the single-target page, the set page and the
// item map page. Each puts its Designer form into the wizard frame's work panel; the UI
// packages find their controls on it by name.
#include <memory>

#include "ui/wizard/WizardDlg.h"

namespace Ui {
class SaveExcelDlg;
class SaveExcelSetEnhanceDlg;
class ItemMapDlg;
}  // namespace Ui

class TSaveExcelDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TSaveExcelDlg(TComponent* owner = nullptr);
    ~TSaveExcelDlg() override;

private:
    std::unique_ptr<Ui::SaveExcelDlg> FUi;
};

class TSaveExcelSetEnhanceDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TSaveExcelSetEnhanceDlg(TComponent* owner = nullptr);
    ~TSaveExcelSetEnhanceDlg() override;

private:
    std::unique_ptr<Ui::SaveExcelSetEnhanceDlg> FUi;
};

class TItemMapDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TItemMapDlg(TComponent* owner = nullptr);
    ~TItemMapDlg() override;

private:
    std::unique_ptr<Ui::ItemMapDlg> FUi;
};
