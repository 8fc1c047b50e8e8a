#pragma once
// The run page of one table or query: notice, progress bar, percent, message and the output
// memo. Buttons: Back, Stop, Close, Save Session, View.
#include <memory>

#include "ui/run/RunPageSupport.h"
#include "ui/wizard/WizardDlg.h"

namespace Ui {
class OutputDlg;
}

class TOutputDlg : public TConvertDlg {
    Q_OBJECT
public:
    explicit TOutputDlg(TComponent* owner = nullptr);
    ~TOutputDlg() override;
    void BeginRun() override;
    void EndRun() override;
    const TRunButtons& Buttons() const { return FButtons; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::OutputDlg> FUi;
    TRunButtons FButtons;
};
