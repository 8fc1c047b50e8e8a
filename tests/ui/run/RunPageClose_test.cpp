// Closing the run page as the wizard wires it: the session's pages are copied into the
// session, an unchanged session closes at once, a changed one asks "Save changed session
// now?" and Yes saves it through the "Save Session" dialog.
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/run/ConvertMiscController.h"
#include "ui/run/OutputDlg.h"
#include "ui/run/SessionSaveDlg.h"
#include "ui/run/SimpleSummaryDlg.h"
#include "ui/wizard/ViewConfiguration.h"

using namespace testsupport;
using namespace uitest;

TEST(RunPage, CloseAsksToSaveAChangedSession) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table orders (n integer);");
    TDBObjectFactory db("SQLite");
    TNameValueList values;
    values.Add("database", dir.File("s.db"));
    db.GetLogon()->LogonFromParams(values);
    TTablomirSessionObjectFactory sessions;
    TSessionManager manager;
    SourceDBObjectFactory = &db;
    SessionObjectFactory = &sessions;
    AppSessionManager = &manager;
    InstallSessionDialogs(manager);
    const std::string file = dir.File("orders.uld");
    WriteFile(file, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\nSourceTable=orders\r\n"
                    "DestFile=" + dir.File("orders.xlsx") + "\r\nSheetName=Data\r\nErrorsToAllow=50\r\nLogFile=" +
                        dir.File("run.log") + "\r\n");
    auto session = sessions.OpenSession(file);
    {
        TSimpleSummaryDlg summary;
        TConvertMiscUIPackage package;
        TConvertMiscController misc;
        package.Bind(&summary);
        misc.SetModel(session->MiscOptions());
        misc.SetUIPackage(&package);
        TConvertSessionFormMapper mapper;
        mapper.AddController(&misc);
        mapper.SessionToForm();
        TConvertSessionSaveLoadAgent agent(*session, mapper);
        TOutputDlg page;
        page.OnCloseQuery = [&](TWizardDlg*, bool& canClose) { canClose = agent.CloseQuery(); };
        auto close = [&] {
            page.show();
            QTest::mouseClick(page.findChild<QPushButton*>("btnClose"), Qt::LeftButton);
        };

        // Unchanged: closes without a question.
        Messages().Clear();
        close();
        EXPECT_TRUE(Messages().Texts.empty());
        EXPECT_FALSE(page.isVisible());

        // Changed and answered No: closes, the file stays as it was.
        package.edtErrorsToAllow->setValue(7);
        Messages().Answers.push_back(QMessageBox::No);
        close();
        EXPECT_EQ(Messages().Last().toStdString(), "Save changed session now?\r\n" + file);
        EXPECT_FALSE(page.isVisible());
        EXPECT_NE(ReadFile(file).find("ErrorsToAllow=50"), std::string::npos);

        // Answered Yes: the "Save Session" dialog offers the session's file; OK saves it.
        Messages().Clear();
        Messages().Answers.push_back(QMessageBox::Yes);
        std::string offered;
        OnModal([&](QWidget* d) {
            offered = d->findChild<QLineEdit*>("edtSessionFile")->text().toStdString();
            QTest::mouseClick(d->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        }, "Save Session");
        close();
        EXPECT_EQ(Messages().Texts.size(), 1u);
        EXPECT_EQ(offered, file);
        EXPECT_FALSE(page.isVisible());
        EXPECT_NE(ReadFile(file).find("ErrorsToAllow=7"), std::string::npos);
        EXPECT_FALSE(manager.AskSave(session.get()));
    }
    AppSessionManager = nullptr;
    SourceDBObjectFactory = nullptr;
    SessionObjectFactory = nullptr;
}
