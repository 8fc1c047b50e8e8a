#pragma once
// The export wizards: a chain of pages (source or source set, destination, item map for
// many-to-many sessions, summary, run) that edit one session. The wizard owns its pages,
// session, UI package and view configuration, wires the pages' buttons and decides what
// Back and Next do. The three shapes of convert type have one wizard class each.
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "app/RttiUtil.h"
#include "ui/wizard/WizardDlg.h"

class QEventLoop;
class QWidget;
class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TSessionWindowFactory;

class TConvertWizard : public TObject {
public:
    TConvertWizard(std::unique_ptr<TConvertTypeOptions> options, TSessionWindowFactory& factory);
    ~TConvertWizard() override;
    // Creates the pages, UI package, session and view configuration (the factory calls it
    // right after construction: the steps call the subclass's operations).
    void Build();

    virtual void CreateSourcePages() = 0;
    virtual void CreateMapPage() = 0;
    virtual void InitSteps() = 0;
    virtual void BindUIPackages() = 0;
    virtual void AfterCreateSession() {}
    virtual void AfterCreateUIPackage() {}
    virtual void DestNext(TWizardDlg* page) = 0;
    virtual void ShowSummary();

    // Shows the first page and returns when the wizard has been closed.
    void Start();
    // Loads a session file into the session and the pages and shows the summary page
    // (Exec waits for the wizard to close). Relative names in the session (target file or
    // folder, log file) mean the session's own folder, as on the command line: the wizard
    // works in that folder until it is gone, and the names stay relative when saved.
    void OpenSession(const std::string& fileName);
    // The session's folder the wizard works in ("" when none).
    const std::string& SessionFolder() const { return FSessionFolder; }
    // Returns when the wizard has been closed (at once when it is closed already).
    void Exec();
    // The first page on screen (Start without waiting).
    void ShowFirstPage();
    bool Finished() const { return FFinished; }
    // Pages become dialogs of this window (centred over it).
    void SetParentWindow(QWidget* parent);

    TConvertSession* Session() const { return FSession.get(); }
    TConvertTypeOptions* ConvertTypeOptions() const { return FConvertTypeOptions; }
    TConvertUIPackage* UIPackage() const { return FUIPackage.get(); }
    TConvertSessionViewConfiguration* ViewConfiguration() const { return FViewConfiguration.get(); }
    const std::vector<TWizardStep>& Steps() const { return FSteps; }
    const std::vector<std::unique_ptr<TWizardDlg>>& Pages() const { return FPages; }
    TWizardDlg* DestPage() const { return FDestPage; }
    TSummaryDlg* SummaryPage() const { return FSummaryPage; }
    TConvertDlg* RunPage() const { return FRunPage; }
    // The page on screen (none once closed).
    TWizardDlg* CurrentPage() const;

    // Navigation (public so that tests reach every handler as the buttons do).
    void GoBack(TWizardDlg* page);
    void CloseOthers(TWizardDlg* page);
    void StartRun(TWizardDlg* page);
    void ExecuteRun();

protected:
    TWizardDlg* AddPage(std::unique_ptr<TWizardDlg> page);
    // Shows `to` in front, then hides `from`.
    void Move(TWizardDlg* from, TWizardDlg* to);
    void ShowPage(TWizardDlg* page);
    // Shows the message of a failure on the page (loading, saving, running).
    void ShowFailure(TWizardDlg* page, const std::exception& e);
    // Leaving the target page: its checks and the column map's, then the column map saved and
    // told to the others. False keeps the wizard on the page.
    bool LeaveDestPage(TWizardDlg* page);

    TSessionWindowFactory& FFactory;
    bool FClosing = false;
    TConvertTypeOptions* FConvertTypeOptions;  // borrowed from the session
    std::unique_ptr<TConvertTypeOptions> FPendingOptions;  // until the session takes them over
    std::unique_ptr<TConvertSession> FSession;
    std::unique_ptr<TConvertUIPackage> FUIPackage;
    std::unique_ptr<TConvertSessionViewConfiguration> FViewConfiguration;
    std::vector<TWizardStep> FSteps;
    TWizardDlg* FDestPage = nullptr;
    TSummaryDlg* FSummaryPage = nullptr;
    TConvertDlg* FRunPage = nullptr;
    std::vector<std::unique_ptr<TWizardDlg>> FPages;

private:
    void LeaveSessionFolder();
    QEventLoop* FLoop = nullptr;
    bool FFinished = false;
    std::string FSessionFolder;
    std::string FFolderBefore;  // the program's folder before the session's
};

class T1To1Wizard : public TConvertWizard {
public:
    using TConvertWizard::TConvertWizard;
    void CreateSourcePages() override;
    void CreateMapPage() override {}
    void InitSteps() override;
    void BindUIPackages() override;
    void DestNext(TWizardDlg* page) override;
    TWizardDlg* SourcePage() const { return FSourcePage; }
    void SourceNext(TWizardDlg* page);

protected:
    TWizardDlg* FSourcePage = nullptr;
};

class TNTo1Wizard : public TConvertWizard {
public:
    using TConvertWizard::TConvertWizard;
    void CreateSourcePages() override;
    void CreateMapPage() override {}
    void InitSteps() override;
    void BindUIPackages() override;
    void AfterCreateSession() override;
    void DestNext(TWizardDlg* page) override;
    TWizardDlg* SourceSetPage() const { return FSourceSetPage; }
    void SourceSetNext(TWizardDlg* page);

protected:
    TWizardDlg* FSourceSetPage = nullptr;
};

class TNToNWizard : public TNTo1Wizard {
public:
    using TNTo1Wizard::TNTo1Wizard;
    void CreateMapPage() override;
    void InitSteps() override;
    void BindUIPackages() override;
    void AfterCreateSession() override {}
    void AfterCreateUIPackage() override;
    void DestNext(TWizardDlg* page) override;
    TWizardDlg* MapPage() const { return FMapPage; }
    void MapNext(TWizardDlg* page);

protected:
    TWizardDlg* FMapPage = nullptr;
};
