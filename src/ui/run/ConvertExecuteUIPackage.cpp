/*
 * Binds the run page's controls by object name: the single-item package finds the progress bar,
 * labels, output memo and View button, and the several-item package adds the batch progress
 * controls.
 */
#include "ui/run/ConvertExecuteUIPackage.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

void TConvertExecuteUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    pbConvert = FindControl<QProgressBar>(form, "pbConvert");
    lblMessage = FindControl<QLabel>(form, "lblMessage");
    lblNotify = FindControl<QLabel>(form, "lblNotify");
    lblPercent = FindControl<QLabel>(form, "lblPercent");
    memOutput = FindControl<QPlainTextEdit>(form, "memOutput");
    btnView = FindControl<QPushButton>(form, "btnView");
}

void TNItemConvertExecuteUIPackage::Bind(QWidget* form) {
    // The base binding runs first, so the item controls are found as well.
    TConvertExecuteUIPackage::Bind(form);
    pbBatch = FindControl<QProgressBar>(form, "pbBatch");
    lblBatchMessage = FindControl<QLabel>(form, "lblBatchMessage");
    lblBatchNotify = FindControl<QLabel>(form, "lblBatchNotify");
    lblBatchPercent = FindControl<QLabel>(form, "lblBatchPercent");
}

REGISTER_CLASS(TConvertExecuteUIPackage);
REGISTER_CLASS(TNItemConvertExecuteUIPackage);
