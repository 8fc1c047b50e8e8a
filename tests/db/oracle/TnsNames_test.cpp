/*
 * Checks the handling of tnsnames.ora: ParseTnsAliases turns file text into a list of alias names,
 * GetTnsNamesFile picks the file from the TNS_ADMIN and ORACLE_HOME variables, LoadTnsAliases
 * fills a list from that file, and OciConnectHint gives advice text for the OCI protocol when no
 * Oracle home is set. The lookup test changes the process environment step by step, so each
 * expectation depends on the files written and the variables set before it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "db/DBLogonTestSupport.h"
#include "db/oracle/OracleHome.h"
#include "support/TestSupport.h"

using testsupport::TempDir;

// A ".WORLD" suffix is dropped whatever its case ("B.world" gives "B"), while other dotted names
// such as "PROD.EXAMPLE.COM" stay whole. Lines starting with "#", even indented ones, are skipped,
// and so is a comment after an entry.
TEST(TnsNames, Aliases) {
    struct Case {
        std::string text;
        std::vector<std::string> aliases;
    } cases[] = {
        {"ORCL.WORLD = (DESCRIPTION = (ADDRESS = (HOST = h)(PORT = 1521)))", {"ORCL"}},
        {"PROD.EXAMPLE.COM =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = p)(PORT = 1521))\n"
         "    (CONNECT_DATA = (SERVICE_NAME = prod)))\n",
         {"PROD.EXAMPLE.COM"}},
        {"MY-DB = (DESCRIPTION = (ADDRESS = (HOST = x)))", {"MY-DB"}},
        {"# OLD = (DESCRIPTION = (ADDRESS = (HOST = o)))\n  #X = (y)\nNEW = (DESCRIPTION = (ADDRESS = (HOST = n)))",
         {"NEW"}},
        {"A = (D = (HOST = a))\nB.world = (D = (HOST = b)) # trailing comment\nC2 = (D=(X=1))", {"A", "B", "C2"}},
        // Malformed: an unclosed parenthesis swallows the rest; a stray ")" stops the reading.
        {"A = (D = (HOST = a)\nB = (D = (HOST = b))", {"A"}},
        {"A = (D = 1))\nB = (D = 2)", {"A"}},
        {"= = (", {}},
        {"", {}},
    };
    // The case text is streamed so that a failure shows which input went wrong.
    for (const auto& c : cases) EXPECT_EQ(ParseTnsAliases(c.text), c.aliases) << c.text;
}

// The search order is checked by adding files one at a time: net80/admin is used while it is the
// only file, network/admin wins once it exists, and the TNS_ADMIN folder wins over both once it
// holds a file.
TEST(TnsNames, FileLookup) {
    TempDir dir;
    std::string admin = dir.File("admin"), home = dir.File("home");
    std::filesystem::create_directories(admin);
    std::filesystem::create_directories(home + "/network/admin");
    std::filesystem::create_directories(home + "/net80/admin");
    testsupport::WriteFile(home + "/net80/admin/tnsnames.ora", "OLD80 = (D = 1)\n");
    TScopedEnv tns("TNS_ADMIN", admin);
    TScopedEnv oh("ORACLE_HOME", home);

    // "KEPT" shows that loading replaces the list rather than appending to it.
    std::vector<std::string> aliases{"KEPT"};
    EXPECT_EQ(GetTnsNamesFile(), home + "/net80/admin/tnsnames.ora");
    testsupport::WriteFile(home + "/network/admin/tnsnames.ora", "HOMEDB = (D = 1)\n");
    EXPECT_EQ(GetTnsNamesFile(), home + "/network/admin/tnsnames.ora");
    testsupport::WriteFile(admin + "/tnsnames.ora", "ADMINDB = (D = 1)\nSECOND = (D = 2)\n");
    LoadTnsAliases(aliases);
    EXPECT_EQ(aliases, (std::vector<std::string>{"ADMINDB", "SECOND"}));

    // With neither a TNS folder file nor an Oracle home the list stays as it was.
    TScopedEnv noTns("TNS_ADMIN", dir.File("missing"));
    unsetenv("ORACLE_HOME");
    // An empty path means that neither place has a file.
    EXPECT_EQ(GetTnsNamesFile(), "");
    LoadTnsAliases(aliases);
    EXPECT_EQ(aliases, (std::vector<std::string>{"ADMINDB", "SECOND"}));
}

// The hint is expected only for the "OCI Connect" protocol with ORACLE_HOME unset; any other
// protocol, or a set home, gives an empty string.
TEST(TnsNames, OciConnectHint) {
    TScopedEnv home("ORACLE_HOME", "");
    unsetenv("ORACLE_HOME");
    EXPECT_EQ(OciConnectHint("OCI Connect"),
              "\nCan not connect with protocol \"OCI Connect\", please try with protocol \"TCP/IP Connect\".");
    EXPECT_EQ(OciConnectHint("TCP/IP Connect"), "");
    setenv("ORACLE_HOME", "/opt/oracle", 1);
    EXPECT_EQ(OciConnectHint("OCI Connect"), "");
}
