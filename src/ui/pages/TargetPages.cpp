/*
 * Builds the three spreadsheet target pages: each constructor sets its object name and puts its
 * Designer form into the wizard frame's work panel.
 */
#include "ui/pages/TargetPages.h"

#include <QVBoxLayout>

#include "ui/UiUtil.h"
#include "ui_ItemMapDlg.h"
#include "ui_SaveExcelDlg.h"
#include "ui_SaveExcelSetEnhanceDlg.h"

REGISTER_CLASS(TSaveExcelDlg);
REGISTER_CLASS(TSaveExcelSetEnhanceDlg);
REGISTER_CLASS(TItemMapDlg);

namespace {
// The page's own form fills the frame's work panel.
template <class F>
void PutIntoPanel(TWizardDlg& page, F& form) {
    QWidget* panel = page.WorkPanel();
    auto* content = new QWidget(panel);
    form.setupUi(content);
    QLayout* layout = panel->layout();
    // An existing panel layout is reused; only a bare panel gets a zero-margin vertical layout so
    // the form fills it.
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(content);
    // This runs after setupUi, once the form's widgets exist.
    NameFieldsByLabels(content);
}
}  // namespace

TSaveExcelDlg::TSaveExcelDlg(TComponent* owner) : TWizardDlg(owner), FUi(std::make_unique<Ui::SaveExcelDlg>()) {
    setObjectName("SaveExcelDlg");
    PutIntoPanel(*this, *FUi);
}
// The destructor is defined here, where the Ui class is complete, because std::unique_ptr must be
// able to delete it.
TSaveExcelDlg::~TSaveExcelDlg() = default;

TSaveExcelSetEnhanceDlg::TSaveExcelSetEnhanceDlg(TComponent* owner)
    : TWizardDlg(owner), FUi(std::make_unique<Ui::SaveExcelSetEnhanceDlg>()) {
    setObjectName("SaveExcelSetEnhanceDlg");
    PutIntoPanel(*this, *FUi);
}
TSaveExcelSetEnhanceDlg::~TSaveExcelSetEnhanceDlg() = default;

TItemMapDlg::TItemMapDlg(TComponent* owner) : TWizardDlg(owner), FUi(std::make_unique<Ui::ItemMapDlg>()) {
    setObjectName("ItemMapDlg");
    PutIntoPanel(*this, *FUi);
}
TItemMapDlg::~TItemMapDlg() = default;
