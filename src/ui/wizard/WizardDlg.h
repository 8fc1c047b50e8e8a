#pragma once
// The page frame every wizard page shares: the step list down the left side, the work
// panel, and the button row at the bottom (Back, Next, Cancel). A page form puts its own
// Designer form into WorkPanel(). The page's buttons only raise the page's events; the
// wizard decides what they do.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/RttiUtil.h"

namespace Ui {
class WizardDlg;
}
class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;
class TConvertSession;

struct TWizardStep {
    std::string Caption;
    std::string Comment;
};

class TWizardDlg : public QDialog, public TComponent {
    Q_OBJECT
public:
    using TPageEvent = std::function<void(TWizardDlg* page)>;

    explicit TWizardDlg(TComponent* owner = nullptr);
    ~TWizardDlg() override;

    // All steps, step `current` highlighted.
    void SetSteps(const std::vector<TWizardStep>& steps, int current);
    QWidget* WorkPanel() const;
    // The button row (pages add their own buttons, left of the stretch or after it).
    QHBoxLayout* ButtonRow() const;
    QPushButton* BackButton() const;
    QPushButton* NextButton() const;
    QPushButton* CancelButton() const;
    QListWidget* StepList() const;

    TPageEvent OnBack;
    TPageEvent OnNext;
    TPageEvent OnClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the page like Cancel (and with it the wizard).
    void reject() override;

    std::unique_ptr<Ui::WizardDlg> FFrame;
};

// The summary page.
class TSummaryDlg : public TWizardDlg {
    Q_OBJECT
public:
    using TWizardDlg::TWizardDlg;
    virtual void LoadSession(TConvertSession* session) {}
};

// The run page.
class TConvertDlg : public TWizardDlg {
    Q_OBJECT
public:
    using TCloseQueryEvent = std::function<void(TWizardDlg* page, bool& canClose)>;
    using TWizardDlg::TWizardDlg;

    virtual void BeginRun() {}
    virtual void EndRun() {}

    TPageEvent OnStop;
    TPageEvent OnSaveSession;
    TCloseQueryEvent OnCloseQuery;  // may close when nobody answers
    TPageEvent OnView;

protected:
    // A shown run page asks OnCloseQuery before it closes.
    void closeEvent(QCloseEvent* event) override;
};
