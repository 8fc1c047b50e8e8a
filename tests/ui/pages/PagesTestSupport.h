#pragma once
// What the target page tests share: the demo database as the source of the sessions they
// make, and a home folder of their own (the set page makes its folder under Documents).
#include <cstdlib>
#include <string>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/DBConvertObjectFactory.h"
#include "platform/Folders.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"

namespace pagetest {

struct TDemoSource {
    testsupport::TempDir Dir;
    TDBObjectFactory DB{"SQLite"};
    TDBConvertObjectFactory Convert;
    TTablomirSessionObjectFactory Sessions;
    TConvertSessionObjectFactory* SavedSessions = SessionObjectFactory;
    TDBObjectFactory* SavedDB = SourceDBObjectFactory;
    TDBConvertObjectFactory* SavedConvert = SourceConvertObjectFactory;
    std::string SavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";

    TDemoSource() {
        testsupport::MakeSqliteFile(Dir.File("demo.db"),
                                    testsupport::ReadFile(testsupport::SourceDir() + "/examples/demo.sql"));
        TNameValueList values;
        values.Add("database", Dir.File("demo.db"));
        DB.GetLogon()->LogonFromParams(values);
        Convert.SetConnection(DB.Connection());
        SourceDBObjectFactory = &DB;
        SourceConvertObjectFactory = &Convert;
        SessionObjectFactory = &Sessions;
        setenv("HOME", Dir.Path().c_str(), 1);
        ForceDirectories(Documents());
    }
    ~TDemoSource() {
        SourceDBObjectFactory = SavedDB;
        SourceConvertObjectFactory = SavedConvert;
        SessionObjectFactory = SavedSessions;
        setenv("HOME", SavedHome.c_str(), 1);
    }
    std::string Documents() const { return Dir.Path() + "/Documents"; }
};

}  // namespace pagetest
