#pragma once
// The query page: the SQL editor, "Show Data" and the first rows of the result.
// The page is only its controls; the source controllers find them by name.
#include <memory>

#include "ui/wizard/WizardDlg.h"

namespace Ui {
class OpenQueryDlg;
}

class TOpenQueryDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TOpenQueryDlg(TComponent* owner = nullptr);
    ~TOpenQueryDlg() override;

private:
    std::unique_ptr<Ui::OpenQueryDlg> FUi;
};
