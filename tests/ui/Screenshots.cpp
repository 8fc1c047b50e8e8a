/*
 * Drives the window front end through a scripted tour and writes a PNG of each window and dialog
 * into an output folder, counting them. RunScreenshots sets the palette and message capture, then
 * builds a home folder with a demo SQLite database through TTourHome. It shoots the logon dialog
 * for three database types before it actually connects to the demo file. Each modal dialog is shot
 * by arming ShootModal, which registers an OnModal callback, before calling the command that opens
 * it, because that command blocks until the callback closes the dialog. Save and the shared gOut
 * and gCount serve every shot, including those the page, scheduling, run and wizard helpers take
 * as callbacks.
 */
#include "ui/Screenshots.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QPushButton>
#include <QStyleFactory>
#include <QTableWidget>
#include <QTreeWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/Logger.h"
#include "db/DBLogon.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/MainForm.h"
#include "ui/QueryForm.h"
#include "ui/UiTestSupport.h"
#include "ui/UiUtil.h"
#include "ui/WindowRunner.h"
#include "ui/pages/PageShots.h"
#include "ui/schedule/ScheduleScreenshots.h"
#include "ui/sql/PanDBGrid.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/SqlResultModel.h"
#include "ui/run/RunScreenshots.h"
#include "ui/wizard/WizardShots.h"

using namespace uitest;

namespace {
// The tour's files are kept where a user's would be, so that the pictures show the names a
// user sees: in the Documents folder of a home of its own (/home/alex while the tour can
// make that folder, else a temporary one), HOME and the settings folder (XDG_CONFIG_HOME)
// pointing there while the tour runs.
class TTourHome {
public:
    // HOME and XDG_CONFIG_HOME are recorded first so the destructor can put them back; an unset
    // variable is kept as an empty string.
    TTourHome() {
        const char* home = std::getenv("HOME");
        FHomeBefore = home ? home : "";
        const char* config = std::getenv("XDG_CONFIG_HOME");
        FConfigBefore = config ? config : "";
        std::error_code ec;
        // create_directory returns true only when it made the folder just now, so an existing
        // folder or a failure falls back to a temporary directory, and a folder that was already
        // there is never used or removed.
        if (std::filesystem::create_directory("/home/alex", ec) && !ec) {
            FPath = "/home/alex";
            FMade = true;
        } else {
            // The temporary directory is owned by FTemp and lives as long as this object.
            FTemp = std::make_unique<testsupport::TempDir>();
            FPath = FTemp->Path();
        }
        // Made after either branch, so Documents exists for the demo database and for the helpers
        // that save there.
        std::filesystem::create_directories(Documents());
        // The overwrite flag 1 replaces any current value, and the settings folder follows the new
        // home, so settings written during the tour land inside it.
        setenv("HOME", FPath.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (FPath + "/.config").c_str(), 1);
    }
    // The environment is restored before the folder goes; only a fixed-path folder this object
    // created is removed here, the temporary one goes with FTemp, and removal errors are swallowed
    // through ec.
    ~TTourHome() {
        setenv("HOME", FHomeBefore.c_str(), 1);
        setenv("XDG_CONFIG_HOME", FConfigBefore.c_str(), 1);
        std::error_code ec;
        if (FMade) std::filesystem::remove_all(FPath, ec);
    }
    // Copying is disabled because two copies would both restore the environment and remove the
    // same folder.
    TTourHome(const TTourHome&) = delete;
    TTourHome& operator=(const TTourHome&) = delete;
    const std::string& Path() const { return FPath; }
    std::string Documents() const { return FPath + "/Documents"; }

private:
    std::string FHomeBefore, FConfigBefore, FPath;
    // True only when the fixed home folder was created by this object, which is what allows the
    // destructor to delete it.
    bool FMade = false;
    std::unique_ptr<testsupport::TempDir> FTemp;
};

// The output folder and the picture count shared by every Save call; RunScreenshots sets gOut
// before the first shot.
QString gOut;
int gCount = 0;

void Save(QWidget* w, const QString& name) {
    // Three rounds of pending layout and paint events run before the grab, so the picture shows
    // the state just set.
    ProcessEvents(3);
    QString file = gOut + "/" + name + ".png";
    // What a screen smaller than the window shows of it.
    QPixmap picture = w->grab();
    // Only top-level windows that have a screen are cropped from their top-left corner; embedded
    // widgets keep their whole grab.
    if (w->isWindow() && w->screen()) picture = picture.copy(QRect(QPoint(0, 0), w->screen()->availableSize()));
    if (!picture.save(file)) std::fprintf(stderr, "screenshots: cannot write %s\n", qPrintable(file));
    // A failed write is reported but still counted.
    ++gCount;
}

// Shoots the next modal dialog after prepare, then closes it.
void ShootModal(const QString& name, std::function<void(QWidget*)> prepare = {}) {
    // The callback captures name and prepare by value because it runs later, from a timer, after
    // ShootModal has returned.
    OnModal([name, prepare](QWidget* d) {
        if (prepare) prepare(d);
        Save(d, name);
        // Rejecting ends the dialog's exec, so the command that opened it returns and the tour
        // goes on.
        static_cast<QDialog*>(d)->reject();
    });
}

void DarkPalette() {
    // Fusion is set before the palette, since it draws its controls from the palette's roles.
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(230, 230, 230));
    p.setColor(QPalette::Base, QColor(30, 30, 32));
    p.setColor(QPalette::AlternateBase, QColor(40, 40, 44));
    p.setColor(QPalette::Text, QColor(230, 230, 230));
    p.setColor(QPalette::Button, QColor(55, 55, 58));
    p.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, QColor(230, 230, 230));
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Light, QColor(80, 80, 84));
    p.setColor(QPalette::Midlight, QColor(65, 65, 68));
    p.setColor(QPalette::Mid, QColor(100, 100, 104));
    p.setColor(QPalette::Dark, QColor(20, 20, 22));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Link, QColor(90, 160, 240));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    QApplication::setPalette(p);
}
// The SQL window with a result (a cell chosen, a change held) and with an error.
void ShootSqlWindow(TMainForm& window) {
    window.OpenQuery(" Query", "-- Orders of March with their customers\n"
                               "select o.id, c.name as customer, p.name as product, o.quantity, o.amount,\n"
                               "       o.ordered_at\n"
                               "  from orders o\n"
                               "  join customers c on c.id = o.customer_id\n"
                               "  join products p on p.id = o.product_id\n"
                               " order by o.ordered_at", true);
    // The last TSqlForm child is taken as the one just opened; with none, value(-1) returns null
    // and the block is skipped.
    if (auto* sql = window.findChildren<TSqlForm*>().value(window.findChildren<TSqlForm*>().size() - 1)) {
        // Row 2, column 3 is made current and selected, then edited to "3", so the grid shows a
        // held change in the picture.
        sql->Grid()->setCurrentIndex(sql->Model()->index(2, 3));
        sql->Grid()->SelectCell(sql->Model()->index(2, 3));
        sql->Model()->setData(sql->Model()->index(2, 3), "3");
    }
    Save(&window, "sql-window-result");
    // Opened only after the result picture, since each Save shoots whatever the window shows at
    // that moment.
    window.OpenQuery(" Query", "update orders set quantity = quantity + 1 where id = 1001;\n"
                               "insert into shipments (order_id, carrier) values (1001, 'DHL');", true);
    Save(&window, "sql-window-error");
}

// The create-table dialog with a few columns and an index.
void ShootCreateTable(TMainForm& window) {
    // The dialog is prepared inside the modal callback, because it exists only while the command
    // behind actCreateTable runs.
    ShootModal("create-table", [](QWidget* d) {
        auto* dialog = qobject_cast<TCreateTableDlg*>(d);
        d->findChild<QLineEdit*>("edtTableName")->setText("shipments");
        auto* grid = d->findChild<QTableWidget*>("grdColumns");
        grid->item(0, 0)->setText("id");
        qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->setCurrentText("INTEGER");
        grid->item(0, 3)->setCheckState(Qt::Checked);
        grid->item(0, 4)->setCheckState(Qt::Checked);
        grid->item(0, 5)->setCheckState(Qt::Checked);
        const char* rows[][2] = {{"order_id", "INTEGER"}, {"carrier", "TEXT"}, {"shipped", "DATE"}, {"weight_kg", "REAL"}};
        for (auto& r : rows) {
            // The last row is made current before each InsertColumn, which returns the row it
            // used; the name is then written into that row's first cell.
            grid->setCurrentCell(grid->rowCount() - 1, 0);
            int row = dialog->InsertColumn(r[0], r[1]);
            grid->item(row, 0)->setText(r[0]);
        }
        // Passing (-1, -1) clears the current cell before the index is added.
        grid->setCurrentCell(-1, -1);
        dialog->InsertIndex("by_order", "order_id", "NON_UNIQUE");
        d->resize(820, 480);
    });
    // Triggering the action opens the dialog, and the callback armed above fills it, shoots it and
    // closes it.
    window.ObjectView()->actCreateTable->trigger();
}
// The dialogs the main window opens from its menus.
void ShootWindowDialogs(TMainForm& window) {
    // Each ShootModal is armed just before its command, since OnModal acts on the next modal
    // dialog that becomes active.
    ShootModal("database-information");
    window.ShowDatabaseInfo();
    ShootModal("about");
    window.ShowAbout();
    ShootModal("log", [](QWidget* d) { d->resize(900, 420); });
    window.ShowLog();
    ShootModal("rename-tab");
    window.RenameTab(0);
}
}  // namespace

// Returns 0 after all shots, or 1 when the logon to the demo database fails, in which case none of
// the later shots are taken.
int RunScreenshots(const std::string& outDir, bool dark) {
    gOut = QString::fromStdString(outDir);
    QDir().mkpath(gOut);
    if (dark) DarkPalette();
    QApplication::setWindowIcon(AppIcon());
    // Answers every message box the tour meets (none is expected).
    CaptureMessages();
    // Created before the database file and the application, so both see the tour's HOME and
    // settings folder; it restores the environment when RunScreenshots returns.
    TTourHome home;
    const std::string documents = home.Documents();
    const std::string db = documents + "/demo.db";
    // The demo database is built from the SQL script in the source tree's examples folder.
    testsupport::MakeSqliteFile(db, testsupport::ReadFile(testsupport::SourceDir() + "/examples/demo.sql"));

    TTestApp app;
    app.ChangeSourceDBType("Oracle");
    TMainForm window(app);
    // The window is 1200x720 but no larger than the available screen: a 1024x740 available area
    // gives 1024x720.
    window.resize(QSize(1200, 720).boundedTo(window.screen()->availableSize()));

    // The logon dialog of each type, filled as a user would.
    auto logonShot = [&](const QString& type, const QString& name, std::function<void(QWidget*)> fill,
                         bool first = false) {
        ShootModal(name, [type, fill](QWidget* d) {
            auto* types = d->findChild<QComboBox*>("cbbDBType");
            // findText gives -1 for a type the list lacks.
            int i = types->findText(type);
            types->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which Qt raises only for user choices, so
            // it is emitted here to reach handlers connected to it.
            emit types->activated(i);
            if (fill) fill(d);
            ProcessEvents();
            // adjustSize runs after filling, so the dialog fits the fields shown for that type.
            d->adjustSize();
        });
        // The first dialog is the one the window opens when it is shown.
        if (first) {
            // Showing the window opens its logon dialog, so here show() takes the place of
            // Logon().
            window.show();
            ProcessEvents();
        } else {
            window.Logon();
        }
    };
    logonShot("Oracle", "logon-oracle", [](QWidget* d) {
        d->findChild<QLineEdit*>("edtServer")->setText("db.example.com");
        d->findChild<QLineEdit*>("edtSID")->setText("ORCLPDB1");
        d->findChild<QLineEdit*>("edtUsername")->setText("scott");
        d->findChild<QLineEdit*>("edtPassword")->setText("tiger");
    }, true);
    logonShot("PostgreSQL", "logon-postgresql", [](QWidget* d) {
        d->findChild<QLineEdit*>("edtServer")->setText("10.0.4.12");
        d->findChild<QLineEdit*>("edtDatabase")->setText("shop");
        d->findChild<QLineEdit*>("edtUsername")->setText("report");
        d->findChild<QLineEdit*>("edtPassword")->setText("secret");
        d->findChild<QCheckBox*>("chkUseSSH")->setChecked(true);
        d->findChild<QLineEdit*>("edtSSHHost")->setText("gateway.example.com");
        d->findChild<QLineEdit*>("edtSSHUser")->setText("report");
    });
    logonShot("SQLite", "logon-sqlite", [&](QWidget* d) {
        d->findChild<QLineEdit*>("edtDatabaseFile")->setText(QString::fromStdString(db));
    });
    // Logged on to the demo database, the tree expanded.
    OnModal([&](QWidget* d) {
        // No picture here: the callback picks SQLite, points at the demo file and clicks Connect.
        auto* types = d->findChild<QComboBox*>("cbbDBType");
        emit types->activated(types->findText("SQLite"));
        d->findChild<QLineEdit*>("edtDatabaseFile")->setText(QString::fromStdString(db));
        d->findChild<QPushButton*>("btnConnect")->click();
    });
    window.Logon();
    if (!window.Connected()) {
        // Messages().Last() is the text of the last captured box, empty when none was shown.
        std::fprintf(stderr, "screenshots: logon failed: %s\n", qPrintable(Messages().Last()));
        return 1;
    }
    auto* tree = window.findChild<QTreeWidget*>("tvObjects");
    // The tree is expanded first; with recursive matching, value(0) gives null when no item is
    // named orders.
    tree->expandAll();
    tree->setCurrentItem(tree->findItems("orders", Qt::MatchExactly | Qt::MatchRecursive).value(0));
    Save(&window, "main-window");
    window.ViewTableData();
    Save(&window, "main-window-table-data");
    ShootSqlWindow(window);
    ShootModal("start-page");
    window.ShowStartPage();
    ShootCreateTable(window);
    ShootModal("table-structure", [](QWidget* d) { d->resize(820, 420); });
    // orders is made current again, so actViewTableStruct acts on that table.
    tree->setCurrentItem(tree->findItems("orders", Qt::MatchExactly | Qt::MatchRecursive).value(0));
    window.ObjectView()->actViewTableStruct->trigger();
    {
        // The viewer lives in its own block, so it is destroyed right after its picture and before
        // the window's dialogs are shot.
        TViewDataForm viewer(SourceDBObjectFactory->Connection(), &window);
        viewer.OpenData("select * from customers", true);
        viewer.show();
        Save(&viewer, "view-data");
    }
    ShootWindowDialogs(window);
    // Each helper gets Save as a callback, so its pictures go to gOut and add to gCount.
    ShootTargetPages(home.Path(), [](QWidget* w, const QString& name) { Save(w, name); });
    ShootModal("error-report");
    ShowErrorReport("Can not open SQLite database \"/srv/data/missing.db\": unable to open database file");
    ShootScheduling(window, documents, [](QWidget* w, const QString& name) { Save(w, name); });
    ShootRunPages(documents, [](QWidget* w, const QString& name) { Save(w, name); });
    ShootWizards(documents, [](QWidget* w, const QString& name) { Save(w, name); });
    std::printf("screenshots: %d pictures in %s\n", gCount, qPrintable(gOut));
    return 0;
}
