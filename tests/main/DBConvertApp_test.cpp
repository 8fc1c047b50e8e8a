// The application object's database information and the window's change of database type.
#include <gtest/gtest.h>

#include "automation/LogonBatchFileCreator.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "db/UniConnection.h"
#include "main/Sheetmere.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"

TEST(DBConvertApp, DatabaseInformationAndSystemInfoNameTheConnectedServer) {
    testsupport::TempDir dir;
    std::string db = dir.File("info.db");
    testsupport::MakeSqliteFile(db, "create table t (a int);");
    char name[] = "sheetmere";
    char* argv[] = {name, nullptr};
    auto app = TSheetmere::Create(1, argv);
    EXPECT_EQ(SourceDBObjectFactory->GetDBType(), "Oracle");
    EXPECT_EQ(app->GetSourceDBInfo(), "");  // not connected: nothing to tell
    std::string info;
    app->GetSystemInfo(info);
    EXPECT_EQ(info.find("Source DB Version: "), std::string::npos);

    // The logon dialog's type choice: SQLite becomes the source, and the batch files follow it.
    TDBObjectFactory* oracle = SourceDBObjectFactory;
    app->ChangeSourceDBType("SQLite");
    ASSERT_NE(SourceDBObjectFactory, oracle);
    EXPECT_EQ(SourceDBObjectFactory->GetDBType(), "SQLite");
    EXPECT_EQ(app->BatchFileCreator()->SourceLogonOption, SourceDBObjectFactory->GetLogon()->GetOption());
    ASSERT_TRUE(SourceDBObjectFactory->GetLogon()->LogonFromParams(TNameValueList::FromLines({"sqlite_database=" + db})));
    std::string text = app->GetSourceDBInfo();
    EXPECT_EQ(text.rfind("[Source DB]\r\nDB Type: SQLite\r\nVersion: SQLite 3.", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_EQ(app->GetDestDBInfo(), "");
    app->GetSystemInfo(info);
    EXPECT_NE(info.find("\r\nSource DB Version: SQLite 3."), std::string::npos) << info;

    // Back to Oracle: the first factory again (the connection of the one left is closed).
    TDBObjectFactory* sqlite = SourceDBObjectFactory;
    app->ChangeSourceDBType("Oracle");
    EXPECT_EQ(SourceDBObjectFactory, oracle);
    app->ChangeSourceDBType("sqlite");
    EXPECT_EQ(SourceDBObjectFactory, sqlite);
    EXPECT_FALSE(sqlite->Connection()->Connected());
    EXPECT_NE(testsupport::ErrorOf([&] { app->ChangeSourceDBType("Informix"); }), "");
    EXPECT_EQ(SourceDBObjectFactory, sqlite);  // an unknown type changes nothing
}
