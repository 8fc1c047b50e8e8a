/*
 * Builds the table-set page form inside the wizard's work panel and registers the class by name,
 * so that the window factory can create it from its class name.
 */
#include "ui/wizard/SelectSourceDBSchemaDlg.h"

#include "ui/UiUtil.h"
#include "ui_SelectSourceDBSchemaDlg.h"

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(TComponent* owner) : TWizardDlg(owner), FUi(std::make_unique<Ui::SelectSourceDBSchemaDlg>()) {
    FUi->setupUi(WorkPanel());
    setObjectName("SelectSourceDBSchemaDlg");
    NameFieldsByLabels(this);
}

TSelectSourceDBSchemaDlg::~TSelectSourceDBSchemaDlg() = default;

REGISTER_CLASS(TSelectSourceDBSchemaDlg);
