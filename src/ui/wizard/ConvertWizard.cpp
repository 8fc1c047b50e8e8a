/*
 * Builds an export wizard from factory-made pages and wires their buttons to navigation handlers.
 * It then creates the UI package, the session and the view configuration in that order, because
 * each step uses the ones before it. Pages replace each other on screen through Move, and a page's
 * Next handler checks and saves its controllers before moving on. Start and Exec block in a local
 * event loop that CloseOthers quits, and opening a session file makes the process work in that
 * file's folder until the wizard leaves it. The one-to-one, many-to-one and many-to-many
 * subclasses supply the source pages, map page, steps and bindings.
 */
#include "ui/wizard/ConvertWizard.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <filesystem>

#include "app/Logger.h"
#include "session/ConvertSession.h"
#include "ui/UiUtil.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/UIPackage.h"
#include "ui/wizard/ViewConfiguration.h"

namespace {
// Moves ownership out of the page pointer for the checked cast and then back into it, so the
// caller keeps ownership and gets the page typed as W.
template <class W>
W* PageAs(std::unique_ptr<TWizardDlg>& page) {
    std::unique_ptr<TObject> o(page.release());
    page.reset(TRttiUtil::CheckedCast<W>(std::move(o), "TComponent").release());
    return static_cast<W*>(page.get());
}
}  // namespace

// The raw pointer is taken before the options move into FPendingOptions. This relies on
// FConvertTypeOptions being declared before FPendingOptions, and the object stays the same when
// Build later hands it to the session.
TConvertWizard::TConvertWizard(std::unique_ptr<TConvertTypeOptions> options, TSessionWindowFactory& factory)
    : FFactory(factory), FConvertTypeOptions(options.get()), FPendingOptions(std::move(options)) {}

TConvertWizard::~TConvertWizard() {
    // Controllers and packages go before the pages whose controls they point at.
    FUIPackage.reset();
    // The view configuration is built over the session and the UI package, so it goes before the
    // session.
    FViewConfiguration.reset();
    FSession.reset();
    FSteps.clear();
    FPages.clear();
    // Last, the process goes back to the folder it was in before a session file was opened.
    LeaveSessionFolder();
}

void TConvertWizard::LeaveSessionFolder() {
    // An empty folder means no session folder was entered, so the current folder is left alone.
    if (FSessionFolder.empty()) return;
    std::error_code ec;
    std::filesystem::current_path(FFolderBefore, ec);
    if (ec) GlobalLog().Error("Cannot go back to the folder " + FFolderBefore + ": " + ec.message());
    // Cleared even when going back failed, so the change is not tried again.
    FSessionFolder.clear();
}

void TConvertWizard::Build() {
    TConvertTypeOptions& t = *FConvertTypeOptions;
    // 1. Pages, in step order.
    CreateSourcePages();
    // Many-to-many sessions use the destination-set page; the others use the single destination
    // page.
    auto dest = FFactory.NewWizardDlg(t.DestType, t.IsNToN() ? "DestSet" : "Dest");
    FDestPage = AddPage(std::move(dest));
    CreateMapPage();
    auto summary = FFactory.NewWizardDlg(t.DestType, "Summary");
    // Typed before AddPage takes the page over; the raw pointer stays valid because moving the
    // unique_ptr keeps the same object.
    FSummaryPage = PageAs<TSummaryDlg>(summary);
    AddPage(std::move(summary));
    auto run = FFactory.NewWizardDlg(t.SourceType, "Convert");
    FRunPage = PageAs<TConvertDlg>(run);
    AddPage(std::move(run));

    // 2. Events.
    FDestPage->OnNext = [this](TWizardDlg* page) { DestNext(page); };
    FSummaryPage->OnNext = [this](TWizardDlg* page) { StartRun(page); };
    // Every page created so far, the map page included, gets the same Back and Close handlers.
    for (auto& page : FPages) {
        page->OnBack = [this](TWizardDlg* p) { GoBack(p); };
        page->OnClose = [this](TWizardDlg* p) { CloseOthers(p); };
    }
    FRunPage->OnStop = [this](TWizardDlg*) { FViewConfiguration->Stop(); };
    FRunPage->OnSaveSession = [this](TWizardDlg* page) {
        try {
            FViewConfiguration->Save();
        } catch (const std::exception& e) {
            ShowFailure(page, e);
        }
    };
    // The view configuration decides whether the run page may close.
    FRunPage->OnCloseQuery = [this](TWizardDlg*, bool& canClose) { canClose = FViewConfiguration->CloseQuery(); };
    FRunPage->OnView = [this](TWizardDlg* page) {
        try {
            FViewConfiguration->ViewOutput();
        } catch (const std::exception& e) {
            ShowFailure(page, e);
        }
    };

    // 3. UI package.
    FUIPackage = FFactory.NewUIPackage(t);
    // Subclasses adjust controls here, before the packages are bound to the pages.
    AfterCreateUIPackage();
    BindUIPackages();

    // 4. Session (it takes the convert type over).
    FSession = FFactory.Core().NewSession(std::move(FPendingOptions));
    AfterCreateSession();

    // 5. View configuration.
    FViewConfiguration = FFactory.NewViewConfiguration(*FSession, *FUIPackage);

    // 6. Steps.
    InitSteps();
    // Steps pair with pages by index, and the shorter list bounds the loop; the one-to-one wizard,
    // for example, has four pages and four steps.
    for (std::size_t i = 0; i < FPages.size() && i < FSteps.size(); ++i) {
        FPages[i]->SetSteps(FSteps, static_cast<int>(i));
        FPages[i]->setWindowTitle(Q(FSteps[i].Caption));
    }
}

TWizardDlg* TConvertWizard::AddPage(std::unique_ptr<TWizardDlg> page) {
    TWizardDlg* p = page.get();
    FPages.push_back(std::move(page));
    return p;
}

// Passing the flags again with Qt::Dialog keeps each page a separate dialog window instead of
// turning it into a child widget of the parent.
void TConvertWizard::SetParentWindow(QWidget* parent) {
    for (auto& page : FPages) {
        Qt::WindowFlags flags = page->windowFlags();
        page->setParent(parent, flags | Qt::Dialog);
    }
}

// Pages are searched in step order; the result is null when every page is hidden.
TWizardDlg* TConvertWizard::CurrentPage() const {
    for (const auto& page : FPages)
        if (page->isVisible()) return page.get();
    return nullptr;
}

void TConvertWizard::ShowPage(TWizardDlg* page) {
    page->show();
    page->raise();
    page->activateWindow();
}

void TConvertWizard::Move(TWizardDlg* from, TWizardDlg* to) {
    // The new page takes the old one's place on screen.
    if (from->isVisible()) to->setGeometry(from->geometry());
    // Showing the new page before hiding the old one keeps a wizard window on screen throughout.
    ShowPage(to);
    from->hide();
}

void TConvertWizard::ShowFailure(TWizardDlg* page, const std::exception& e) {
    GlobalLog().Error(e.what());
    ShowError(page, Q(e.what()));
}

// The field map is checked only when the destination set passes; a failing save is shown on the
// page.
bool TConvertWizard::LeaveDestPage(TWizardDlg* page) {
    TConvertSessionViewConfiguration& v = *FViewConfiguration;
    if (!v.DestSetController()->ValidateAll() || !v.FieldMapController()->ValidateAll()) return false;
    try {
        v.FieldMapController()->SaveAndNotify();
    } catch (const std::exception& e) {
        ShowFailure(page, e);
        return false;
    }
    return true;
}

void TConvertWizard::ShowFirstPage() { ShowPage(FPages.front().get()); }

void TConvertWizard::Start() {
    ShowFirstPage();
    Exec();
}

// Returns at once when the wizard is finished. Otherwise a local event loop runs until CloseOthers
// quits it through FLoop, which is null outside this call.
void TConvertWizard::Exec() {
    if (FFinished) return;
    QEventLoop loop;
    FLoop = &loop;
    loop.exec();
    FLoop = nullptr;
}

void TConvertWizard::OpenSession(const std::string& fileName) {
    GlobalLog().Debug("Load session file: " + fileName);
    std::error_code ec;
    // When the absolute path cannot be formed, the name is used as given. Normalising removes dot
    // segments, so data/./s.xml run from /work becomes /work/data/s.xml, with folder /work/data.
    std::filesystem::path file = std::filesystem::absolute(fileName, ec);
    if (ec) file = fileName;
    file = file.lexically_normal();
    // Going back first makes FFolderBefore record the program's own folder and not that of a
    // session opened earlier.
    LeaveSessionFolder();
    std::string folder = file.parent_path().string();
    std::string before = std::filesystem::current_path(ec).string();
    // With no folder, or when the current folder cannot be read, the process stays where it is; a
    // failed change is logged and the load still goes ahead.
    if (!ec && !folder.empty()) {
        std::filesystem::current_path(folder, ec);
        if (ec) {
            GlobalLog().Error("Cannot enter the folder " + folder + " of " + file.string() + ": " + ec.message());
        } else {
            FFolderBefore = before;
            FSessionFolder = folder;
        }
    }
    // Loaded after the change of folder, so relative names in the session resolve against the
    // session's folder.
    FViewConfiguration->LoadSessionFile(file.string());
    ShowSummary();
}

void TConvertWizard::ShowSummary() {
    FSummaryPage->LoadSession(FSession.get());
    ShowPage(FSummaryPage);
}

void TConvertWizard::GoBack(TWizardDlg* page) {
    // Starting at the second page leaves the first with no Back target; a page not in the list
    // does nothing.
    for (std::size_t i = 1; i < FPages.size(); ++i)
        if (FPages[i].get() == page) {
            Move(page, FPages[i - 1].get());
            return;
        }
}

void TConvertWizard::CloseOthers(TWizardDlg* page) {
    // Closing the other pages fires their OnClose, which comes back here; the flag turns those
    // nested calls away.
    if (FClosing) return;
    FClosing = true;
    for (auto& p : FPages)
        if (p.get() != page) p->close();
    FClosing = false;
    // Finished also makes a later Exec return at once when no loop was running.
    FFinished = true;
    if (FLoop) FLoop->quit();
}

void TConvertWizard::StartRun(TWizardDlg* page) {
    // The run page is shown before the run starts, and the run completes within this call.
    Move(page, FRunPage);
    ExecuteRun();
}

void TConvertWizard::ExecuteRun() {
    try {
        // A failure moving the form values into the session is shown, and the run never begins.
        FViewConfiguration->FormToSession();
    } catch (const std::exception& e) {
        ShowFailure(FRunPage, e);
        return;
    }
    FRunPage->BeginRun();
    std::string failure;
    try {
        FViewConfiguration->Run();
    } catch (const std::exception& e) {
        // The message is kept so that EndRun and the per-item results follow the run after any
        // std::exception too; it is shown afterwards.
        failure = e.what();
    }
    FRunPage->EndRun();
    FViewConfiguration->ItemMapController()->RefreshResults();
    if (!failure.empty()) ShowFailure(FRunPage, Exception(failure));
}

// ---- One to one ---------------------------------------------------------------------

void T1To1Wizard::CreateSourcePages() {
    FSourcePage = AddPage(FFactory.NewWizardDlg(FConvertTypeOptions->SourceType, "Source"));
    FSourcePage->OnNext = [this](TWizardDlg* page) { SourceNext(page); };
    // The first page has no page before it, so its Back button is hidden.
    FSourcePage->BackButton()->hide();
}

void T1To1Wizard::InitSteps() {
    // Four steps, one for each of the four pages, since no map page is created.
    FSteps = {{"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

void T1To1Wizard::BindUIPackages() {
    FUIPackage->SourceArea()->Bind(FSourcePage);
    FUIPackage->DestArea()->Bind(FDestPage);
    // The destination page also carries the field map, which LeaveDestPage checks and saves.
    FUIPackage->FieldMap()->Bind(FDestPage);
    FUIPackage->RowsSelect()->Bind(FSummaryPage);
    FUIPackage->Misc()->Bind(FSummaryPage);
    FUIPackage->Preview()->Bind(FSummaryPage);
    FUIPackage->Execute()->Bind(FRunPage);
}

void T1To1Wizard::SourceNext(TWizardDlg* page) {
    TSourceSetController* source = FViewConfiguration->SourceSetController();
    if (!source->ValidateAll()) return;
    try {
        // Only a single-item source set has a pending change to pass on; other source sets move on
        // directly.
        if (auto* one = dynamic_cast<T1ItemSourceSetController*>(source)) one->NotifyPendingChange();
    } catch (const std::exception& e) {
        ShowFailure(page, e);
        return;
    }
    Move(page, FDestPage);
}

void T1To1Wizard::DestNext(TWizardDlg* page) {
    if (!LeaveDestPage(page)) return;
    // The summary is filled from the session before it is shown, so it shows what the earlier
    // pages saved.
    FSummaryPage->LoadSession(FSession.get());
    Move(page, FSummaryPage);
}

// ---- Many to one --------------------------------------------------------------------

void TNTo1Wizard::CreateSourcePages() {
    FSourceSetPage = AddPage(FFactory.NewWizardDlg(FConvertTypeOptions->SourceType, "SourceSet"));
    FSourceSetPage->OnNext = [this](TWizardDlg* page) { SourceSetNext(page); };
    // Nothing comes before the first page.
    FSourceSetPage->BackButton()->setEnabled(false);
}

void TNTo1Wizard::InitSteps() {
    FSteps = {{"Open Source", "Open Source Set"}, {"Target", "Set Target"}, {"Summary", "Summary"},
              {"Convert", "Convert Data"}};
}

void TNTo1Wizard::BindUIPackages() {
    FUIPackage->SourceArea()->Bind(FSourceSetPage);
    FUIPackage->DestArea()->Bind(FDestPage);
    FUIPackage->FieldMap()->Bind(FDestPage);
    FUIPackage->Misc()->Bind(FSummaryPage);
    FUIPackage->RowsSelect()->Bind(FSummaryPage);
    FUIPackage->Preview()->Bind(FSummaryPage);
    FUIPackage->Execute()->Bind(FRunPage);
}

// Runs after the session exists and before the view configuration is built over it.
void TNTo1Wizard::AfterCreateSession() { FSession->DestSetOptions()->DestOptions()->IsNTo1Target = true; }

void TNTo1Wizard::SourceSetNext(TWizardDlg* page) {
    TSourceSetController* sourceSet = FViewConfiguration->SourceSetController();
    try {
        // The choice is saved before validation so the check sees the current choice; a failed
        // check stays on the page without a message here.
        if (TDataConvertController* choice = sourceSet->ChoiceController()) choice->SaveAndNotify();
        if (!sourceSet->ValidateAll()) return;
        // The first item stands for the set on the next pages: its columns fill the
        // column map (selecting alone leaves the item's source empty).
        FSession->SourceSetOptions()->SelectItem(0);
        FSession->SourceSetOptions()->ConfigItem(0);
        // Saved and told to the others after item 0 is configured, so listeners see the first
        // item's source.
        sourceSet->SaveAndNotify();
    } catch (const std::exception& e) {
        ShowFailure(page, e);
        return;
    }
    Move(page, FDestPage);
}

void TNTo1Wizard::DestNext(TWizardDlg* page) {
    if (!LeaveDestPage(page)) return;
    FSummaryPage->LoadSession(FSession.get());
    Move(page, FSummaryPage);
}

// ---- Many to many -------------------------------------------------------------------

void TNToNWizard::CreateMapPage() {
    // Created from the registered class name rather than by the factory, with no parent.
    FMapPage = AddPage(TRttiUtil::CreateComponentAs<TWizardDlg>(TRttiUtil::QualifiedName("TItemMapDlg"), nullptr));
    FMapPage->setWindowTitle("Wizard Dlg");
    FMapPage->OnNext = [this](TWizardDlg* page) { MapNext(page); };
}

void TNToNWizard::InitSteps() {
    // Five steps for the five pages, with the map page third.
    FSteps = {{"Open Source", "Open Source Set"}, {"Target", "Set Target Set"}, {"Map", "Map Items"},
              {"Summary", "Summary"}, {"Convert", "Convert Data"}};
}

void TNToNWizard::BindUIPackages() {
    FUIPackage->SourceArea()->Bind(FSourceSetPage);
    FUIPackage->DestArea()->Bind(FDestPage);
    FUIPackage->FieldMap()->Bind(FDestPage);
    // Unlike the other wizards, no preview is bound to the summary page.
    FUIPackage->ItemMap()->Bind(FMapPage);
    FUIPackage->Misc()->Bind(FSummaryPage);
    FUIPackage->RowsSelect()->Bind(FSummaryPage);
    FUIPackage->Execute()->Bind(FRunPage);
}

// Runs once the UI package exists, before the packages are bound.
void TNToNWizard::AfterCreateUIPackage() { FindControl<QPushButton>(FRunPage, "btnView")->setText("View Last"); }

void TNToNWizard::DestNext(TWizardDlg* page) {
    if (!LeaveDestPage(page)) return;
    // Many-to-many goes on to the item map, and MapNext loads the summary.
    Move(page, FMapPage);
}

void TNToNWizard::MapNext(TWizardDlg* page) {
    // The summary is loaded only after the item map passes its checks.
    if (!FViewConfiguration->ItemMapController()->ValidateAll()) return;
    FSummaryPage->LoadSession(FSession.get());
    Move(page, FSummaryPage);
}
