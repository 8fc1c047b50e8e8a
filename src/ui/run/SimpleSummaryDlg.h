#pragma once
// The summary page: what the session exports ("From : " / "To : "), then the row
// selection, the error limit and the log file.
#include <memory>

#include "ui/wizard/WizardDlg.h"

namespace Ui {
class SimpleSummaryDlg;
}

class TSimpleSummaryDlg : public TSummaryDlg {
    Q_OBJECT
public:
    explicit TSimpleSummaryDlg(TComponent* owner = nullptr);
    ~TSimpleSummaryDlg() override;
    void LoadSession(TConvertSession* session) override;

private:
    std::unique_ptr<Ui::SimpleSummaryDlg> FUi;
};
