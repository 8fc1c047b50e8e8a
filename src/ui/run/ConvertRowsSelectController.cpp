/*
 * Controls how many rows a run converts. A list chooses the kind, and the boxes for the count and
 * the skipped rows show only for entries after the first. Save stores the list's text; Load finds
 * that text again and fills the boxes.
 */
#include "ui/run/ConvertRowsSelectController.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>

#include "session/ConvertRowsSelectOptions.h"

void TConvertRowsSelectUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    cbbConvertRows = FindControl<QComboBox>(form, "cbbConvertRows");
    edtConvertRows = FindControl<QSpinBox>(form, "edtConvertRows");
    edtSkipRows = FindControl<QSpinBox>(form, "edtSkipRows");
    lblSkipRows = FindControl<QLabel>(form, "lblSkipRows");
}

// The page may outlive its controller: the list must not call it then.
TConvertRowsSelectController::~TConvertRowsSelectController() { QObject::disconnect(FShowBoxes); }

TConvertRowsSelectOptions* TConvertRowsSelectController::Options() const {
    // Returns null when the model is of another type; Save and Load then do nothing.
    return dynamic_cast<TConvertRowsSelectOptions*>(FModel);
}

TConvertRowsSelectUIPackage* TConvertRowsSelectController::Package() const {
    return dynamic_cast<TConvertRowsSelectUIPackage*>(FUIPackage);
}

void TConvertRowsSelectController::ShowRangeBoxes(bool show) {
    auto* p = Package();
    p->edtConvertRows->setVisible(show);
    p->edtSkipRows->setVisible(show);
    p->lblSkipRows->setVisible(show);
}

void TConvertRowsSelectController::InitUI() {
    auto* p = Package();
    if (!p) return;
    // A fresh page starts at the first entry with the range boxes hidden.
    p->cbbConvertRows->setCurrentIndex(0);
    ShowRangeBoxes(false);
    // Showing the boxes follows the list also while values are loaded.
    FShowBoxes = QObject::connect(p->cbbConvertRows, &QComboBox::currentIndexChanged, p->cbbConvertRows,
                     [this](int index) { ShowRangeBoxes(index > 0); });
    TDataConvertView* view = EnsureView();
    view->RegisterEvent(p->cbbConvertRows, &QComboBox::currentIndexChanged);
    view->RegisterEvent(p->edtConvertRows, &QSpinBox::valueChanged);
    view->RegisterEvent(p->edtSkipRows, &QSpinBox::valueChanged);
}

void TConvertRowsSelectController::SaveSessionOptions() {
    auto* o = Options();
    auto* p = Package();
    if (!o || !p) return;
    o->LoadRowsType = p->cbbConvertRows->currentText().toStdString();
    // "All" stores LoadRows 0 whatever the box shows; the skip count is always stored.
    o->LoadRows = o->LoadRowsType != "All" ? p->edtConvertRows->value() : 0;
    o->SkipRows = p->edtSkipRows->value();
}

void TConvertRowsSelectController::LoadSessionOptions() {
    auto* o = Options();
    auto* p = Package();
    if (!o || !p) return;
    TDetachedEvents detached(View());
    // MatchFixedString compares without regard to case; an unknown type leaves the list where it
    // was.
    int index = p->cbbConvertRows->findText(QString::fromStdString(o->LoadRowsType), Qt::MatchFixedString);
    if (index >= 0) p->cbbConvertRows->setCurrentIndex(index);
    // The list's own connection already toggles the boxes; this line shows them for a partial load
    // even when the index did not change.
    if (o->IsPart()) ShowRangeBoxes(true);
    p->edtConvertRows->setValue(o->LoadRows);
    p->edtSkipRows->setValue(o->SkipRows);
}

REGISTER_CLASS(TConvertRowsSelectUIPackage);
REGISTER_CLASS(TConvertRowsSelectController);
