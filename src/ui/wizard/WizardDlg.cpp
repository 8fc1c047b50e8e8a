/*
 * Implements the shared wizard page frame. The constructor builds the Designer form and sends Back
 * and Next clicks to OnBack and OnNext. Cancel, Escape and the window's close button all end in
 * closeEvent, which accepts the close and then calls OnClose. TConvertDlg's closeEvent asks
 * OnCloseQuery first and can refuse the close.
 */
#include "ui/wizard/WizardDlg.h"

#include <QCloseEvent>
#include <QFont>
#include <QListWidget>

#include "ui_WizardDlg.h"
#include "ui/UiUtil.h"

TWizardDlg::TWizardDlg(TComponent* owner) : QDialog(nullptr), TComponent(owner), FFrame(std::make_unique<Ui::WizardDlg>()) {
    FFrame->setupUi(this);
    // Pages stand for the main window while the wizard runs.
    setWindowModality(Qt::ApplicationModal);
    FFrame->btnNext->setDefault(true);
    // When OnBack or OnNext is unset, the click does nothing.
    connect(FFrame->btnBack, &QPushButton::clicked, this, [this] {
        if (OnBack) OnBack(this);
    });
    connect(FFrame->btnNext, &QPushButton::clicked, this, [this] {
        if (OnNext) OnNext(this);
    });
    // Cancel calls close rather than reject, so it passes through closeEvent and OnClose like any
    // other close.
    connect(FFrame->btnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TWizardDlg::~TWizardDlg() = default;

void TWizardDlg::SetSteps(const std::vector<TWizardStep>& steps, int current) {
    QListWidget* list = FFrame->lstSteps;
    list->clear();
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        // Each item reads like "2. Caption" with the comment indented on a second line. Steps
        // other than current are drawn bold-free in the disabled text colour.
        auto* item = new QListWidgetItem(QString("%1. %2\n     %3").arg(i + 1).arg(Q(steps[i].Caption), Q(steps[i].Comment)), list);
        QFont font = item->font();
        font.setBold(i == current);
        item->setFont(font);
        if (i != current) item->setForeground(list->palette().brush(QPalette::Disabled, QPalette::Text));
    }
    // A current outside the list, such as -1, selects no row and leaves the step title as it was.
    if (current >= 0 && current < list->count()) {
        list->setCurrentRow(current);
        FFrame->lblStepTitle->setText(Q(steps[current].Comment));
    }
}

QWidget* TWizardDlg::WorkPanel() const { return FFrame->pnlWork; }
QHBoxLayout* TWizardDlg::ButtonRow() const { return FFrame->layButtons; }
QPushButton* TWizardDlg::BackButton() const { return FFrame->btnBack; }
QPushButton* TWizardDlg::NextButton() const { return FFrame->btnNext; }
QPushButton* TWizardDlg::CancelButton() const { return FFrame->btnCancel; }
QListWidget* TWizardDlg::StepList() const { return FFrame->lstSteps; }

void TWizardDlg::closeEvent(QCloseEvent* event) {
    event->accept();
    if (OnClose) OnClose(this);
}

// Routing Escape through close makes closeEvent run, so OnClose fires here too.
void TWizardDlg::reject() { close(); }

void TConvertDlg::closeEvent(QCloseEvent* event) {
    // A hidden page, or one with no OnCloseQuery, closes without asking.
    if (isVisible() && OnCloseQuery) {
        bool canClose = true;
        OnCloseQuery(this, canClose);
        if (!canClose) {
            event->ignore();
            return;
        }
    }
    TWizardDlg::closeEvent(event);
}
