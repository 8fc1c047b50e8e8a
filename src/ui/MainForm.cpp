/*
 * The application's main window: it creates named actions for logon, exports, saved sessions, SQL
 * queries, sub-window layout and help, then places them in the menus, the toolbar, two drop-down
 * tool buttons and the object tree's popup. Logon and Logoff drive the source factory's logon,
 * bind or unbind the object tree and set FDictionary, and SetConnectedState enables the commands
 * that need a connection. Export and session commands run the convert wizard, while queries and
 * table data open SQL forms as MDI sub-windows. Actions are stored in FActions and looked up by
 * name, so CreateActions must run before CreateMenus and SetConnectedState.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include "app/App.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "ui/DBObjectView.h"
#include "ui/HelpPages.h"
#include "ui/InfoDialogs.h"
#include "ui/LogonDialog.h"
#include "ui/sql/SqlForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/UiUtil.h"
#include "ui/schedule/LogonBatchFileCreateDlg.h"
#include "ui/schedule/TaskListForm.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/WizardDlg.h"
#include "ui_MainForm.h"

namespace {
// Registry key under which the logon type switch records the last chosen database type.
const char* kAppKey = "Software\\Quorvane\\Sheetmere";

// One row pairs an export action with the action that opens a saved session of the same convert
// type; Filter is the file-dialog filter for that session file.
struct TExportCommand {
    const char* Action;
    const char* Caption;
    const char* ConvertType;
    const char* SessionAction;
    const char* SessionCaption;
    const char* Filter;
};
// Export commands with their convert types, and the session commands of the same types.
const TExportCommand kExports[] = {
    {"actTableToExcel", "Export Table To Excel", "TableToExcel", "actTableToExcelSession",
     "Export Table To Excel Session", "Export Table Session File (*.uld)"},
    {"actQueryToExcel", "Export Query To Excel", "QueryToExcel", "actQueryToExcelSession",
     "Export Query To Excel Session", "Export Qeury Session File (*.ulq)"},
    {"actTablesToExcel", "Export Tables To Excel", "TableSetToExcelSet", "actTablesToExcelSession",
     "Export Tables To Excel Session", "Export All Tables Session File (*.ula)"},
    {"actSimilarTablesToExcel", "Export Similar Tables To 1 Sheet", "TableSetToExcel",
     "actSimilarTablesToExcelSession", "Export Similar Tables To 1 Sheet Session",
     "Export Similar Tables Session File (*.uls)"},
};
}  // namespace

// The object view is created before CreateActions because actViewTableData is taken from it, and
// CreateMenus must run before SetConnectedState, which enables the tool buttons and session menu
// that CreateMenus creates.
TMainForm::TMainForm(TApp& app, QWidget* parent) : QMainWindow(parent), FUi(std::make_unique<Ui::MainForm>()), FApp(app) {
    FUi->setupUi(this);
    NameFieldsByLabels(this);
    FUi->splitter->setStretchFactor(1, 1);
    FUi->splitter->setSizes({260, 740});
    FObjectView = new TDBObjectView(FUi->tvObjects, FUi->lblSchema, FUi->cbbSchema, this);
    connect(FObjectView, &TDBObjectView::OpenObject, this, &TMainForm::ViewTableData);
    CreateActions();
    CreateMenus();
    // The Close/Rename tab menu is wired only when the MDI area already has a tab bar child;
    // without one, tabs get no context menu.
    if (auto* tabs = FUi->mdiArea->findChild<QTabBar*>()) {
        tabs->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(tabs, &QTabBar::customContextMenuRequested, this, &TMainForm::TabContextMenu);
    }
    // The logon dialog's database-type choice makes that type the source database.
    SetLogonTypeSwitch([this](const std::string& type) -> TDBLogon* {
        FApp.ChangeSourceDBType(type);
        WriteRegString(kAppKey, "LastDBType", type);
        return Factory() ? Factory()->GetLogon() : nullptr;
    });
    SetConnectedState(false);
    setWindowTitle("Sheetmere");
    RestoreLayout();
}

// Clears the switch so a later logon dialog cannot call a lambda that captures this destroyed
// window.
TMainForm::~TMainForm() { SetLogonTypeSwitch(nullptr); }

TDBObjectFactory* TMainForm::Factory() const { return SourceDBObjectFactory; }

// Connected only when a factory exists and its connection reports it is open.
bool TMainForm::Connected() const { return Factory() && Factory()->Connection()->Connected(); }

// Looks in FActions first, then for any QAction child with that object name; the result is nullptr
// when neither has it.
QAction* TMainForm::Action(const char* name) const {
    auto it = FActions.find(name);
    if (it != FActions.end()) return it->second;
    return findChild<QAction*>(name);
}

void TMainForm::CreateActions() {
    // Registers an action by name with any callable slot; the tooltip drops '&', so "&Arrange"
    // shows as "Arrange".
    auto add = [this](const char* name, const QString& caption, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setToolTip(QString(caption).remove('&'));
        connect(a, &QAction::triggered, this, slot);
        FActions[name] = a;
        return a;
    };
    add("actLogon", "Logon", [this] { Logon(); })->setIcon(ThemeIcon("network-connect", QStyle::SP_DialogYesButton));
    add("actLogoff", "Logoff", [this] { Logoff(); })->setIcon(ThemeIcon("network-disconnect", QStyle::SP_DialogNoButton));
    Action("actLogon")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    // Each export row yields two actions; the lambdas capture the ConvertType pointer, which
    // points into the static table and so outlives them.
    for (const auto& e : kExports) {
        const char* type = e.ConvertType;
        add(e.Action, e.Caption, [this, type] { RunExport(type); })
            ->setIcon(SheetIcon());
        add(e.SessionAction, e.SessionCaption, [this, type] { OpenSession(type); })
            ->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    }
    Action("actTableToExcel")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    add("actQuery", "Sql Query", [this] { OpenQuery(" Query", "", false); })
        ->setIcon(ThemeIcon("utilities-terminal", QStyle::SP_ComputerIcon));
    // A new query window, as SQL tools open one; Ctrl+Q stays the desktop's Exit.
    Action("actQuery")->setShortcut(QKeySequence::New);
    add("actOpenSql", "Open Sql File", [this] { OpenSqlFile(); })->setShortcut(QKeySequence::Open);
    Action("actOpenSql")->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    // Borrowed from the object view rather than created here; it goes into FActions only so that
    // Action() finds it by name.
    FActions["actViewTableData"] = FObjectView->actViewTableData;
    add("actCreateBatchFile", "Create Batch File", [this] { ShowBatchDialog(this); });
    add("actScheduledTasks", "Scheduled Tasks", [this] {
        TTaskListForm tasks(this);
        tasks.exec();
    });
    add("actExit", "Exit", [this] { close(); })->setShortcut(QKeySequence::Quit);
    add("actDBInfo", "Database Information", [this] { ShowDatabaseInfo(); })
        ->setIcon(ThemeIcon("dialog-information", QStyle::SP_MessageBoxInformation));
    add("actSelectTask", "Select Task", [this] { ShowStartPage(); })->setIcon(ThemeIcon("go-home", QStyle::SP_DirHomeIcon));
    add("actHelpContent", "Content", [] { OpenHelpPage("index.html"); })->setShortcut(QKeySequence::HelpContents);
    add("actShowLog", "Show Log", [this] { ShowLog(); });
    add("actOpenExceptionFile", "Open Exception File", [this] { OpenExceptionFile(); });
    add("actHomepage", "Homepage", [] { QDesktopServices::openUrl(QUrl(HomepageUrl())); })
        ->setIcon(ThemeIcon("go-home", QStyle::SP_DirHomeIcon));
    add("actSupportEmail", "Support Email", [] { QDesktopServices::openUrl(QUrl(SupportMailUrl())); })
        ->setIcon(ThemeIcon("mail-send", QStyle::SP_DialogHelpButton));
    add("actCheckUpdate", "Check Update", [this] { ShowInfo(this, UpdateText()); })
        ->setIcon(ThemeIcon("system-software-update", QStyle::SP_BrowserReload));
    add("actAbout", "About Sheetmere", [this] { ShowAbout(); });
    QMdiArea* area = FUi->mdiArea;
    // Arrange switches the MDI area to tabbed view, while Cascade and Minimize All switch back to
    // free sub-windows first.
    add("actWindowArrange", "&Arrange", [area] { area->setViewMode(QMdiArea::TabbedView); });
    add("actWindowCascade", "&Cascade", [area] {
        area->setViewMode(QMdiArea::SubWindowView);
        area->cascadeSubWindows();
    });
    // No key of its own: the active sub-window closes on its own close keys (Ctrl+F4, Ctrl+W).
    add("actWindowClose", "C&lose", [area] { area->closeActiveSubWindow(); });
    add("actWindowMinimizeAll", "&Minimize All", [area] {
        area->setViewMode(QMdiArea::SubWindowView);
        for (QMdiSubWindow* w : area->subWindowList()) w->showMinimized();
    });
    add("actWindowTileHorizontally", "Tile &Horizontally", [this] { TileChildren(Qt::Horizontal); });
    add("actWindowTileVertically", "&Tile Vertically", [this] { TileChildren(Qt::Vertical); });
}

void TMainForm::CreateMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu("&File");
    // The File menu lists the exports in table order, then the query commands, then the session
    // submenu.
    for (const auto& e : kExports) file->addAction(Action(e.Action));
    file->addSeparator();
    file->addAction(Action("actQuery"));
    file->addAction(Action("actOpenSql"));
    FOpenSessionMenu = file->addMenu("Open Session");
    FOpenSessionMenu->setObjectName("mnuOpenSession");
    // The order of the menu: table, tables, query, similar tables.
    for (const char* name : {"actTableToExcelSession", "actTablesToExcelSession", "actQueryToExcelSession",
                             "actSimilarTablesToExcelSession"})
        FOpenSessionMenu->addAction(Action(name));
    file->addSeparator();
    file->addAction(Action("actExit"));
    QMenu* database = bar->addMenu("&Database");
    database->addAction(Action("actLogon"));
    database->addAction(Action("actLogoff"));
    database->addSeparator();
    database->addAction(Action("actDBInfo"));
    QMenu* tools = bar->addMenu("&Tools");
    tools->addAction(Action("actCreateBatchFile"));
    tools->addAction(Action("actScheduledTasks"));
    QMenu* window = bar->addMenu("&Window");
    for (const char* name : {"actWindowArrange", "actWindowCascade", "actWindowClose", "actWindowMinimizeAll",
                             "actWindowTileHorizontally", "actWindowTileVertically"})
        window->addAction(Action(name));
    QMenu* help = bar->addMenu("&Help");
    help->addAction(Action("actHelpContent"));
    help->addAction(Action("actShowLog"));
    help->addAction(Action("actOpenExceptionFile"));
    help->addSeparator();
    help->addAction(Action("actHomepage"));
    help->addAction(Action("actSupportEmail"));
    help->addAction(Action("actCheckUpdate"));
    help->addSeparator();
    help->addAction(Action("actAbout"));

    QToolBar* toolbar = addToolBar("Main");
    toolbar->setObjectName("tbMain");
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toolbar->addAction(Action("actLogon"));
    toolbar->addAction(Action("actLogoff"));
    toolbar->addSeparator();
    auto* exportMenu = new QMenu(this);
    for (const auto& e : kExports) exportMenu->addAction(Action(e.Action));
    FExportButton = new QToolButton(this);
    FExportButton->setObjectName("btnExport");
    FExportButton->setText("Export");
    FExportButton->setToolTip("Export");
    FExportButton->setIcon(SheetIcon());
    FExportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FExportButton->setPopupMode(QToolButton::InstantPopup);
    FExportButton->setMenu(exportMenu);
    toolbar->addWidget(FExportButton);
    FSessionButton = new QToolButton(this);
    FSessionButton->setObjectName("btnOpenSession");
    FSessionButton->setText("Open Session");
    FSessionButton->setToolTip("Open Session");
    FSessionButton->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    FSessionButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FSessionButton->setPopupMode(QToolButton::InstantPopup);
    // The session button shows the same QMenu object as File > Open Session, so enabling or
    // disabling that menu affects both.
    FSessionButton->setMenu(FOpenSessionMenu);
    toolbar->addWidget(FSessionButton);
    toolbar->addAction(Action("actQuery"));
    toolbar->addAction(Action("actSelectTask"));

    // The tree's popup: its own five items above the four export commands.
    QMenu* popup = FObjectView->Popup();
    popup->addSeparator();
    for (const auto& e : kExports) popup->addAction(Action(e.Action));
}

// Logon is enabled only when disconnected, and the listed commands only when connected. Actions
// not named here, such as Exit, help, window layout, database information and scheduled tasks,
// keep whatever state they have.
void TMainForm::SetConnectedState(bool connected) {
    Action("actLogon")->setEnabled(!connected);
    for (const auto& e : kExports) {
        Action(e.Action)->setEnabled(connected);
        Action(e.SessionAction)->setEnabled(connected);
    }
    for (const char* name : {"actLogoff", "actQuery", "actOpenSql", "actCreateBatchFile", "actSelectTask"})
        Action(name)->setEnabled(connected);
    FExportButton->setEnabled(connected);
    FSessionButton->setEnabled(connected);
    FOpenSessionMenu->setEnabled(connected);
}

// The caption shows the dictionary's connection text only when both a live connection and a
// dictionary exist.
void TMainForm::UpdateCaption() {
    if (Connected() && FDictionary)
        setWindowTitle(Q("Sheetmere -- " + FDictionary->GetConnectionText()));
    else
        setWindowTitle("Sheetmere -- Not Logged On");
}

// Disconnects first so the dialog always starts from a closed connection. If the user picked
// another database type, the switch lambda has replaced the factory, so AfterLogon runs on the new
// factory's option and the new factory is used from then on. When the logon is cancelled or fails,
// the return leaves the window state unchanged.
void TMainForm::Logon() {
    TDBObjectFactory* factory = Factory();
    if (!factory) return;
    factory->GetLogon()->Disconnect();
    factory->GetLogon()->LogonWithDialog();
    // The dialog may have switched to another database type.
    if (Factory() != factory) {
        factory = Factory();
        factory->GetLogon()->GetOption()->AfterLogon(*factory->Connection());
    }
    if (!Connected()) return;
    // A connection found dead before a run and not reopened is said in a message box.
    factory->GetLogon()->OnShowMessage = [this](const std::string& message) { ShowError(this, Q(message)); };
    // The connected state and dictionary are set before Bind, so a failure in Bind is logged and
    // shown, but the window still counts as logged on.
    SetConnectedState(true);
    FDictionary = factory->GetDictionary();
    try {
        FObjectView->Bind(factory);
    } catch (const std::exception& e) {
        GlobalLog().Error(e.what());
        ShowError(this, Q(e.what()));
    }
    UpdateCaption();
}

// Sub-windows are closed before disconnecting so that no SQL form stays open on a closed
// connection. If the connection still reports open afterwards, the window keeps its connected
// state.
void TMainForm::Logoff() {
    TDBObjectFactory* factory = Factory();
    if (!factory) return;
    FUi->mdiArea->closeAllSubWindows();
    factory->GetLogon()->Disconnect();
    if (Connected()) return;
    SetConnectedState(false);
    FObjectView->Unbind();
    FDictionary = nullptr;
    UpdateCaption();
}

// FShownOnce limits the automatic logon to the first show, so restoring a minimized window does
// not ask again.
void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShownOnce) return;
    FShownOnce = true;
    // After the window is on screen: the logon dialog, then the start page once.
    QTimer::singleShot(0, this, [this] {
        if (!Connected()) Logon();
        if (Connected() && ::ShowStartPage && !FStartPageShown) ShowStartPage();
    });
}

// The layout is saved before the sub-windows are asked to close. If any sub-window refuses to
// close, the main window stays open, although the layout has already been written.
void TMainForm::closeEvent(QCloseEvent* event) {
    SaveLayout();
    FUi->mdiArea->closeAllSubWindows();
    if (!FUi->mdiArea->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
}

// Each key is restored only if present, so on a first run the splitter keeps the 260/740 sizes set
// in the constructor.
void TMainForm::RestoreLayout() {
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    if (settings.contains("MainWindow/Geometry")) restoreGeometry(settings.value("MainWindow/Geometry").toByteArray());
    if (settings.contains("MainWindow/Splitter")) FUi->splitter->restoreState(settings.value("MainWindow/Splitter").toByteArray());
}

void TMainForm::SaveLayout() {
    QSettings settings(WindowSettingsFile(), QSettings::IniFormat);
    settings.setValue("MainWindow/Geometry", saveGeometry());
    settings.setValue("MainWindow/Splitter", FUi->splitter->saveState());
}

// Opens the chosen tree object in a new SQL form that runs at once, using the dictionary's
// select-all statement as both the title and the text.
void TMainForm::ViewTableData() {
    std::string object = FObjectView->SelectedObject();
    if (object.empty() || !FDictionary) {
        ShowInfo(this, "Please select a table or view.");
        return;
    }
    std::string sql = FDictionary->GetSelectAllSql(FObjectView->Schema(), object);
    OpenQuery(Q(" " + sql), Q(sql), true);
}

// Returns without any message when not connected; AddChild gives the form delete-on-close
// ownership.
void TMainForm::OpenQuery(const QString& title, const QString& sql, bool run) {
    if (!Connected()) return;
    auto* form = new TSqlForm(Factory());
    form->SetSqlText(sql);
    AddChild(form, title);
    if (run) form->Run();
}

// The file is chosen before the connection is checked. A form whose file fails to load is deleted
// here because it has not yet been added to the MDI area.
void TMainForm::OpenSqlFile() {
    QString file = QFileDialog::getOpenFileName(this, "Open Sql File", LastFolder("sql"), "Sql File (*.sql)");
    if (file.isEmpty()) return;
    if (!Connected()) return;
    auto* form = new TSqlForm(Factory());
    if (!form->LoadFile(file)) {
        delete form;
        return;
    }
    AddChild(form, " " + file);
}

// Both the child and its sub-window are set to delete on close, so closing the tab frees both;
// every child opens maximized and active.
QMdiSubWindow* TMainForm::AddChild(QWidget* child, const QString& caption) {
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWindowTitle(caption);
    QMdiSubWindow* window = FUi->mdiArea->addSubWindow(child);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->showMaximized();
    FUi->mdiArea->setActiveSubWindow(window);
    return window;
}

// The tab index is used as an index into subWindowList, which by default lists sub-windows in
// creation order, and the tab is made active before the menu appears.
void TMainForm::TabContextMenu(const QPoint& pos) {
    auto* tabs = qobject_cast<QTabBar*>(sender());
    if (!tabs) return;
    int index = tabs->tabAt(pos);
    if (index < 0) return;
    QList<QMdiSubWindow*> windows = FUi->mdiArea->subWindowList();
    if (index >= windows.size()) return;
    FUi->mdiArea->setActiveSubWindow(windows[index]);
    QMenu menu(this);
    QAction* close = menu.addAction("Close");
    QAction* rename = menu.addAction("Rename");
    QAction* chosen = menu.exec(tabs->mapToGlobal(pos));
    if (chosen == close) windows[index]->close();
    if (chosen == rename) RenameTab(index);
}

// The new name goes on the sub-window and on its inner widget, so both carry the same title.
void TMainForm::RenameTab(int index) {
    QList<QMdiSubWindow*> windows = FUi->mdiArea->subWindowList();
    if (index < 0 || index >= windows.size()) return;
    QString name = windows[index]->windowTitle();
    QString renamed;
    if (!AskTabName(this, name, renamed)) return;
    if (renamed.trimmed().isEmpty()) return;  // blanks leave the name as it was
    windows[index]->setWindowTitle(renamed);
    if (windows[index]->widget()) windows[index]->widget()->setWindowTitle(renamed);
}

// Splits the viewport evenly: for example, three windows in a 600-pixel-high viewport tiled
// horizontally become full-width rows at y = 0, 200 and 400, each 200 high; vertical tiling splits
// the width the same way.
void TMainForm::TileChildren(Qt::Orientation orientation) {
    QMdiArea* area = FUi->mdiArea;
    area->setViewMode(QMdiArea::SubWindowView);
    QList<QMdiSubWindow*> windows = area->subWindowList();
    if (windows.isEmpty()) return;
    QRect r = area->viewport()->rect();
    int n = windows.size();
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (orientation == Qt::Horizontal)
            windows[i]->setGeometry(0, r.height() * i / n, r.width(), r.height() / n);
        else
            windows[i]->setGeometry(r.width() * i / n, 0, r.width() / n, r.height());
    }
}

// A plain export has no session file, so the wizard starts at its first page.
void TMainForm::RunExport(const char* convertType) {
    RunWizard(convertType, QString());
}

// Finds the row for the convert type to get its caption and filter; cancelling the file dialog
// returns, and the chosen folder is remembered for the next session dialog.
void TMainForm::OpenSession(const char* convertType) {
    for (const auto& e : kExports) {
        if (std::string(e.ConvertType) != convertType) continue;
        QString file = QFileDialog::getOpenFileName(this, e.SessionCaption, LastFolder("session"), e.Filter);
        if (file.isEmpty()) return;
        RememberFolder("session", file);
        OpenSessionFile(convertType, file);
    }
}

void TMainForm::OpenSessionFile(const char* convertType, const QString& file) {
    RunWizard(convertType, file);
}

// A missing session factory throws here and is caught below like any wizard error, so it is logged
// and shown instead of escaping.
void TMainForm::RunWizard(const char* convertType, const QString& sessionFile) {
    try {
        if (!SessionObjectFactory) throw Exception("TConvertSessionObjectFactory not create.");
        TSessionWindowFactory factory(*SessionObjectFactory);
        std::unique_ptr<TConvertTypeOptions> options;
        // A session opens in the wizard of its own convert type, whichever open command
        // named it (the start page's recent lists, a file of another kind).
        if (!sessionFile.isEmpty()) options = TConvertTypeOptions::FromSessionFile(S(sessionFile));
        // Falls back to the given convert type when there is no session file, or when the file
        // yields no options or an empty convert type.
        if (!options || options->ConvertType.empty()) options = TConvertTypeOptions::FromConvertType(convertType);
        std::unique_ptr<TConvertWizard> wizard = factory.NewWizard(std::move(options));
        wizard->SetParentWindow(this);
        // FWizard points at the wizard only while it runs; it is cleared on the normal and on the
        // exception path before the unique_ptr frees the wizard.
        FWizard = wizard.get();
        if (sessionFile.isEmpty()) {
            wizard->ShowFirstPage();
            PreselectTreeTable(*wizard);
            wizard->Exec();
        } else {
            wizard->OpenSession(S(sessionFile));
            wizard->Exec();
        }
        FWizard = nullptr;
    } catch (const std::exception& e) {
        FWizard = nullptr;
        GlobalLog().Error(e.what());
        ShowError(this, Q(e.what()));
    }
    // Brings the main window back to the front after the wizard, whether it succeeded or failed.
    raise();
}

// Leaves the combo unchanged when nothing is selected in the tree, when the page has no
// "cbbSourceTable" combo, or when no item matches the name exactly with the same case.
void TMainForm::PreselectTreeTable(TConvertWizard& wizard) {
    // The table or view chosen in the tree is the one a table export starts with.
    std::string table = FObjectView->SelectedObject();
    TWizardDlg* page = wizard.CurrentPage();
    auto* tables = page ? page->findChild<QComboBox*>("cbbSourceTable") : nullptr;
    if (table.empty() || !tables) return;
    int index = tables->findText(Q(table), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) tables->setCurrentIndex(index);
}

// The flag is set by any showing, including Select Task, so the automatic start page after the
// first logon is skipped once the user has already opened it.
void TMainForm::ShowStartPage() {
    FStartPageShown = true;
    TStartTaskDlg dialog(this);
    dialog.exec();
}

// Source and destination information are joined into one text; if either throws, the dialog shows
// the exception message instead.
void TMainForm::ShowDatabaseInfo() {
    std::string text;
    try {
        text = FApp.GetSourceDBInfo() + FApp.GetDestDBInfo();
    } catch (const std::exception& e) {
        text = e.what();
    }
    ShowDatabaseInfoDialog(this, Q(text));
}

void TMainForm::ShowLog() { ShowLogWindow(this, Q(GetDebugLogText())); }

void TMainForm::ShowAbout() { ShowAboutDialog(this); }

// Shows a message instead of opening a file that does not exist, meaning no exception has been
// written yet.
void TMainForm::OpenExceptionFile() {
    QString file = Q(GetExceptionLogFile(kProductFolder));
    if (!QFileInfo::exists(file)) {
        ShowInfo(this, tr("No exception has been logged (%1 does not exist).").arg(file));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
