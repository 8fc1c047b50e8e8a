/*
 * Builds the table page form inside the wizard's work panel and registers the class by name so the
 * window factory can create it.
 */
#include "ui/wizard/OpenTableDlg.h"

#include "ui/UiUtil.h"
#include "ui_OpenTableDlg.h"

TOpenTableDlg::TOpenTableDlg(TComponent* owner) : TWizardDlg(owner), FUi(std::make_unique<Ui::OpenTableDlg>()) {
    FUi->setupUi(WorkPanel());
    setObjectName("OpenTableDlg");
    NameFieldsByLabels(this);
}

TOpenTableDlg::~TOpenTableDlg() = default;

REGISTER_CLASS(TOpenTableDlg);
