/*
 * Builds the query page form inside the wizard's work panel and registers the class by name so the
 * window factory can create it.
 */
#include "ui/wizard/OpenQueryDlg.h"

#include "ui/UiUtil.h"
#include "ui_OpenQueryDlg.h"

TOpenQueryDlg::TOpenQueryDlg(TComponent* owner) : TWizardDlg(owner), FUi(std::make_unique<Ui::OpenQueryDlg>()) {
    FUi->setupUi(WorkPanel());
    setObjectName("OpenQueryDlg");
    NameFieldsByLabels(this);
}

TOpenQueryDlg::~TOpenQueryDlg() = default;

REGISTER_CLASS(TOpenQueryDlg);
