/*
 * Draws the core progress monitor's state on a Qt bar and three labels. Each override first lets
 * the base class update its counters, then redraws only the controls that exist: Setup accepts
 * null controls, and the QPointers turn null when a page frees its widgets.
 */
#include "ui/run/GUIProgressMonitor.h"

#include <QLabel>
#include <QProgressBar>

#include "ui/UiUtil.h"

// UnitWord is reset to "records" here, so a caller that counts other units must set UnitWord after
// Setup, as the batch controller does.
void TGUIProgressMonitor::Setup(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notice) {
    FBar = bar;
    FMessage = message;
    FPercent = percent;
    FNotice = notice;
    // The notice stands out in the palette's link colour (blue, readable in dark themes too).
    if (FNotice) FNotice->setForegroundRole(QPalette::Link);
    UnitWord = "records";
    Reset();
}

// The maximum is set before the value; a position above the old maximum would otherwise fall
// outside the bar's range and be ignored by Qt.
void TGUIProgressMonitor::DrawBar() {
    if (!FBar) return;
    FBar->setMaximum(BarMax);
    FBar->setValue(BarPosition);
}

void TGUIProgressMonitor::DrawPercent() {
    if (FPercent) FPercent->setText(Q(Percent));
}

void TGUIProgressMonitor::SetTotal(int n) {
    TProgressMonitor::SetTotal(n);
    DrawBar();
}

void TGUIProgressMonitor::Progress(int n) {
    // The base class counts redraws. An unchanged count means the position has not reached the
    // next step, so rows between steps cost no painting.
    int before = Redraws;
    TProgressMonitor::Progress(n);
    if (Redraws == before) return;  // not at a step: nothing changed
    DrawBar();
    DrawPercent();
}

void TGUIProgressMonitor::SetPosition(int n) {
    TProgressMonitor::SetPosition(n);
    DrawBar();
    DrawPercent();
}

void TGUIProgressMonitor::Reset() {
    TProgressMonitor::Reset();
    // Only the value goes back to 0; the maximum stays until the next SetTotal.
    if (FBar) FBar->setValue(0);
    DrawPercent();
    if (FMessage) {
        FMessage->clear();
        FMessage->setToolTip({});
    }
    if (FNotice) {
        FNotice->clear();
        FNotice->setToolTip({});
    }
}

void TGUIProgressMonitor::SetNotice(const std::string& text) {
    TProgressMonitor::SetNotice(text);
    if (!FNotice) return;
    // The tooltip repeats the text, so a line cut off by the label's width can still be read in
    // full.
    FNotice->setText(Q(text));
    FNotice->setToolTip(Q(text));
}

void TGUIProgressMonitor::SetMessage(const std::string& text) {
    TProgressMonitor::SetMessage(text);
    if (!FMessage) return;
    FMessage->setText(Q(text));
    FMessage->setToolTip(Q(text));
}
