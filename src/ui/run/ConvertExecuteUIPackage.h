#pragma once
// The run page's controls as the run machinery finds them by name: the item's progress
// display, the output memo and View; for sessions of several items also the progress over
// the items.
#include "ui/wizard/UIPackage.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TConvertExecuteUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;

    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
    QPushButton* btnView = nullptr;
};

class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
public:
    void Bind(QWidget* form) override;

    QProgressBar* pbBatch = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QLabel* lblBatchPercent = nullptr;
};
