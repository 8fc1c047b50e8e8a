/*
 * The run page for a set of tables: its form sits in the work panel, TRunButtons adds the run
 * buttons, and the page passes the run's start and end to them.
 */
#include "ui/run/OutputAllDlg.h"

#include <QCloseEvent>

#include "ui/UiUtil.h"
#include "ui_OutputAllDlg.h"

TOutputAllDlg::TOutputAllDlg(TComponent* owner) : TConvertDlg(owner), FUi(std::make_unique<Ui::OutputAllDlg>()) {
    FUi->setupUi(PlaceInWorkPanel(this));
    FButtons.Create(this, FUi->memOutput);
    NameFieldsByLabels(this);
}

TOutputAllDlg::~TOutputAllDlg() = default;

void TOutputAllDlg::BeginRun() { FButtons.BeginRun(); }

void TOutputAllDlg::EndRun() { FButtons.EndRun(); }

// The close is ignored while a run lasts and has not been stopped.
void TOutputAllDlg::closeEvent(QCloseEvent* event) {
    if (!FButtons.MayClose()) {
        event->ignore();
        return;
    }
    TConvertDlg::closeEvent(event);
}

REGISTER_CLASS(TOutputAllDlg);
