/*
 * Checks how the Oracle logon option exchanges settings with a TUniConnection. ReadFromConnection
 * splits the Server text into protocol, host, port and database and turns ConnectMode into a mode
 * name, and ApplyToConnection builds the connection back from these fields. The test also covers
 * values loaded from command-line parameters, the entry name and the description.
 */
#include <gtest/gtest.h>

#include <functional>

#include "db/DBLogonTestSupport.h"
#include "db/DBHelper.h"
#include "db/DBTypes.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/PasswordCipher.h"
#include "db/UniConnection.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "db/LogonTestSupport.h"
#include "support/TestSupport.h"

using testsupport::TempDir;


TEST(LogonOption, OracleConnectionExchange) {
    auto option = MakeOption("Oracle");
    // The cast holds because MakeOption("Oracle") yields the Oracle option type.
    auto& o = static_cast<TOracleDBLogonOption&>(*option);
    struct Case {
        // A plain name reads as an OCI Connect database, while host:port:service is split into a
        // TCP/IP Connect.
        std::string server, protocol, host, port, database;
    } cases[] = {
        {"ORCL", "OCI Connect", "", "", "ORCL"},
        {"db.example.com:1521:XEPDB1", "TCP/IP Connect", "db.example.com", "1521", "XEPDB1"},
    };
    for (const auto& c : cases) {
        TUniConnection conn;
        conn.Username = "scott";
        conn.Password = "tiger";
        conn.Server = c.server;
        conn.SpecificOptions["ConnectMode"] = "cmSysOper";
        o.ReadFromConnection(conn);
        EXPECT_EQ(o.Protocol, c.protocol);
        EXPECT_EQ(o.Server, c.host);
        EXPECT_EQ(o.Port, c.port);
        EXPECT_EQ(o.Database, c.database);
        EXPECT_EQ(o.Mode, "sysoper");
        TUniConnection again;
        o.ApplyToConnection(again);
        EXPECT_EQ(again.Server, c.server);
        EXPECT_EQ(again.Username, "scott");
        EXPECT_EQ(again.SpecificOptions["ConnectMode"], "cmSysOper");
        // Direct is "True" only for TCP/IP Connect.
        EXPECT_EQ(again.SpecificOptions["Direct"], c.protocol == "OCI Connect" ? "False" : "True");
    }
    // A database value holding two colons is the server text as it stands.
    o.Protocol = "OCI Connect";
    // Even under OCI Connect, this value goes out as the server unchanged, with Direct "True".
    o.Database = "h2:1600:SVC";
    struct ModeCase {
        std::string mode, connectMode;
    } modes[] = {{"SYSOPER", "cmSysOper"}, {"sysdba", "cmSysDBA"}, {"", "cmNormal"}, {"other", "cmNormal"}};
    for (const auto& m : modes) {
        o.Mode = m.mode;
        TUniConnection conn;
        o.ApplyToConnection(conn);
        EXPECT_EQ(conn.Server, "h2:1600:SVC");
        EXPECT_EQ(conn.SpecificOptions["Direct"], "True");
        EXPECT_EQ(conn.SpecificOptions["ConnectMode"], m.connectMode) << m.mode;
    }
    // Command-line values set no protocol: a plain database value is a TNS alias.
    o.LoadFromParams(Params({"username=scott", "password=tiger", "database=PROD"}));
    o.Protocol.clear();
    o.Server.clear();
    TUniConnection conn;
    o.ApplyToConnection(conn);
    EXPECT_EQ(conn.Server, "PROD");
    EXPECT_EQ(conn.SpecificOptions["UseUnicode"], "False");
    EXPECT_EQ(conn.SpecificOptions["CharLength"], "1");
    // The port and database are appended only when the connection carries them, as with 5432 and
    // "d" next.
    EXPECT_EQ(o.GetEntryName(conn), "scott@PROD");
    conn.Port = 5432;
    conn.Database = "d";
    EXPECT_EQ(o.GetEntryName(conn), "scott@PROD:5432:d");
    EXPECT_EQ(o.GetDescription(), "DBType: Oracle, UseSSH: 0, UseUnicode: False");
}

