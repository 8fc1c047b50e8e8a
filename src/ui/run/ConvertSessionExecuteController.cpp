/*
 * Runs a conversion session on the window's thread and lets Stop interrupt it. The constructor
 * gives the executor the window outputer and makes the converter pump Qt events between rows, so a
 * Stop click is handled inside Execute. Run first restores any title left by an earlier Stop. It
 * then checks the source connection, resets the display and executes, and a scope guard restores
 * the title again when Run returns. Stop asks the executor to stop and sets the application
 * display name to kStoppedTitle until that run ends. The several-item subclass adds a second
 * progress display fed by a batch outputer.
 */
#include "ui/run/ConvertSessionExecuteController.h"

#include <QApplication>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/GridDataConverter.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "ui/run/ConvertExecuteUIPackage.h"
#include "ui/run/ProgressBatchOutputer.h"
#include "ui/run/ProgressConvertOutputer.h"

const char* const kStoppedTitle = "SheetmereConvert Stop";

namespace {
// Maps a source type to the word shown after the item count; any type not listed here counts as
// "files".
std::string UnitWord(const std::string& sourceType) {
    if (sourceType == "TableSet") return "tables";
    if (sourceType == "MongoCollectionSet") return "collections";
    return "files";
}

// Holds the display name from before the first Stop of a run; gTitleChanged keeps a later Stop
// from overwriting it with kStoppedTitle.
QString gTitleBeforeStop;
bool gTitleChanged = false;

// The title a Stop set lasts until its run has ended. A display name never set before reads
// as the application's name; setting that back would append it to every window's title, so
// it goes back to empty, which appends nothing.
void RestoreTitle() {
    if (!gTitleChanged) return;
    bool wasUnset = gTitleBeforeStop.isEmpty() || gTitleBeforeStop == QCoreApplication::applicationName();
    QGuiApplication::setApplicationDisplayName(wasUnset ? QString() : gTitleBeforeStop);
    gTitleChanged = false;
}

// Restores the title on every way out of Run, including the early returns and an exception leaving
// Execute.
struct TTitleRestorer {
    ~TTitleRestorer() { RestoreTitle(); }
};
}  // namespace

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : FOutputer(std::make_unique<TProgressConvertOutputer>()), FExecutor(std::make_unique<TConvertSessionExecutor>()) {
    // The executor gets a raw pointer to the outputer; both are members of this controller, so
    // they live exactly as long as it does.
    FExecutor->SetOutputer(FOutputer.get());
    // Between rows the window handles its events: it repaints and takes Stop.
    FExecutor->Converter().ProcessMessages = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::InitUI() {
    // On a page without the run controls, Setup is never called and every control pointer of the
    // monitor stays null, so nothing is drawn.
    auto* package = dynamic_cast<TConvertExecuteUIPackage*>(FUIPackage);
    if (!package) return;
    FOutputer->Monitor().Setup(package->pbConvert, package->lblMessage, package->lblPercent, package->lblNotify);
    FOutputer->SetMemo(package->memOutput);
}

bool TConvertSessionExecuteController::CheckConnections() {
    // The targets of this program are files: only the source has a connection.
    return SourceDBObjectFactory && SourceDBObjectFactory->GetLogon()->EnsureConnected();
}

void TConvertSessionExecuteController::Run() {
    // A title still set by an earlier Stop is cleared before the new run starts.
    RestoreTitle();
    TTitleRestorer restoreAtEnd;
    // With no session or no connection nothing is reset or written, and the guard still restores
    // the title.
    if (!FSession || !CheckConnections()) return;
    // The log file is taken from the session's options before the first line is output.
    FOutputer->LogFile = FSession->MiscOptions()->LogFile;
    FOutputer->Reset();
    FOutputer->Output("Converting...");
    FExecutor->SetSession(FSession);
    FExecutor->Execute();
}

void TConvertSessionExecuteController::Stop() {
    FExecutor->Stop();
    // Only the first Stop saves the title; a second Stop in the same run would otherwise save
    // kStoppedTitle as the original.
    if (!gTitleChanged) gTitleBeforeStop = QGuiApplication::applicationDisplayName();
    gTitleChanged = true;
    QGuiApplication::setApplicationDisplayName(kStoppedTitle);
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController()
    : FBatchOutputer(std::make_unique<TProgressBatchOutputer>()) {
    FExecutor->SetBatchOutputer(FBatchOutputer.get());
}

TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

void TNItemConvertSessionExecuteController::InitUI() {
    TConvertSessionExecuteController::InitUI();
    auto* package = dynamic_cast<TNItemConvertExecuteUIPackage*>(FUIPackage);
    if (!package) return;
    TGUIProgressMonitor& items = FBatchOutputer->Monitor();
    items.Setup(package->pbBatch, package->lblBatchMessage, package->lblBatchPercent, package->lblBatchNotify);
    // Without a convert type the items are counted as tables. A step of 1 redraws after every
    // item, and SetItemCount may raise it later.
    items.UnitWord = UnitWord(ConvertType() ? ConvertType()->SourceType : "TableSet");
    items.Step = 1;
}

REGISTER_CLASS(TConvertSessionExecuteController);
REGISTER_CLASS(TNItemConvertSessionExecuteController);
