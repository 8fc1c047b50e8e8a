#pragma once
// The table-set page: schema, "Show Views" and the tables to include.
// The page is only its controls; the source controllers find them by name.
#include <memory>

#include "ui/wizard/WizardDlg.h"

namespace Ui {
class SelectSourceDBSchemaDlg;
}

class TSelectSourceDBSchemaDlg : public TWizardDlg {
    Q_OBJECT
public:
    explicit TSelectSourceDBSchemaDlg(TComponent* owner = nullptr);
    ~TSelectSourceDBSchemaDlg() override;

private:
    std::unique_ptr<Ui::SelectSourceDBSchemaDlg> FUi;
};
