/*
 * The run page for one table or query: its form sits in the work panel, TRunButtons adds the run
 * buttons, and BeginRun and EndRun pass to them.
 */
#include "ui/run/OutputDlg.h"

#include <QCloseEvent>

#include "ui/UiUtil.h"
#include "ui_OutputDlg.h"

TOutputDlg::TOutputDlg(TComponent* owner) : TConvertDlg(owner), FUi(std::make_unique<Ui::OutputDlg>()) {
    FUi->setupUi(PlaceInWorkPanel(this));
    FButtons.Create(this, FUi->memOutput);
    NameFieldsByLabels(this);
}

TOutputDlg::~TOutputDlg() = default;

void TOutputDlg::BeginRun() { FButtons.BeginRun(); }

void TOutputDlg::EndRun() { FButtons.EndRun(); }

// The close is ignored while a run lasts and has not been stopped.
void TOutputDlg::closeEvent(QCloseEvent* event) {
    if (!FButtons.MayClose()) {
        event->ignore();
        return;
    }
    TConvertDlg::closeEvent(event);
}

REGISTER_CLASS(TOutputDlg);
