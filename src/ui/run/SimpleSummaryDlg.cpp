/*
 * The summary page: its form sits in the work panel, and LoadSession fills the summary memo with
 * the session's description.
 */
#include "ui/run/SimpleSummaryDlg.h"

#include <QVBoxLayout>

#include "session/ConvertSession.h"
#include "ui/UiUtil.h"
#include "ui/run/RunPageSupport.h"
#include "ui_SimpleSummaryDlg.h"

TSimpleSummaryDlg::TSimpleSummaryDlg(TComponent* owner) : TSummaryDlg(owner), FUi(std::make_unique<Ui::SimpleSummaryDlg>()) {
    FUi->setupUi(PlaceInWorkPanel(this));
    NameFieldsByLabels(this);
}

TSimpleSummaryDlg::~TSimpleSummaryDlg() = default;

// session must not be null; it is dereferenced.
void TSimpleSummaryDlg::LoadSession(TConvertSession* session) {
    FUi->memSummary->setPlainText(Q(SummaryText(*session)));
}

REGISTER_CLASS(TSimpleSummaryDlg);
