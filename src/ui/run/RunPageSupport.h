#pragma once
// What the summary and run pages share: their Designer form inside the frame's work
// panel, the summary text, and the run page's buttons with their run states.
#include <QPointer>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QWidget;
class TConvertDlg;
class TConvertSession;
class TWizardDlg;

// A widget filling the page's work panel, for the page's own form.
QWidget* PlaceInWorkPanel(TWizardDlg* page);
// "From : <source>" and "To : <target>" on two lines.
std::string SummaryText(TConvertSession& session);

// What Stop leaves on disk, said on Stop's tooltip and in the memo after a stopped run.
extern const char* const kStopRule;

// The run page's buttons after the frame's Back: Stop, Close, Save Session, View. The
// frame's Next and Cancel are not used on the run page.
class TRunButtons {
public:
    void Create(TConvertDlg* page, QPlainTextEdit* memo);
    // Only Stop enabled while the run lasts.
    void BeginRun();
    void EndRun();
    // The window's own close (title bar, Escape) waits for the run to end or be stopped.
    bool MayClose() const { return !FRunning || FStopped; }
    bool Running() const { return FRunning; }

    QPointer<QPushButton> Back, Stop, Close, SaveSession, View;

private:
    void Stopped();
    TConvertDlg* FPage = nullptr;
    QPointer<QPlainTextEdit> FMemo;
    bool FRunning = false;
    bool FStopped = false;
};
