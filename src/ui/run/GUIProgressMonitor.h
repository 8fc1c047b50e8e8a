#pragma once
// The progress display of the run page: the core's progress rules drawn on a bar and three
// labels (message, percent, notice).
#include <QPointer>

#include "engine/ProgressMonitor.h"

class QLabel;
class QProgressBar;

class TGUIProgressMonitor : public TProgressMonitor {
public:
    void SetTotal(int n) override;
    void Progress(int n) override;
    void SetPosition(int n) override;
    void Reset() override;
    void SetNotice(const std::string& text) override;
    void SetMessage(const std::string& text) override;

    // Takes the controls (any may be none), colours the notice, shows hints, "records", Reset.
    void Setup(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notice);

private:
    void DrawBar();
    void DrawPercent();
    // Guarded: a page may be freed before the outputer that draws on it.
    QPointer<QProgressBar> FBar;
    QPointer<QLabel> FMessage, FPercent, FNotice;
};
