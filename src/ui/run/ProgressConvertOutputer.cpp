/*
 * Moves one item's progress from the run status to a monitor and writes report lines to the memo
 * and to the base outputer. ShowStart sets the total and the redraw step, ShowProgress moves the
 * bar to Status->Processed, and ShowEnd draws the final position and writes the summary line and
 * the notice.
 */
#include "ui/run/ProgressConvertOutputer.h"

#include <QPlainTextEdit>

#include "app/App.h"
#include "ui/UiUtil.h"

// The application's ProgressStepLimit is used only when a TDataApp instance exists and the limit
// is positive; zero, a negative limit or no app give 1000.
int AppProgressStepLimit() {
    auto* app = TApp::HasInstance() ? dynamic_cast<TDataApp*>(&TApp::Instance()) : nullptr;
    return app && app->ProgressStepLimit > 0 ? app->ProgressStepLimit : 1000;
}

TProgressConvertOutputer::TProgressConvertOutputer() : FMonitor(std::make_unique<TGUIProgressMonitor>()) {}

TProgressConvertOutputer::~TProgressConvertOutputer() = default;

void TProgressConvertOutputer::Reset() {
    if (FMemo) FMemo->clear();
    FMonitor->Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
    // The line goes to the memo first, then the base class handles the same line.
    if (FMemo) FMemo->appendPlainText(Q(text));
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::ShowError() { Output(Status->LastError); }

// Left empty: the notice is drawn once by ShowEnd, from Status->Message.
void TProgressConvertOutputer::ShowNotice() {}

void TProgressConvertOutputer::ShowStart() {
    FMonitor->StartTime = TConvertStatus::Now();
    FMonitor->SetTotal(Status->Total);
    FMonitor->Step = ProgressStep(Status->Total, AppProgressStepLimit());
    // Progress(0) shows the empty bar and the starting percent as soon as the total is known.
    FMonitor->Progress(0);
}

void TProgressConvertOutputer::ShowProgress() { FMonitor->Progress(Status->Processed); }

void TProgressConvertOutputer::ShowEnd() {
    // The total is set again before the position, so the final bar uses the status's last total.
    FMonitor->SetTotal(Status->Total);
    FMonitor->SetPosition(Status->Processed);
    std::string line = std::to_string(Status->Processed) + " " + FMonitor->UnitWord +
                       ",    Elapsed: " + FormatDurationMs(Status->Duration());
    if (!Status->SourceDescription.empty() && !Status->TargetDescription.empty())
        line += ".    " + Status->SourceDescription + ",    " + Status->TargetDescription;
    line += ".    ";
    if (Status->Errors > 0) line += std::to_string(Status->Errors) + " rows can not convert.";
    FMonitor->SetMessage(line);
    Output(line);
    std::string notice;
    // Worked: with a last error and the message "Done", the notice reads "Error, please see log.
    // Done"; with neither, the notice label keeps what it had.
    if (!Status->LastError.empty()) notice = "Error, please see log.    ";
    notice += Status->Message;
    if (!notice.empty()) FMonitor->SetNotice(notice);
}
