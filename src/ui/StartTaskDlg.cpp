/*
 * Wires the start page's links to main-window commands: each link triggers a named TMainForm
 * action, and each session kind gets a drop-down of recent files read from its own registry list.
 * Every link closes the page first and defers its command to a later event loop turn. The checkbox
 * writes its state to the registry and to ShowStartPage at once.
 */
#include "ui/StartTaskDlg.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "app/Settings.h"
#include "platform/Registry.h"
#include "ui/MainForm.h"
#include "ui/UiUtil.h"
#include "ui_StartTaskDlg.h"

namespace {
const char* kAppKey = "Software\\Quorvane\\Sheetmere";
}

TStartTaskDlg::TStartTaskDlg(TMainForm* window) : QDialog(window), FUi(std::make_unique<Ui::StartTaskDlg>()), FWindow(window) {
    FUi->setupUi(this);
    struct TLink {
        QToolButton* Button;
        const char* Action;
    };
    const QIcon exportIcon = SheetIcon();
    const QIcon openIcon = ThemeIcon("document-open", QStyle::SP_DialogOpenButton);
    for (auto [button, action] : {TLink{FUi->lnkTableToExcel, "actTableToExcel"}, TLink{FUi->lnkQueryToExcel, "actQueryToExcel"},
                                  TLink{FUi->lnkTablesToExcel, "actTablesToExcel"},
                                  TLink{FUi->lnkSimilarTablesToExcel, "actSimilarTablesToExcel"}}) {
        button->setIcon(exportIcon);
        connect(button, &QToolButton::clicked, this, [this, action] { Run(action); });
    }
    struct TSession {
        QToolButton* Link;
        QToolButton* Recent;
        const char* Action;
        const char* ConvertType;
        const char* ListKey;
    };
    // Each entry pairs a session link and its recent-files button with the action to trigger, the
    // convert type used when reopening a recent file, and the registry list that holds the files.
    const TSession sessions[] = {
        {FUi->lnkTableSession, FUi->btnTableSessions, "actTableToExcelSession", "TableToExcel", "TableSessions"},
        {FUi->lnkQuerySession, FUi->btnQuerySessions, "actQueryToExcelSession", "QueryToExcel", "QuerySessions"},
        {FUi->lnkTablesSession, FUi->btnTablesSessions, "actTablesToExcelSession", "TableSetToExcelSet", "AllSessions"},
        {FUi->lnkSimilarTablesSession, FUi->btnSimilarTablesSessions, "actSimilarTablesToExcelSession",
         "TableSetToExcel", "SimilarTablesSessions"}};
    for (const auto& s : sessions) {
        s.Link->setIcon(openIcon);
        const char* action = s.Action;
        const char* type = s.ConvertType;
        connect(s.Link, &QToolButton::clicked, this, [this, action] { Run(action); });
        auto* menu = new QMenu(s.Recent);
        std::vector<std::string> files;
        try {
            files = TMruList(std::string(kAppKey) + "\\" + s.ListKey).Items();
        } catch (const std::exception&) {
            // An unreadable list shows as empty.
        }
        for (const auto& f : files) {
            QString file = Q(f);
            // Entries show the file name, then its folder in parentheses; the full path is kept in
            // the action's data and in the lambda.
            QAction* a = menu->addAction(QFileInfo(file).fileName() + "  (" + QFileInfo(file).absolutePath() + ")");
            a->setData(file);
            connect(a, &QAction::triggered, this, [this, type, file] { OpenRecent(type, file); });
        }
        if (files.empty()) menu->addAction(tr("(no recent sessions)"))->setEnabled(false);
        s.Recent->setMenu(menu);
    }
    FUi->chkNotShowOnStart->setChecked(!ShowStartPage);
    connect(FUi->chkNotShowOnStart, &QCheckBox::toggled, this, [](bool ticked) {
        // Registry value and in-memory flag change together, so the choice applies now and on
        // later starts.
        WriteRegString(kAppKey, "NotShowLaunch", ticked ? "-1" : "0");
        ShowStartPage = !ticked;
    });
}

TStartTaskDlg::~TStartTaskDlg() = default;

void TStartTaskDlg::Run(const char* action) {
    // Every link closes the page first; the command runs after it is gone.
    accept();
    TMainForm* window = FWindow;
    QString name = action;
    // The zero-delay timer fires after accept has returned to the event loop, so the command opens
    // once the page is gone; an unknown name does nothing because Action returns nullptr.
    QTimer::singleShot(0, window, [window, name] {
        if (QAction* a = window->Action(name.toLatin1().constData())) a->trigger();
    });
}

void TStartTaskDlg::OpenRecent(const char* convertType, const QString& file) {
    accept();
    TMainForm* window = FWindow;
    QTimer::singleShot(0, window, [window, convertType, file] { window->OpenSessionFile(convertType, file); });
}
