#pragma once
// The main window: logon and logoff, the object tree, the export and session commands,
// tabbed child windows and the start page.
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <string>

namespace Ui {
class MainForm;
}
class QAction;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class TApp;
class TDBObjectFactory;
class TDBObjectView;
class TDBDictionary;
class TConvertWizard;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(TApp& app, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Named commands ("actLogon", "actViewTableData", ...); nullptr for an unknown name.
    QAction* Action(const char* name) const;
    TDBObjectView* ObjectView() const { return FObjectView; }
    bool Connected() const;
    // The source database objects of the type chosen last.
    TDBObjectFactory* Factory() const;

    // The commands (public so that tests and the start page run them as a user would).
    void Logon();
    void Logoff();
    void ViewTableData();
    void ShowStartPage();
    void ShowDatabaseInfo();
    void ShowLog();
    void ShowAbout();
    void OpenExceptionFile();
    void OpenQuery(const QString& title, const QString& sql, bool run);
    void OpenSqlFile();
    void RunExport(const char* convertType);
    void OpenSession(const char* convertType);
    void OpenSessionFile(const char* convertType, const QString& file);
    // The wizard on screen (none between wizards).
    TConvertWizard* Wizard() const { return FWizard; }

    // A child window in a tab of its own, brought to the front.
    QMdiSubWindow* AddChild(QWidget* child, const QString& caption);
    void RenameTab(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A new export of the convert type, or the session file opened on its summary page.
    void RunWizard(const char* convertType, const QString& sessionFile);
    void PreselectTreeTable(TConvertWizard& wizard);
    void CreateActions();
    void CreateMenus();
    void SetConnectedState(bool connected);
    void UpdateCaption();
    void TabContextMenu(const QPoint& pos);
    void TileChildren(Qt::Orientation orientation);
    void RestoreLayout();
    void SaveLayout();

    std::unique_ptr<Ui::MainForm> FUi;
    TApp& FApp;
    TDBObjectView* FObjectView = nullptr;
    TDBDictionary* FDictionary = nullptr;  // of the source factory while logged on
    std::map<std::string, QAction*> FActions;
    QMenu* FOpenSessionMenu = nullptr;
    QToolButton* FExportButton = nullptr;
    QToolButton* FSessionButton = nullptr;
    bool FShownOnce = false;
    bool FStartPageShown = false;
    TConvertWizard* FWizard = nullptr;
};
