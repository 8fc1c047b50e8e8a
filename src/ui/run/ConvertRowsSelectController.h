#pragma once
// Row selection on the summary page: "All" rows, or "Part" with rows to load and rows to
// skip (the boxes show only for "Part").
#include "ui/wizard/DataConvertController.h"
#include "ui/wizard/UIPackage.h"

class QComboBox;
class QLabel;
class QSpinBox;
class TConvertRowsSelectOptions;

class TConvertRowsSelectUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;

    QComboBox* cbbConvertRows = nullptr;
    QSpinBox* edtConvertRows = nullptr;
    QSpinBox* edtSkipRows = nullptr;
    QLabel* lblSkipRows = nullptr;
};

class TConvertRowsSelectController : public TDataConvertController {
public:
    ~TConvertRowsSelectController() override;
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void InitUI() override;

private:
    TConvertRowsSelectOptions* Options() const;
    TConvertRowsSelectUIPackage* Package() const;
    void ShowRangeBoxes(bool show);
    QMetaObject::Connection FShowBoxes;
};
