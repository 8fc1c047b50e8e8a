// The "Save Session" dialog and the question on closing, as the session manager opens them
// in the window mode: the name rules, the batch-file choice, the recent list that the start
// page shows.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/DBConvertObjectFactory.h"
#include "platform/Folders.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"
#include "ui/MainForm.h"
#include "ui/StartTaskDlg.h"
#include "ui/UiTestSupport.h"
#include "ui/run/SessionSaveDlg.h"

using namespace testsupport;
using namespace uitest;

namespace {
// Points the process-wide factory and session-manager globals at its own members, so only one
// fixture may be alive at a time. The documents folder is redirected through the XDG user-dirs
// file, and the session is opened only after logon and globals are in place.
struct TSessionFixture {
    TempDir Dir;
    TDBObjectFactory DB{"SQLite"};
    TDBConvertObjectFactory Convert;
    TTablomirSessionObjectFactory Sessions;
    TSessionManager Manager;
    std::unique_ptr<TConvertSession> Session;
    std::string Documents;
    TSessionFixture() {
        // The session written below names "orders" as its source table, so the database needs that
        // table.
        MakeSqliteFile(Dir.File("s.db"), "create table orders (n integer);");
        TNameValueList values;
        values.Add("database", Dir.File("s.db"));
        DB.GetLogon()->LogonFromParams(values);
        Convert.SetConnection(DB.Connection());
        SourceDBObjectFactory = &DB;
        SourceConvertObjectFactory = &Convert;
        SessionObjectFactory = &Sessions;
        AppSessionManager = &Manager;
        InstallSessionDialogs(Manager);
        // The documents folder of this test: bare session names go below it.
        Documents = Dir.File("docs");
        WriteFile(ConfigFolder() + "/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + Documents + "\"\n");
        // ErrorsToAllow starts at 50; the second test sets it to 7 to mark the session changed and
        // then looks for the new value in the saved file.
        WriteFile(Dir.File("orders.uld"), "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                          "SourceTable=orders\r\nDestFile=" + Dir.File("orders.xlsx") +
                                              "\r\nSheetName=orders\r\nErrorsToAllow=50\r\n");
        Session = Sessions.OpenSession(Dir.File("orders.uld"));
        // Drops messages recorded during setup, so each test sees only its own.
        Messages().Clear();
    }
    // Nulls every global it set, so later code never reaches this fixture's members once they are
    // destroyed.
    ~TSessionFixture() {
        std::remove((ConfigFolder() + "/user-dirs.dirs").c_str());
        AppSessionManager = nullptr;
        SourceDBObjectFactory = nullptr;
        SourceConvertObjectFactory = nullptr;
        SessionObjectFactory = nullptr;
    }
};

QLineEdit* FileField(QWidget* d) { return d->findChild<QLineEdit*>("edtSessionFile"); }
QPushButton* Button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(name); }
}  // namespace

TEST(SessionSaveDlg, NameRules) {
    TSessionFixture f;
    ForceDirectories(f.Dir.File("with blank"));
    struct TCase {
        std::string Typed;
        std::string Accepted;  // "" when the dialog stays open
        std::string Message;
    };
    // A bare name goes under Documents/Sheetmere with blanks turned to underscores and ".uld"
    // appended. Surrounding blanks are trimmed and an existing ".uld" is not doubled, so "  two
    // words.uld " becomes two_words.uld. A full path keeps its blanks. Blank input and a missing
    // folder both keep the dialog open with a message.
    const TCase cases[] = {
        {"my orders", f.Documents + "/Sheetmere/my_orders.uld", ""},
        {"  two words.uld ", f.Documents + "/Sheetmere/two_words.uld", ""},
        {f.Dir.File("with blank") + "/a b", f.Dir.File("with blank") + "/a b.uld", ""},
        {"   ", "", "Please choose/enter Sessoin file."},
        {f.Dir.File("missing") + "/x.uld", "",
         "Can not create Session file \"" + f.Dir.File("missing") + "/x.uld\": No such file or directory, please select "
                                                                     "another file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        Messages().Clear();
        // A fresh saver and dialog for each case, so a name accepted in one case cannot carry into
        // the next; the field starts at the session's current file.
        TSessionSaver saver(f.Session.get());
        TSessionSaveDlg dialog(saver);
        EXPECT_EQ(dialog.windowTitle(), "Save Session");
        EXPECT_EQ(dialog.findChild<QLabel*>("lblDescription")->text().toStdString(),
                  "Save Session (" + f.Dir.File("orders.uld") + ")");
        EXPECT_EQ(FileField(&dialog)->text().toStdString(), f.Dir.File("orders.uld"));
        dialog.show();
        FileField(&dialog)->setText(QString::fromStdString(c.Typed));
        QTest::mouseClick(Button(&dialog, "btnOK"), Qt::LeftButton);
        // An empty Accepted marks a refusal: the dialog is never closed, so its result stays
        // Rejected and it stays visible.
        if (c.Accepted.empty()) {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(Messages().Last().toStdString(), c.Message);
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(Messages().Texts.empty());
            EXPECT_EQ(saver.FileName, c.Accepted);
            EXPECT_EQ(FileField(&dialog)->text().toStdString(), c.Accepted);
            // Plain OK creates the file on disk and leaves MakeBatchFile false.
            EXPECT_TRUE(FileExists(c.Accepted));
            EXPECT_FALSE(saver.MakeBatchFile);
        }
    }
    TSessionSaver saver(f.Session.get());
    TSessionSaveDlg dialog(saver);
    // In a Qt button text "&&" shows one ampersand, since a single & marks a mnemonic.
    EXPECT_EQ(Button(&dialog, "btnSaveAndMakeBatch")->text(), "Save && Make Batch File");
}

TEST(SessionSaveDlg, AskSaveOnAChangedSessionSavesItAndTheStartPageListsIt) {
    TSessionFixture f;
    // Just loaded: nothing to ask.
    EXPECT_FALSE(f.Manager.AskSave(f.Session.get()));
    EXPECT_TRUE(Messages().Texts.empty());

    f.Session->MiscOptions()->ErrorsToAllow = 7;
    // The queued Yes answers the next message box; the question is "Save changed session now?"
    // followed by CRLF and the file name.
    Messages().Answers.push_back(QMessageBox::Yes);
    EXPECT_TRUE(f.Manager.AskSave(f.Session.get()));
    EXPECT_EQ(Messages().Last().toStdString(), "Save changed session now?\r\n" + f.Dir.File("orders.uld"));

    // Save under a new name with "Save && Make Batch File": the batch-file dialog opens on the file.
    std::string batchFor;
    std::string target = f.Dir.File("copy.uld");
    // The handlers nest. The outer one fills the Save Session dialog, registers the inner one and
    // then clicks, because the batch dialog opens modally from that click. The inner one records
    // the session file it was given and rejects it.
    OnModal([&](QWidget* d) {
        FileField(d)->setText(QString::fromStdString(target));
        OnModal([&](QWidget* b) {
            batchFor = b->findChild<QLineEdit*>("edtSessionFile")->text().toStdString();
            static_cast<QDialog*>(b)->reject();
        }, "Create Batch File");
        QTest::mouseClick(Button(d, "btnSaveAndMakeBatch"), Qt::LeftButton);
    }, "Save Session");
    EXPECT_TRUE(f.Manager.SaveAs(f.Session.get()));
    EXPECT_EQ(f.Session->FileName(), target);
    EXPECT_EQ(batchFor, target);
    // The file written under the new name holds the changed option, and AskSave then has nothing
    // to ask.
    EXPECT_NE(ReadFile(target).find("ErrorsToAllow=7"), std::string::npos);
    EXPECT_FALSE(f.Manager.AskSave(f.Session.get()));

    // Cancel keeps the old file; the result says whether it exists.
    OnModal([](QWidget* d) { static_cast<QDialog*>(d)->reject(); }, "Save Session");
    // Rejecting keeps the old name; SaveAs still returns true because that file exists.
    EXPECT_TRUE(f.Manager.SaveAs(f.Session.get()));
    EXPECT_EQ(f.Session->FileName(), target);

    // The start page's recent table sessions begin with the saved file.
    TTestApp app;
    TMainForm window(app);
    TStartTaskDlg start(&window);
    auto* recent = start.findChild<QToolButton*>("btnTableSessions");
    ASSERT_TRUE(recent && recent->menu());
    ASSERT_FALSE(recent->menu()->actions().isEmpty());
    EXPECT_EQ(recent->menu()->actions().first()->data().toString().toStdString(), target);
}
