#pragma once
// The run page of a set of tables: the progress of the current table and, below it, the
// progress over the tables; the output memo. Buttons: Back, Stop, Close, Save Session, View.
#include <memory>

#include "ui/run/RunPageSupport.h"
#include "ui/wizard/WizardDlg.h"

namespace Ui {
class OutputAllDlg;
}

class TOutputAllDlg : public TConvertDlg {
    Q_OBJECT
public:
    explicit TOutputAllDlg(TComponent* owner = nullptr);
    ~TOutputAllDlg() override;
    void BeginRun() override;
    void EndRun() override;
    const TRunButtons& Buttons() const { return FButtons; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Ui::OutputAllDlg> FUi;
    TRunButtons FButtons;
};
