#pragma once
// The table page: schema, "Show Views", table and the first rows of the table.
// The page is only its controls; the source controllers find them by name.
#include <memory>

#include "ui/wizard/WizardDlg.h"

namespace Ui {
class OpenTableDlg;
}

class TOpenTableDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TOpenTableDlg(TComponent* owner = nullptr);
    ~TOpenTableDlg() override;

private:
    std::unique_ptr<Ui::OpenTableDlg> FUi;
};
