// The main window and the logon dialog as a user drives them: logon and logoff, the tree,
// the popup commands, the field checks, the start page.
#include <QAction>
#include <QDesktopServices>
#include <QMenuBar>
#include <QUrl>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <map>

#include "app/Logger.h"
#include "app/Settings.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "db/UniSqlExecutor.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "engine/DBConvertObjectFactory.h"
#include "platform/Registry.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/LogonDialog.h"
#include "ui/MainForm.h"
#include "ui/QueryForm.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/SqlResultModel.h"
#include "ui/UiTestSupport.h"
#include "ui/UiUtil.h"
#include "ui/wizard/WizardDlg.h"
#include "Version.h"

using namespace uitest;

namespace {

// A missing child is recorded as a failure, but the null pointer is still returned and the test
// goes on, so a caller that dereferences it is not protected by this check.
template <class T>
T* Child(QWidget* form, const char* name) {
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Fills the logon dialog for a type and presses Connect.
void LogonAs(QWidget* dialog, const QString& type, const std::function<void(QWidget*)>& fill) {
    // An unknown type gives index -1. activated is emitted by hand because setCurrentIndex does
    // not emit it; Qt emits activated only for user choices, so the emit stands in for the user
    // picking the type.
    auto* types = Child<QComboBox>(dialog, "cbbDBType");
    int index = types->findText(type);
    types->setCurrentIndex(index);
    emit types->activated(index);
    fill(dialog);
    // A mouse click on Connect runs the same path a user's press does.
    QTest::mouseClick(Child<QPushButton>(dialog, "btnConnect"), Qt::LeftButton);
}

// SQLite needs only the database file path.
void LogonSqlite(QWidget* dialog, const std::string& file) {
    LogonAs(dialog, "SQLite", [&](QWidget* d) { Child<QLineEdit>(d, "edtDatabaseFile")->setText(QString::fromStdString(file)); });
}

// Returns the texts of the items under the first top-level item's child named folder, in tree
// order; an empty tree or an absent folder gives an empty list, and folders sharing the name have
// their items joined.
QStringList Children(QTreeWidget* tree, const QString& folder) {
    QStringList names;
    QTreeWidgetItem* root = tree->topLevelItem(0);
    if (!root) return names;
    for (int i = 0; i < root->childCount(); ++i) {
        if (root->child(i)->text(0) != folder) continue;
        for (int j = 0; j < root->child(i)->childCount(); ++j) names << root->child(i)->child(j)->text(0);
    }
    return names;
}

// Exact match at any depth; the first hit wins and no match gives null.
QTreeWidgetItem* Find(QTreeWidget* tree, const QString& text) {
    auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The commands that must be disabled while logged off and enabled once connected.
const char* kConnectedActions[] = {"actLogoff", "actTableToExcel", "actQueryToExcel", "actTablesToExcel",
                                   "actSimilarTablesToExcel", "actTableToExcelSession", "actQueryToExcelSession",
                                   "actTablesToExcelSession", "actSimilarTablesToExcelSession", "actQuery",
                                   "actOpenSql", "actCreateBatchFile", "actSelectTask"};

class MainFormTest : public ::testing::Test {
protected:
    // Messages and the registry file are cleared before the app is built, so nothing remembered
    // from an earlier test reaches the logon dialog.
    void SetUp() override {
        Messages().Clear();
        // Every test starts with an empty registry: no remembered connection, no recent list.
        QFile::remove(QString::fromStdString(TRegistry::DefaultStoreFile()));
        // Off, so logging on does not open the start page; the tests that want it turn it on.
        ShowStartPage = false;
        app = std::make_unique<TTestApp>();
        // The app starts on Oracle, so a SQLite logon has to change the type in the dialog.
        app->ChangeSourceDBType("Oracle");
        db = dir.File("shop.db");
        // Two tables and one view, with two customers, feed the tree, data and drop tests.
        testsupport::MakeSqliteFile(db, "create table customers (id integer primary key, name text);"
                                        "insert into customers values (1, 'Ada'), (2, 'Brian');"
                                        "create table orders (id integer, customer integer, total real);"
                                        "create view big_orders as select * from orders where total > 100;");
        window = std::make_unique<TMainForm>(*app);
    }
    // The window goes before the app it was built with.
    void TearDown() override {
        window.reset();
        app.reset();
    }
    // Shows the window; its logon dialog gets the SQLite file.
    void ShowAndLogon() {
        // The handler is registered before show because showing the window opens the logon dialog
        // modally; ProcessEvents lets that dialog run.
        OnModal([this](QWidget* d) { LogonSqlite(d, db); });
        window->show();
        ProcessEvents();
        ASSERT_TRUE(window->Connected()) << Messages().Last().toStdString();
    }
    QTreeWidget* Tree() { return Child<QTreeWidget>(window.get(), "tvObjects"); }

    testsupport::TempDir dir;
    std::string db;
    std::unique_ptr<TTestApp> app;
    std::unique_ptr<TMainForm> window;
};

}  // namespace

// Before logon every connected command is disabled and the title is the plain name.
TEST_F(MainFormTest, SqliteLogonFillsTreeAndEnablesTheCommandsLogoffReverses) {
    EXPECT_EQ(window->windowTitle(), "Sheetmere");
    for (const char* name : kConnectedActions) EXPECT_FALSE(window->Action(name)->isEnabled()) << name;
    ShowAndLogon();
    EXPECT_TRUE(window->windowTitle().startsWith("Sheetmere -- ")) << window->windowTitle().toStdString();
    // The tree lists tables and views in separate folders under one expanded root item.
    EXPECT_EQ(Children(Tree(), "Tables"), QStringList({"customers", "orders"}));
    EXPECT_EQ(Children(Tree(), "Views"), QStringList({"big_orders"}));
    EXPECT_TRUE(Tree()->topLevelItem(0)->isExpanded());
    for (const char* name : kConnectedActions) EXPECT_TRUE(window->Action(name)->isEnabled()) << name;
    EXPECT_FALSE(window->Action("actLogon")->isEnabled());
    EXPECT_FALSE(Child<QComboBox>(window.get(), "cbbSchema")->isVisible());  // SQLite has no schemas

    // An open query window is there to show that logoff closes child windows.
    window->OpenQuery(" Query", "select 1", true);
    ASSERT_EQ(window->findChild<QMdiArea*>("mdiArea")->subWindowList().size(), 1);
    window->Action("actLogoff")->trigger();
    ProcessEvents();
    EXPECT_FALSE(window->Connected());
    EXPECT_EQ(window->windowTitle(), "Sheetmere -- Not Logged On");
    // Logoff empties the tree and disables both the window's commands and the object view's own
    // actions.
    EXPECT_EQ(Tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(window->findChild<QMdiArea*>("mdiArea")->subWindowList().isEmpty());
    for (const char* name : kConnectedActions) EXPECT_FALSE(window->Action(name)->isEnabled()) << name;
    for (const char* name : {"actRefresh", "actCreateTable", "actDropTable", "actViewTableStruct", "actViewTableData"})
        EXPECT_FALSE(window->ObjectView()->findChild<QAction*>(name)->isEnabled()) << name;
    EXPECT_TRUE(window->Action("actLogon")->isEnabled());

    // The connection was remembered: the next dialog opens on it.
    QString recent, file;
    // The handler only reads what the reopened dialog starts with and then rejects it, so no
    // second logon happens.
    OnModal([&](QWidget* d) {
        recent = Child<QComboBox>(d, "cbbRecentDatabases")->currentText();
        file = Child<QLineEdit>(d, "edtDatabaseFile")->text();
        EXPECT_EQ(Child<QComboBox>(d, "cbbDBType")->currentText(), "SQLite");
        static_cast<QDialog*>(d)->reject();
    });
    window->Action("actLogon")->trigger();
    EXPECT_EQ(file.toStdString(), db);
    EXPECT_EQ(recent.toStdString(), db);
}

TEST_F(MainFormTest, ViewDataOpensAChildWindowAndNeedsATableOrView) {
    ShowAndLogon();
    // A folder is not an object, so view data refuses with a message.
    Tree()->setCurrentItem(Find(Tree(), "Tables"));
    window->Action("actViewTableData")->trigger();
    EXPECT_EQ(Messages().Last(), "Please select a table or view.");

    // Activating the root item gives a second message and opens no window; the window count below
    // still starts from zero.
    Tree()->setCurrentItem(Tree()->topLevelItem(0));
    emit Tree()->itemActivated(Tree()->topLevelItem(0), 0);
    EXPECT_EQ(Messages().Texts.size(), 2u);
    // A view opens like a table.
    Tree()->setCurrentItem(Find(Tree(), "big_orders"));
    // Activating a view opens a data window just as a table does.
    emit Tree()->itemActivated(Find(Tree(), "big_orders"), 0);
    ASSERT_EQ(window->findChild<QMdiArea*>("mdiArea")->subWindowList().size(), 1);
    // All windows are closed and events processed so the customers window is the only one counted
    // next.
    window->findChild<QMdiArea*>("mdiArea")->closeAllSubWindows();
    ProcessEvents();

    Tree()->setCurrentItem(Find(Tree(), "customers"));
    emit Tree()->itemActivated(Find(Tree(), "customers"), 0);
    auto windows = window->findChild<QMdiArea*>("mdiArea")->subWindowList();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_TRUE(windows[0]->windowTitle().contains("customers"));
    auto* form = qobject_cast<TSqlForm*>(windows[0]->widget());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->Model()->rowCount(), 2);
    // Row index 1, column 1 is the second customer's name.
    EXPECT_EQ(form->Model()->data(form->Model()->index(1, 1), Qt::DisplayRole).toString(), "Brian");

    // Renaming a tab to blanks keeps the name; a real name is taken.
    QString before = windows[0]->windowTitle();
    // The handler fills the rename dialog that RenameTab opens; a name of blanks only must leave
    // the title unchanged.
    OnModal([](QWidget* d) {
        Child<QLineEdit>(d, "edtNewName")->setText("   ");
        static_cast<QDialog*>(d)->accept();
    });
    window->RenameTab(0);
    EXPECT_EQ(windows[0]->windowTitle(), before);
    OnModal([](QWidget* d) {
        Child<QLineEdit>(d, "edtNewName")->setText("Customers");
        static_cast<QDialog*>(d)->accept();
    });
    window->RenameTab(0);
    EXPECT_EQ(windows[0]->windowTitle(), "Customers");
}

TEST_F(MainFormTest, DropTableAsksAndDropsOnOk) {
    ShowAndLogon();
    TDBObjectView* view = window->ObjectView();
    // With the Views folder selected, the action is disabled and a direct DropTable call still
    // refuses with a message.
    Tree()->setCurrentItem(Find(Tree(), "Views"));
    EXPECT_FALSE(view->actDropTable->isEnabled());
    view->DropTable();
    EXPECT_EQ(Messages().Last(), "Please select a table.");

    Tree()->setCurrentItem(Find(Tree(), "orders"));
    ASSERT_TRUE(view->actDropTable->isEnabled());
    // One queued Cancel answers the first question, so the table stays.
    Messages().Answers = {QMessageBox::Cancel};
    view->actDropTable->trigger();
    EXPECT_EQ(Messages().Last(), "Drop table orders?");
    EXPECT_EQ(Children(Tree(), "Tables"), QStringList({"customers", "orders"}));
    view->actDropTable->trigger();  // answered OK
    EXPECT_EQ(Children(Tree(), "Tables"), QStringList({"customers"}));
    // The drop is confirmed in the database itself, not only in the tree.
    TUniQuery q(SourceDBObjectFactory->Connection());
    q.SQL = "select count(*) from sqlite_master where name = 'orders'";
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "0");
}

TEST_F(MainFormTest, LogonFieldChecksShowTheirMessagesInOrderAndFocusTheField) {
    // The fixture chose Oracle, so this is Oracle's logon.
    TDBLogon* oracle = SourceDBObjectFactory->GetLogon();
    TLogonDialog dialog(oracle);
    dialog.show();
    struct TCase {
        const char* Field;
        const char* Value;  // typed before the next check
        const char* Message;
    };
    // Oracle, TCP/IP: the fields in the order they are checked.
    Child<QRadioButton>(&dialog, "rbTCPConnect")->setChecked(true);
    for (const char* f : {"edtUsername", "edtPassword", "edtServer", "edtPort", "edtSID"})
        Child<QLineEdit>(&dialog, f)->clear();
    const TCase cases[] = {{"edtUsername", "scott", "Please input Username"},
                           {"edtPassword", "tiger", "Please input Password"},
                           {"edtServer", "127.0.0.1", "Please input Server IP"},
                           {"edtPort", "1521", "Please input Port"},
                           {"edtSID", "ORCL", "Please input Database"}};
    // Each Connect stops at the first empty field in check order, says its message and focuses it;
    // typing that field moves the failure to the next one, e.g. the first round reports Username,
    // the second Password.
    for (const auto& c : cases) {
        Messages().Clear();
        EXPECT_FALSE(dialog.Connect());
        EXPECT_EQ(Messages().Last().toStdString(), c.Message);
        EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget*>(c.Field)) << c.Field;
        Child<QLineEdit>(&dialog, c.Field)->setText(c.Value);
    }
    // With OCI chosen the alias combo is the database field, and its empty text gets its own
    // message.
    Child<QRadioButton>(&dialog, "rbOCIConnect")->setChecked(true);
    Child<QComboBox>(&dialog, "cbbAlias")->setCurrentText("");
    Messages().Clear();
    EXPECT_FALSE(dialog.Connect());
    EXPECT_EQ(Messages().Last(), "Please select or input Database");
    EXPECT_EQ(dialog.focusWidget(), dialog.findChild<QWidget*>("cbbAlias"));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblConnect")->text(), "Not Connected.");

    // The captions are the accessible names of the fields.
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtUsername")->accessibleName(), "Username");
    EXPECT_EQ(Child<QLineEdit>(&dialog, "edtPassword")->accessibleName(), "Password");
}

TEST_F(MainFormTest, FailedConnectSaysCannotConnectAndRemembersNothing) {
    // The dialog is built on Oracle's logon, then the type is switched to SQLite and activated is
    // emitted so the dialog shows SQLite's fields.
    TDBLogon* oracle = SourceDBObjectFactory->GetLogon();
    TLogonDialog dialog(oracle);
    std::string missing = dir.File("missing.db");
    app->ChangeSourceDBType("SQLite");
    dialog.show();
    auto* types = Child<QComboBox>(&dialog, "cbbDBType");
    emit types->activated(types->findText("SQLite"));
    Child<QLineEdit>(&dialog, "edtDatabaseFile")->setText(QString::fromStdString(missing));
    // The file does not exist: Cancel on "Create a new database?" keeps the dialog open.
    Messages().Answers = {QMessageBox::Cancel};
    EXPECT_FALSE(dialog.Connect());
    EXPECT_TRUE(Messages().Texts.front().contains("Create a new database?"));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing)));
    // A file that is no database: "Cannot Connect." in the status and the error shown.
    testsupport::WriteFile(missing, "this is not a database, but long enough to have a header........");
    Messages().Clear();
    EXPECT_FALSE(dialog.Connect());
    EXPECT_EQ(Child<QLabel>(&dialog, "lblConnect")->text(), "Cannot Connect.");
    EXPECT_TRUE(Messages().Last().contains("Can not open SQLite database")) << Messages().Last().toStdString();
    // A failed connect leaves no entry in the option's list.
    EXPECT_TRUE(SourceDBObjectFactory->GetLogon()->GetOption()->ListEntries().empty());
    // OK creates an empty database, and the logon goes through.
    std::string fresh = dir.File("fresh.db");
    // A file that does not exist, with no answer queued, so the create question is taken as OK.
    Child<QLineEdit>(&dialog, "edtDatabaseFile")->setText(QString::fromStdString(fresh));
    Messages().Clear();
    EXPECT_TRUE(dialog.Connect());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(fresh)));
    EXPECT_EQ(Child<QLabel>(&dialog, "lblConnect")->text(), "Connected.");
}

TEST_F(MainFormTest, StartPageListsRecentSessionsAndKeepsItsFlag) {
    std::string session = dir.File("orders.uld");
    // A session file is written and added to the table sessions list before logon, so the start
    // page can list it.
    testsupport::WriteFile(session, "[Unload]\n");
    TMruList("Software\\Quorvane\\Sheetmere\\TableSessions").Add(session);
    ShowAndLogon();
    // Turned on only after logon, so it is the Select Task command that opens the start page here.
    ShowStartPage = true;
    QStringList entries;
    OnModal([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Start a task - Sheetmere");
        // The menu entries carry their file paths as data; the query sessions menu has no
        // sessions, so its first entry is disabled.
        for (QAction* a : Child<QToolButton>(d, "btnTableSessions")->menu()->actions()) entries << a->data().toString();
        EXPECT_FALSE(Child<QToolButton>(d, "btnQuerySessions")->menu()->actions().first()->isEnabled());
        auto* box = Child<QCheckBox>(d, "chkNotShowOnStart");
        box->setChecked(true);
        static_cast<QDialog*>(d)->reject();
    });
    window->Action("actSelectTask")->trigger();
    EXPECT_EQ(entries, QStringList({QString::fromStdString(session)}));
    // Ticking the box and closing the page stores the flag as "-1" and turns ShowStartPage off.
    EXPECT_EQ(ReadRegString("Software\\Quorvane\\Sheetmere", "NotShowLaunch"), "-1");
    EXPECT_FALSE(ShowStartPage);
}

TEST_F(MainFormTest, DatabaseInformationShowsTypeAndVersion) {
    ShowAndLogon();
    QString text;
    OnModal([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Database Information");
        text = Child<QPlainTextEdit>(d, "memInfo")->toPlainText();
        static_cast<QDialog*>(d)->reject();
    });
    window->Action("actDBInfo")->trigger();
    // The information begins with the source block naming the type and an SQLite 3 version.
    EXPECT_TRUE(text.startsWith("[Source DB]\nDB Type: SQLite\nVersion: SQLite 3.")) << text.toStdString();
}

TEST_F(MainFormTest, CreateTableThroughTheDialogThenViewItsStructure) {
    ShowAndLogon();
    QStringList seen;
    // Inside the modal dialog, OK is pressed four times, each message recorded: no table name, no
    // field name in row 1, two names differing only in case, and finally success.
    OnModal([&](QWidget* d) {
        auto* dialog = qobject_cast<TCreateTableDlg*>(d);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(d->windowTitle(), "Create Table");
        auto* ok = Child<QPushButton>(d, "btnOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        seen << Messages().Last();
        EXPECT_EQ(d->focusWidget(), d->findChild<QWidget*>("edtTableName"));
        Child<QLineEdit>(d, "edtTableName")->setText("items");
        auto* grid = Child<QTableWidget>(d, "grdColumns");
        ASSERT_EQ(grid->rowCount(), 1);  // the dialog opens with one row to fill
        QTest::mouseClick(ok, Qt::LeftButton);
        seen << Messages().Last();
        grid->item(0, 0)->setText("id");
        qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->setCurrentText("INTEGER");
        // Columns 3 and 4 are Not Null and the key; they end ticked after the untick shows the key
        // following Not Null.
        grid->item(0, 3)->setCheckState(Qt::Checked);
        grid->item(0, 4)->setCheckState(Qt::Checked);
        grid->item(0, 3)->setCheckState(Qt::Unchecked);  // unticking Not Null takes the key off
        EXPECT_EQ(grid->item(0, 4)->checkState(), Qt::Unchecked);
        grid->item(0, 3)->setCheckState(Qt::Checked);
        grid->item(0, 4)->setCheckState(Qt::Checked);
        // Two rows are inserted from row 0 with names "label" and "LABEL"; the duplicate check
        // ignores case and reports them as rows 2 and 3.
        grid->setCurrentCell(0, 0);
        int row = dialog->InsertColumn("label");
        grid->item(row, 0)->setText("label");
        row = dialog->InsertColumn("label");
        grid->item(row, 0)->setText("LABEL");
        QTest::mouseClick(ok, Qt::LeftButton);
        seen << Messages().Last();
        // After the duplicate message the current row is index 2, the "LABEL" row, which is then
        // deleted.
        EXPECT_EQ(grid->currentRow(), 2);
        grid->setCurrentCell(2, 0);
        Child<QPushButton>(d, "btnDeleteColumn")->click();
        // "Field Type " sets every row's type; "Auto Detect" gives the proposals back.
        auto* modes = Child<QComboBox>(d, "cbbFieldType");
        EXPECT_EQ(modes->itemText(0), "Auto Detect");
        // Activating entry 1 sets every row's type, row 0 becoming TEXT; going back to Auto Detect
        // leaves row 0 as it is, and the test sets INTEGER again by hand.
        emit modes->activated(1);
        EXPECT_EQ(qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->currentText(), "TEXT");
        modes->setCurrentIndex(0);
        emit modes->activated(0);
        EXPECT_EQ(qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->currentText(), "TEXT");  // proposed for new rows
        qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->setCurrentText("INTEGER");
        // ViewSql fills memSql with the create statement for the named table.
        dialog->ViewSql(true);
        EXPECT_TRUE(Child<QPlainTextEdit>(d, "memSql")->toPlainText().startsWith("create table \"items\" ("));
        QTest::mouseClick(ok, Qt::LeftButton);
        seen << Messages().Last();
    });
    window->ObjectView()->actCreateTable->trigger();
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], "Please input Table Name");
    EXPECT_EQ(seen[1], "Please input Field Name, Row: 1");
    EXPECT_EQ(seen[2], "Duplicate column name \"LABEL\" at row 2 and row 3");
    EXPECT_TRUE(seen[3].startsWith("Table created.\n\ncreate table \"items\" (")) << seen[3].toStdString();
    EXPECT_TRUE(Children(Tree(), "Tables").contains("items"));

    // The structure view of the new table shows its two columns with the key on id and no insert
    // button.
    Tree()->setCurrentItem(Find(Tree(), "items"));
    int rows = 0;
    bool key = false, buttons = true;
    OnModal([&](QWidget* d) {
        auto* grid = Child<QTableWidget>(d, "grdColumns");
        rows = grid->rowCount();
        key = grid->item(0, 4)->checkState() == Qt::Checked;
        buttons = Child<QPushButton>(d, "btnInsertColumn")->isVisible();
        Child<QPushButton>(d, "btnOK")->click();
    });
    window->ObjectView()->actViewTableStruct->trigger();
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(key);
    EXPECT_FALSE(buttons);
}

TEST_F(MainFormTest, PostgresLogonShowsSchemasAndChangingOneRefreshesTheTree) {
    const std::string host = qEnvironmentVariable("SHEETMERE_TEST_PG_HOST").toStdString();
    // Without a server the test is skipped, except under CI, where it fails.
    if (host.empty()) {
        if (testsupport::InCI()) FAIL() << "PostgreSQL test server is missing";
        GTEST_SKIP() << "no PostgreSQL test server";
    }
    {
        // A separate factory, alive only inside this block, logs on with parameters and makes the
        // ui_test schema with one table and one view.
        TDBObjectFactory setup("PostgreSQL");
        ASSERT_TRUE(setup.GetLogon()->LogonFromParams(TNameValueList::FromLines(
            {"postgres_server=" + host, "postgres_port=" + qEnvironmentVariable("SHEETMERE_TEST_PG_PORT").toStdString(),
             "postgres_database=" + qEnvironmentVariable("SHEETMERE_TEST_PG_DB").toStdString(),
             "postgres_username=" + qEnvironmentVariable("SHEETMERE_TEST_PG_USER").toStdString(),
             "postgres_password=" + qEnvironmentVariable("SHEETMERE_TEST_PG_PASSWORD").toStdString()})));
        setup.GetSqlExecutor()->Execute("drop schema if exists ui_test cascade");
        setup.GetSqlExecutor()->Execute("create schema ui_test");
        setup.GetSqlExecutor()->Execute("create table ui_test.stock (id int primary key, qty int)");
        setup.GetSqlExecutor()->Execute("create view ui_test.low_stock as select * from ui_test.stock where qty < 5");
    }
    // The logon dialog shown with the window gets PostgreSQL and the server's values from the
    // environment.
    OnModal([&](QWidget* d) {
        LogonAs(d, "PostgreSQL", [&](QWidget* f) {
            Child<QLineEdit>(f, "edtServer")->setText(QString::fromStdString(host));
            Child<QLineEdit>(f, "edtPort")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_PORT"));
            Child<QLineEdit>(f, "edtDatabase")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_DB"));
            Child<QLineEdit>(f, "edtUsername")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_USER"));
            Child<QLineEdit>(f, "edtPassword")->setText(qEnvironmentVariable("SHEETMERE_TEST_PG_PASSWORD"));
        });
    });
    window->show();
    ProcessEvents();
    ASSERT_TRUE(window->Connected()) << Messages().Last().toStdString();
    EXPECT_EQ(SourceDBObjectFactory->GetDBType(), "PostgreSQL");
    auto* schemas = Child<QComboBox>(window.get(), "cbbSchema");
    EXPECT_TRUE(schemas->isVisible());
    // The schema list starts on public; choosing ui_test and emitting activated rebuilds the tree
    // for that schema.
    EXPECT_EQ(schemas->currentText(), "public");
    int index = schemas->findText("ui_test");
    ASSERT_GE(index, 0);
    schemas->setCurrentIndex(index);
    emit schemas->activated(index);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), "ui_test");
    EXPECT_EQ(Children(Tree(), "Tables"), QStringList({"stock"}));
    EXPECT_EQ(Children(Tree(), "Views"), QStringList({"low_stock"}));

    // A table created in the chosen schema through the dialog lands there.
    OnModal([&](QWidget* d) {
        // The create dialog takes the schema chosen in the window; three flag columns of row 0 are
        // ticked.
        Child<QLineEdit>(d, "edtTableName")->setText("moves");
        EXPECT_EQ(Child<QComboBox>(d, "cbbSchema")->currentText(), "ui_test");
        auto* grid = Child<QTableWidget>(d, "grdColumns");
        grid->item(0, 0)->setText("id");
        qobject_cast<QComboBox*>(grid->cellWidget(0, 1))->setCurrentText("bigint");
        grid->item(0, 3)->setCheckState(Qt::Checked);
        grid->item(0, 4)->setCheckState(Qt::Checked);
        grid->item(0, 5)->setCheckState(Qt::Checked);
        Child<QPushButton>(d, "btnOK")->click();
    });
    window->ObjectView()->actCreateTable->trigger();
    EXPECT_TRUE(Messages().Last().startsWith("Table created.")) << Messages().Last().toStdString();
    // The new table sits before the existing one in the tree, and dropping it restores the tree.
    EXPECT_EQ(Children(Tree(), "Tables"), QStringList({"moves", "stock"}));
    Tree()->setCurrentItem(Find(Tree(), "moves"));
    window->ObjectView()->actDropTable->trigger();
    EXPECT_EQ(Children(Tree(), "Tables"), QStringList({"stock"}));
    window->Action("actLogoff")->trigger();
}

TEST_F(MainFormTest, UnhandledErrorShowsTheReportWithTheCapturedLogAndLogsIt) {
    std::string logFile = dir.File("exception.log");
    // Window-mode logs write to the temporary file, and an error is logged before the report so
    // the report's captured log has something to show.
    CreateWindowModeLogs(logFile);
    GlobalLog().Error("ORA-12541: no listener");
    QString message, details;
    OnModal([&](QWidget* d) {
        message = Child<QLabel>(d, "lblMessage")->text();
        details = Child<QPlainTextEdit>(d, "memDetails")->toPlainText();
        EXPECT_NE(d->findChild<QPushButton*>("btnSave"), nullptr);
        static_cast<QDialog*>(d)->reject();
    });
    // The report dialog shows the message, the captured log and the system language, and the
    // message is also logged as an error.
    app->HandleException("Convert Has Exception.");
    // The logs are freed before the file is read.
    FreeWindowModeLogs();
    EXPECT_EQ(message, "Convert Has Exception.");
    EXPECT_TRUE(details.contains("ORA-12541: no listener")) << details.toStdString();
    EXPECT_TRUE(details.contains("System Language: ")) << details.toStdString();
    std::string log = testsupport::ReadFile(logFile);
    EXPECT_NE(log.find("[error]\tConvert Has Exception."), std::string::npos) << log;
}

TEST_F(MainFormTest, StartPageFollowsTheFirstLogonOnce) {
    ShowStartPage = true;
    QString title;
    OnModal([&](QWidget* d) {
        // The start page handler is registered from inside the logon handler, matched by title, so
        // it answers the start page that follows the first logon.
        OnModal(
            [&](QWidget* start) {
                title = start->windowTitle();
                static_cast<QDialog*>(start)->reject();
            },
            "Start a task - Sheetmere");
        LogonSqlite(d, db);
    });
    window->show();
    // More event rounds let the logon dialog and then the start page run.
    ProcessEvents(10);
    EXPECT_TRUE(window->Connected());
    EXPECT_EQ(title, "Start a task - Sheetmere");
}

TEST_F(MainFormTest, DataViewerCountsRecordsAndNarrowsWideColumns) {
    ShowAndLogon();
    // A third customer with a 300-character name is added to the file after logon, so the first
    // column is wide.
    testsupport::MakeSqliteFile(db, "insert into customers values (3, '" + std::string(300, 'x') + "');");
    TViewDataForm viewer(SourceDBObjectFactory->Connection(), window.get());
    EXPECT_EQ(viewer.windowTitle(), "View Data");
    viewer.OpenData("select * from customers", true);
    EXPECT_EQ(Child<QLabel>(&viewer, "lblRecordCount")->text(), "3 Records");
    EXPECT_EQ(viewer.Model()->rowCount(), 3);
    // Columns wider than 200 pixels are narrowed.
    EXPECT_LE(Child<QTableView>(&viewer, "grdData")->columnWidth(1), 200);
    viewer.OpenData("select * from customers", false);  // counting not allowed: no count shown
    EXPECT_EQ(Child<QLabel>(&viewer, "lblRecordCount")->text(), "");
    // NULL is told apart from an empty text (drawn as "NULL" in grey italics); both hold no text.
    viewer.OpenData("select null as n, '' as e", true);
    // A null value and an empty text both show no text; kNullRole tells them apart.
    QAbstractItemModel* m = viewer.Model();
    EXPECT_TRUE(m->data(m->index(0, 0), kNullRole).toBool());
    EXPECT_FALSE(m->data(m->index(0, 1), kNullRole).toBool());
    EXPECT_EQ(m->data(m->index(0, 0)).toString(), "");
    EXPECT_EQ(m->data(m->index(0, 1)).toString(), "");
    EXPECT_NE(qobject_cast<QStyledItemDelegate*>(Child<QTableView>(&viewer, "grdData")->itemDelegate()), nullptr);
}

// Every key of the main window, its query window included, starts one command; Ctrl+Q is Exit.
TEST_F(MainFormTest, EveryShortcutStartsOneCommand) {
    ShowAndLogon();
    window->Action("actQuery")->trigger();
    ProcessEvents();
    ASSERT_EQ(window->findChild<QMdiArea*>("mdiArea")->subWindowList().size(), 1);
    struct TBinding {
        QAction* Action;
        QWidget* Scope;  // the widget a widget-scoped key works in; null for the window
    };
    std::map<QString, std::vector<TBinding>> keys;
    for (QAction* a : window->findChildren<QAction*>()) {
        // Window-scoped keys get one null scope; widget-scoped keys get one scope per associated
        // widget, menus left out.
        std::vector<QWidget*> scopes{nullptr};
        if (a->shortcutContext() == Qt::WidgetShortcut || a->shortcutContext() == Qt::WidgetWithChildrenShortcut) {
            scopes.clear();
            for (QObject* o : a->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(w)) scopes.push_back(w);
        }
        for (const QKeySequence& k : a->shortcuts())
            for (QWidget* scope : scopes) keys[k.toString()].push_back({a, scope});
    }
    EXPECT_FALSE(keys.empty());
    // Every pair of bindings of one key is compared; two actions on one key fail when their scopes
    // meet.
    for (const auto& [key, bindings] : keys)
        for (std::size_t i = 0; i < bindings.size(); ++i)
            for (std::size_t j = i + 1; j < bindings.size(); ++j) {
                const TBinding& a = bindings[i];
                const TBinding& b = bindings[j];
                // Keys of two different widgets never meet; a window key meets every other one.
                bool meet = !a.Scope || !b.Scope || a.Scope == b.Scope || a.Scope->isAncestorOf(b.Scope) ||
                            b.Scope->isAncestorOf(a.Scope);
                EXPECT_FALSE(meet && a.Action != b.Action)
                    << key.toStdString() << ": " << a.Action->objectName().toStdString() << " and "
                    << b.Action->objectName().toStdString();
            }
    // Exit and the new query command use the platform's standard Quit and New keys.
    EXPECT_EQ(window->Action("actExit")->shortcut(), QKeySequence(QKeySequence::Quit));
    EXPECT_EQ(window->Action("actQuery")->shortcut(), QKeySequence(QKeySequence::New));
}

// Catches the addresses the Help menu opens instead of starting the desktop's programs.
class THelpUrlCatcher : public QObject {
    Q_OBJECT
public:
    // The three schemes are routed to the Open slot, so triggering a Help command records the
    // address instead of starting a program.
    THelpUrlCatcher() {
        for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // The handlers are removed so later tests open addresses normally.
    ~THelpUrlCatcher() override {
        for (const char* scheme : {"http", "https", "mailto"}) QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList Opened;
public slots:
    void Open(const QUrl& url) { Opened << url.toString(); }
};

// Homepage and Support Email open the project's addresses; Check Update names the installed
// version and the package manager.
TEST_F(MainFormTest, HelpMenuOpensTheProjectsPagesAndSaysHowUpdatesCome) {
    THelpUrlCatcher urls;
    QStringList help;
    // The Help menu's entries are collected by text, separators left out.
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == "&Help")
            for (QAction* a : menu->menu<QMenu*>()->actions())
                if (!a->isSeparator()) help << a->text();
    EXPECT_EQ(help, QStringList({"Content", "Show Log", "Open Exception File", "Homepage", "Support Email",
                                 "Check Update", "About Sheetmere"}));
    window->Action("actHomepage")->trigger();
    window->Action("actSupportEmail")->trigger();
    // One address per command, in trigger order.
    ASSERT_EQ(urls.Opened.size(), 2);
    EXPECT_EQ(urls.Opened[0], SHEETMERE_HOMEPAGE);
    EXPECT_TRUE(urls.Opened[1].startsWith(QString("mailto:") + SHEETMERE_SUPPORT_EMAIL)) << urls.Opened[1].toStdString();
    Messages().Clear();
    // Check Update only says the version and how updates come, as a message.
    window->Action("actCheckUpdate")->trigger();
    EXPECT_TRUE(Messages().Last().contains(QString("Sheetmere ") + SHEETMERE_VERSION)) << Messages().Last().toStdString();
    EXPECT_TRUE(Messages().Last().contains("package manager"));
}

#include "MainForm_test.moc"

// The table chosen in the tree is the one the table export starts with.
TEST_F(MainFormTest, TableExportStartsWithTheTableOfTheTree) {
    ShowAndLogon();
    // Local export and session factories are set as the global ones for the export, then cleared
    // after it, before they go out of scope.
    TDBConvertObjectFactory convert;
    TTablomirSessionObjectFactory sessions;
    convert.SetConnection(SourceDBObjectFactory->Connection());
    SourceConvertObjectFactory = &convert;
    SessionObjectFactory = &sessions;
    Tree()->setCurrentItem(Find(Tree(), "orders"));
    QString chosen;
    // The wizard's source table is read and the wizard cancelled.
    OnModal([&](QWidget* d) {
        chosen = Child<QComboBox>(d, "cbbSourceTable")->currentText();
        QTest::mouseClick(static_cast<TWizardDlg*>(d)->CancelButton(), Qt::LeftButton);
    });
    window->RunExport("TableToExcel");
    SourceConvertObjectFactory = nullptr;
    SessionObjectFactory = nullptr;
    EXPECT_EQ(chosen, "orders") << Messages().Last().toStdString();
}
