/*
 * Holds what the summary and run pages share. PlaceInWorkPanel gives each page a child widget in
 * the work panel for its Designer form. TRunButtons hides the frame's Next and Cancel and adds
 * Stop, Close, Save Session and View, enabling them by run state: BeginRun leaves only Stop
 * enabled, a Stop click enables Close at once, and EndRun enables everything but Stop.
 */
#include "ui/run/RunPageSupport.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "session/MyIniFile.h"
#include "session/ConvertSession.h"
#include "ui/UiUtil.h"
#include "ui/wizard/WizardDlg.h"

QWidget* PlaceInWorkPanel(TWizardDlg* page) {
    QWidget* panel = page->WorkPanel();
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    // The first form creates the layout; later calls add their body below the earlier ones.
    if (!layout) {
        layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    auto* body = new QWidget(panel);
    layout->addWidget(body);
    return body;
}

// The description's "\r\n" line ends become "\n", so the plain-text memo gets no stray carriage
// returns.
std::string SummaryText(TConvertSession& session) { return sm::StringReplaceAll(session.Describe(), "\r\n", "\n"); }

const char* const kStopRule =
    "On Stop, a target holds the rows written before it (a whole workbook); a target not yet written stays as it was.";

void TRunButtons::Create(TConvertDlg* page, QPlainTextEdit* memo) {
    FPage = page;
    FMemo = memo;
    Back = page->BackButton();
    page->NextButton()->hide();
    page->CancelButton()->hide();
    // Each button is parented to the page and added to its button row after Back, in the order of
    // the calls. autoDefault is off, so Enter does not press them.
    auto add = [page](const char* name, const char* text) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(name);
        b->setAutoDefault(false);
        page->ButtonRow()->addWidget(b);
        return b;
    };
    Stop = add("btnStop", "Stop");
    Stop->setToolTip(kStopRule);
    Close = add("btnClose", "Close");
    Close->setToolTip("Close wizard and see import results");
    SaveSession = add("btnSaveSession", "Save Session");
    View = add("btnView", "View");
    Stop->setIcon(ThemeIcon("media-playback-stop", QStyle::SP_MediaStop));
    SaveSession->setIcon(ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
    // Stop waits for BeginRun, and View waits for the first EndRun.
    Stop->setEnabled(false);
    View->setEnabled(false);
    // The page is the context of each connection, so the handlers are dropped when the page is
    // destroyed.
    QObject::connect(Stop, &QPushButton::clicked, page, [this] { Stopped(); });
    QObject::connect(Close, &QPushButton::clicked, page, [page] { page->close(); });
    QObject::connect(SaveSession, &QPushButton::clicked, page, [page] {
        if (page->OnSaveSession) page->OnSaveSession(page);
    });
    QObject::connect(View, &QPushButton::clicked, page, [page] {
        if (page->OnView) page->OnView(page);
    });
}

void TRunButtons::Stopped() {
    // The page's OnStop runs first. FStopped then makes MayClose true, so the window can close
    // before EndRun.
    if (FPage->OnStop) FPage->OnStop(FPage);
    // Said and closable at once, before the run has wound down.
    FStopped = true;
    if (FMemo) FMemo->appendPlainText("Stopped");
    Stop->setEnabled(false);
    Close->setEnabled(true);
}

void TRunButtons::BeginRun() {
    FRunning = true;
    FStopped = false;
    // A button that was freed is null through its QPointer and is skipped.
    for (QPushButton* b : {Back.data(), Close.data(), SaveSession.data(), View.data()})
        if (b) b->setEnabled(false);
    Stop->setEnabled(true);
    Stop->setFocus();
}

void TRunButtons::EndRun() {
    FRunning = false;
    // Only a stopped run appends the rule of what Stop leaves on disk, after the run's last lines.
    if (FStopped && FMemo) FMemo->appendPlainText(kStopRule);
    for (QPushButton* b : {Back.data(), Close.data(), SaveSession.data(), View.data()})
        if (b) b->setEnabled(true);
    Stop->setEnabled(false);
}
