/*
 * Checks the logon options of the Oracle, PostgreSQL and SQLite providers, each created by its
 * registered class name. The tests cover how database type names are normalised, and how an
 * option's values travel to and back from three places: registry entries, sections of a session
 * file and command-line name=value pairs. Passwords are stored enciphered with EncryptPassword,
 * and the SSH tunnel settings ride in the same entry or section. Further tests cover validation
 * messages, the field access by name that a logon form uses, and the removal of SSH key settings
 * once they are back at their defaults.
 */
#include <gtest/gtest.h>

#include <functional>

#include "db/DBLogonTestSupport.h"
#include "db/DBHelper.h"
#include "db/DBTypes.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/PasswordCipher.h"
#include "db/postgres/PostgresDBLogonOption.h"
#include "db/SSHConnection.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/UniConnection.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "db/LogonTestSupport.h"
#include "support/TestSupport.h"

using testsupport::TempDir;


TEST(DBTypes, NormalisationAndNames) {
    // Each spelling maps to one normal name, which builds the helper class name as
    // U<normal>DBHelper.T<normal>DBHelper; the provider name is a separate name, so "Microsoft SQL
    // Server" gives MsSql and "SQL Server".
    struct Case {
        std::string type, normal, provider, helperClass;
    } cases[] = {
        {"Oracle", "Oracle", "Oracle", "UOracleDBHelper.TOracleDBHelper"},
        {"PostgreSQL", "Postgres", "PostgreSQL", "UPostgresDBHelper.TPostgresDBHelper"},
        {"postgres", "Postgres", "PostgreSQL", "UPostgresDBHelper.TPostgresDBHelper"},
        {"SQLite", "Sqlite", "SQLite", "USqliteDBHelper.TSqliteDBHelper"},
        {"sqlite3", "Sqlite", "SQLite", "USqliteDBHelper.TSqliteDBHelper"},
        {"Microsoft SQL Server", "MsSql", "SQL Server", "UMsSqlDBHelper.TMsSqlDBHelper"},
        {"MySQL", "Mysql", "MySQL", "UMysqlDBHelper.TMysqlDBHelper"},
        {"dBase DBF", "DBF", "DBF", "UDBFDBHelper.TDBFDBHelper"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NormalizeDBType(c.type), c.normal) << c.type;
        EXPECT_EQ(GetProviderName(c.type), c.provider) << c.type;
        EXPECT_EQ(DBClassName(c.type, "DBHelper"), c.helperClass) << c.type;
    }
    // Every supported type has its logon option and helper registered.
    for (std::string type : {"Oracle", "PostgreSQL", "SQLite"}) {
        // MakeOption creates U<normal>DBLogonOption.T<normal>DBLogonOption by name, so this loop
        // also proves that each option class is registered.
        auto o = MakeOption(type);
        EXPECT_EQ(o->GetDBType(), type);
        EXPECT_EQ(o->GetTypeName(), type);
        EXPECT_TRUE(TRttiUtil::CreateAs<TDBHelper>(DBClassName(type, "DBHelper")));
    }
    // Each type keeps its entries under a key of its own, built from the normal type name with
    // List appended.
    EXPECT_EQ(MakeOption("Oracle")->GetRootKey(), "Software\\Quorvane\\OracleList");
    EXPECT_EQ(MakeOption("PostgreSQL")->GetRootKey(), "Software\\Quorvane\\PostgresList");
    EXPECT_EQ(MakeOption("SQLite")->GetRootKey(), "Software\\Quorvane\\SqliteList");
    // An unknown type fails only when the option is created, and the message names the class that
    // was looked for.
    try {
        MakeOption("Informix");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can not find class type: UInformixDBLogonOption.TInformixDBLogonOption");
    }
}

TEST(LogonOption, RegistryRoundTripAndRawValues) {
    TempDir dir;
    std::string store = dir.File("registry.ini");
    // With a store path the registry is kept in an ini file in the temporary folder, which the
    // test opens directly through TRegistry below.
    auto o = MakeOption("Oracle", store);
    auto& ora = static_cast<TOracleDBLogonOption&>(*o);
    ora.Username = "scott";
    ora.Password = "tiger";
    ora.SavePassword = true;
    ora.Protocol = "TCP/IP Connect";
    ora.Server = "db.example.com";
    ora.Port = "1522";
    ora.Database = "ORCL";
    ora.Mode = "SYSDBA";
    ora.UseUnicode = "True";
    ora.UseSSH = true;
    ora.SSH->SSHHost = "gate";
    ora.SSH->SSHPort = 2222;
    ora.SSH->SSHUserName = "tunnel";
    ora.SSH->SSHSavePassword = true;
    ora.SSH->SSHPassword = "ssh-pw";
    // A backslash would split a registry key, so the entry name is kept with // in its place, as
    // the check below shows, and comes back with the backslash when it is listed or loaded.
    ora.SaveToRegistry("scott@db\\x");
    // The last entry name is recorded in the store, so a fresh option opened on the same store
    // finds it through GetLastEntry.
    ora.SetLastEntry("scott@db\\x");

    TRegistry reg(store);
    ASSERT_TRUE(reg.KeyExists("Software\\Quorvane\\OracleList\\scott@db//x"));
    reg.OpenKey("Software\\Quorvane\\OracleList\\scott@db//x", false);
    // Both passwords are stored as EncryptPassword of the plain text; the booleans and the
    // UseUnicode text "True" are stored as the integer 1.
    EXPECT_EQ(reg.ReadString("Password"), EncryptPassword("tiger"));
    EXPECT_EQ(reg.ReadString("SSHPassword"), EncryptPassword("ssh-pw"));
    EXPECT_EQ(reg.ReadInteger("Save Password"), 1);
    EXPECT_EQ(reg.ReadInteger("PasswordEncrypted"), 1);
    EXPECT_EQ(reg.ReadInteger("UseUnicode"), 1);
    EXPECT_EQ(reg.ReadInteger("SSHPort"), 2222);
    EXPECT_EQ(reg.ReadString("Mode"), "SYSDBA");

    auto back = MakeOption("Oracle", store);
    auto& b = static_cast<TOracleDBLogonOption&>(*back);
    EXPECT_EQ(b.GetLastEntry(), "scott@db\\x");
    // Loading deciphers both passwords and turns the stored 1 back into the text "True".
    b.LoadFromRegistry(b.GetLastEntry());
    EXPECT_EQ(b.Username, "scott");
    EXPECT_EQ(b.Password, "tiger");
    EXPECT_TRUE(b.PasswordEncrypted);
    EXPECT_EQ(b.Protocol, "TCP/IP Connect");
    EXPECT_EQ(b.Server, "db.example.com");
    EXPECT_EQ(b.Port, "1522");
    EXPECT_EQ(b.Database, "ORCL");
    EXPECT_EQ(b.UseUnicode, "True");
    EXPECT_TRUE(b.UseSSH);
    EXPECT_EQ(b.SSH->SSHHost, "gate");
    EXPECT_EQ(b.SSH->SSHPort, 2222);
    EXPECT_EQ(b.SSH->SSHPassword, "ssh-pw");
}

TEST(LogonOption, RegistryEdgeCases) {
    TempDir dir;
    std::string store = dir.File("registry.ini");
    {
        TRegistry reg(store);
        // LastTime is no entry, and the listing below leaves it out.
        reg.OpenKey("\\Software\\Quorvane\\PostgresList\\LastTime", true);
        // The $slash$ marker in this name is read back as a backslash when listed.
        reg.OpenKey("\\Software\\Quorvane\\PostgresList\\old_$slash$_entry", true);
        // An entry written without the values that later versions added.
        reg.OpenKey("\\Software\\Quorvane\\PostgresList\\bare", true);
        reg.WriteString("Username", "u");
        // UseSSH without its port: the load fails as the registry does.
        reg.OpenKey("\\Software\\Quorvane\\PostgresList\\broken", true);
        reg.WriteBool("UseSSH", true);
        // A stored password that is not hexadecimal.
        reg.OpenKey("\\Software\\Quorvane\\PostgresList\\garbled", true);
        reg.WriteBool("PasswordEncrypted", true);
        reg.WriteString("Password", "not-hex!");
    }
    auto o = MakeOption("PostgreSQL", store);
    auto& pg = static_cast<TPostgresDBLogonOption&>(*o);
    pg.Username = "u";
    pg.Password = "kept-out";
    pg.SavePassword = false;
    pg.SaveToRegistry("u@h\\1");

    auto entries = pg.ListEntries();
    std::sort(entries.begin(), entries.end());
    // The listing is sorted before the compare so the test does not depend on the order it comes
    // in.
    EXPECT_EQ(entries, (std::vector<std::string>{"bare", "broken", "garbled", "old\\entry", "u@h\\1"}));

    TRegistry reg(store);
    reg.OpenKey("\\Software\\Quorvane\\PostgresList\\u@h//1", false);
    EXPECT_EQ(reg.ReadString("Password"), "");  // SavePassword off: not kept
    EXPECT_FALSE(reg.ValueExists("SSHHost"));    // no tunnel: no SSH values

    pg.LoadFromRegistry("bare");
    EXPECT_EQ(pg.Username, "u");
    // Values missing from an old entry take defaults: UseUnicode "0", both password flags off and
    // an empty port.
    EXPECT_EQ(pg.UseUnicode, "0");
    EXPECT_FALSE(pg.SavePassword);
    EXPECT_FALSE(pg.PasswordEncrypted);
    EXPECT_EQ(pg.Port, "");
    EXPECT_THROW(pg.LoadFromRegistry("broken"), Exception);
    try {
        // A password flagged as enciphered but not hexadecimal is not taken as plain text; the
        // cipher's error reaches the caller unchanged.
        pg.LoadFromRegistry("garbled");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
}

TEST(LogonOption, SessionFileSection) {
    TempDir dir;
    std::string file = dir.File("job.uld");
    auto o = MakeOption("Oracle");
    auto& ora = static_cast<TOracleDBLogonOption&>(*o);
    ora.Username = "scott";
    ora.Password = "tiger";
    ora.SavePassword = false;  // a session file keeps the password anyway
    ora.Protocol = "OCI Connect";
    ora.Server = "";
    ora.Port = "1521";
    ora.Database = "ORCL";
    ora.Mode = "Normal";
    ora.UseUnicode = "False";
    // The section is written in a fixed key order, common keys (password flags, UseUnicode,
    // UseSSH, DBType) before the type's own fields, with \r\n line ends.
    ora.SaveToIni(file, "SourceDB");
    std::string text = testsupport::ReadFile(file);
    EXPECT_EQ(text,
              "[SourceDB]\r\nSavePassword=0\r\nPasswordEncrypted=1\r\nPassword=" + EncryptPassword("tiger") +
                  "\r\nUseUnicode=False\r\nUseSSH=0\r\nDBType=Oracle\r\nUsername=scott\r\nProtocol=OCI Connect\r\n"
                  "Server=\r\nPort=1521\r\nDatabase=ORCL\r\nMode=Normal\r\n");
    // The plain password appears nowhere in the file.
    EXPECT_EQ(text.find("tiger"), std::string::npos);

    auto back = MakeOption("Oracle");
    back->LoadFromIni(file, "SourceDB");
    auto& b = static_cast<TOracleDBLogonOption&>(*back);
    EXPECT_EQ(b.Password, "tiger");
    EXPECT_EQ(b.Database, "ORCL");
    EXPECT_EQ(b.UseUnicode, "False");

    // Defaults of a section that holds nothing.
    struct Case {
        std::string type, field, value;
    } defaults[] = {{"Oracle", "Port", "1521"}, {"PostgreSQL", "Port", "5432"}, {"SQLite", "Database", ""}};
    // The Empty section does not exist, so every key falls back to its default: the password set
    // just before is cleared, SSH is off, and Port becomes 1521 for Oracle and 5432 for
    // PostgreSQL.
    for (const auto& c : defaults) {
        auto d = MakeOption(c.type);
        d->Password = "x";
        d->LoadFromIni(file, "Empty");
        EXPECT_EQ(d->Password, "");
        EXPECT_FALSE(d->UseSSH);
        if (c.type == "Oracle") EXPECT_EQ(static_cast<TOracleDBLogonOption&>(*d).Port, c.value);
        if (c.type == "PostgreSQL") EXPECT_EQ(static_cast<TPostgresDBLogonOption&>(*d).Port, c.value);
    }

    // SSH keys with their defaults; a garbled stored password names the fault.
    testsupport::WriteFile(file,
                           "[A]\r\nUseSSH=1\r\nSSHHost=gate\r\nDBType=PostgreSQL\r\n"
                           "[B]\r\nPasswordEncrypted=1\r\nPassword=12345678ZZ\r\n");
    auto pg = MakeOption("PostgreSQL");
    pg->LoadFromIni(file, "A");
    EXPECT_TRUE(pg->UseSSH);
    EXPECT_EQ(pg->SSH->SSHHost, "gate");
    // Missing SSH keys take port 22, password authentication and no key or known-hosts file.
    EXPECT_EQ(pg->SSH->SSHPort, 22);
    EXPECT_EQ(pg->SSH->SSHAuthentication, "Password");
    EXPECT_EQ(pg->SSH->SSHPrivateKeyFile, "");
    EXPECT_EQ(pg->SSH->SSHKnownHostsFile, "");
    try {
        // Section B flags the password as enciphered, but it holds a non-hex character, so the
        // load throws instead of keeping the text.
        pg->LoadFromIni(file, "B");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Error: not a Hex String");
    }
    // SSH password written enciphered whatever SSHSavePassword says.
    pg->UseSSH = true;
    pg->SSH->SSHSavePassword = false;
    pg->SSH->SSHPassword = "pw2";
    pg->Password = "";
    pg->SaveToIni(file, "C");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("C", "SSHPassword"), EncryptPassword("pw2"));
    EXPECT_EQ(ini.ReadString("C", "Password"), "");
    EXPECT_EQ(ini.ReadString("C", "DBType"), "PostgreSQL");
    EXPECT_FALSE(ini.ValueExists("C", "SSHAuthentication"));  // password logons keep the six keys
    EXPECT_FALSE(ini.ValueExists("C", "SSHPrivateKeyFile"));

    // A key logon with a known-host file of its own travels to the tunnel and back.
    pg->SSH->SSHAuthentication = "PublicKey";
    pg->SSH->SSHPrivateKeyFile = "/keys/id_ed25519";
    pg->SSH->SSHKnownHostsFile = "/etc/sheetmere/known_hosts";
    pg->SaveToIni(file, "D");
    auto key = MakeOption("PostgreSQL");
    key->LoadFromIni(file, "D");
    EXPECT_EQ(key->SSH->SSHAuthentication, "PublicKey");
    EXPECT_EQ(key->SSH->SSHPrivateKeyFile, "/keys/id_ed25519");
    EXPECT_EQ(key->SSH->SSHKnownHostsFile, "/etc/sheetmere/known_hosts");
    TSSHConnection tunnel;
    TUniConnection connection;
    // ApplyTo copies the SSH settings loaded from section D into the tunnel, the password among
    // them as plain text.
    key->ApplyTo(connection, &tunnel);
    EXPECT_EQ(tunnel.AuthenticationKind, "PublicKey");
    EXPECT_EQ(tunnel.PrivateKeyFile, "/keys/id_ed25519");
    EXPECT_EQ(tunnel.KnownHostsFile, "/etc/sheetmere/known_hosts");
    EXPECT_EQ(tunnel.SSHPassword, "pw2");
}

TEST(LogonOption, CommandLineValues) {
    auto ora = MakeOption("Oracle");
    auto& o = static_cast<TOracleDBLogonOption&>(*ora);
    // A type-prefixed name wins over the plain one, so username=ignored loses to oracle_username;
    // values are trimmed and the mode is lower-cased.
    o.LoadFromParams(Params({"oracle_username= scott ", "username=ignored", "password=tiger", "oracle_database=ORCL",
                             "oracle_mode=SYSDBA", "unicode=True"}));
    EXPECT_EQ(o.Username, "scott");
    EXPECT_EQ(o.Password, "tiger");
    EXPECT_EQ(o.Database, "ORCL");
    EXPECT_EQ(o.Mode, "sysdba");
    EXPECT_EQ(o.UseUnicode, "True");
    // A load does not keep earlier values: unicode missing gives "False" and mode missing gives an
    // empty mode.
    o.LoadFromParams(Params({"database=ORCL"}));
    EXPECT_EQ(o.UseUnicode, "False");
    EXPECT_EQ(o.Mode, "");

    auto pg = MakeOption("PostgreSQL");
    auto& p = static_cast<TPostgresDBLogonOption&>(*pg);
    p.LoadFromParams(Params({"server=h", "postgres_port=5433", "database=d", "POSTGRES_USERNAME=u", "password=pw"}));
    EXPECT_EQ(p.Server, "h");
    EXPECT_EQ(p.Port, "5433");
    EXPECT_EQ(p.Database, "d");
    EXPECT_EQ(p.Username, "u");
    EXPECT_EQ(p.Password, "pw");
    p.LoadFromParams(Params({"server=h"}));
    // Port missing: PostgreSQL falls back to 5432.
    EXPECT_EQ(p.Port, "5432");
    // Every PostgreSQL value is written with the postgres_ prefix, double-quoted and after a
    // space, the empty ones included.
    EXPECT_EQ(pg->GetParamsText(),
              " postgres_server=\"h\" postgres_port=\"5432\" postgres_database=\"\" postgres_username=\"\""
              " postgres_password=\"\"");

    auto lite = MakeOption("SQLite");
    lite->LoadFromParams(Params({"database=/tmp/a.db"}));
    EXPECT_EQ(static_cast<TSqliteDBLogonOption&>(*lite).Database, "/tmp/a.db");
    // sqlite_database wins over database whatever their order, and SQLite writes only its
    // database.
    lite->LoadFromParams(Params({"sqlite_database=/tmp/b.db", "database=/tmp/a.db"}));
    EXPECT_EQ(lite->GetParamsText(), " sqlite_database=\"/tmp/b.db\"");

    // Command-line fragment: five pairs; what the shell would change inside quotes is escaped.
    o.Username = "scott";
    o.Password = "ti\"g$er's\\";
    o.Protocol = "TCP/IP Connect";
    o.Server = "h";
    o.Port = "1521";
    o.Database = "XE";
    o.Mode = "Normal";
    o.UseUnicode = "True";
    EXPECT_EQ(o.GetParamsText(),
              " oracle_username=\"scott\" oracle_password=\"ti\\\"g\\$er's\\\\\" oracle_database=\"h:1521:XE\""
              " oracle_mode=\"Normal\" oracle_unicode=\"True\"");
    std::string out;
    // The shell expands the fragment in a for loop that prints each word, so the password must
    // come out exactly as it was set.
    testsupport::Run("for a in" + o.GetParamsText() + "; do echo \"$a\"; done", &out);
    EXPECT_NE(out.find("oracle_password=ti\"g$er's\\\n"), std::string::npos) << out;
    o.Protocol = "OCI Connect";
    // With OCI Connect the database is written alone, without server and port.
    EXPECT_NE(o.GetParamsText().find(" oracle_database=\"XE\" "), std::string::npos);
}

TEST(LogonOption, Validate) {
    struct Case {
        std::string type;
        std::vector<std::string> params;
        std::string message;
    } cases[] = {
        {"Oracle", {"password=p", "database=d"}, "Please enter Username."},
        {"Oracle", {"username=u", "database=d"}, "Please enter Password."},
        {"Oracle", {"username=u", "password=p"}, "Please input Database"},
        {"Oracle", {"username=u", "password=p", "database=d"}, ""},
        {"PostgreSQL", {"server=h", "database=d"}, "Please enter Username."},
        {"PostgreSQL", {"username=u", "database=d"}, "Please input Server"},
        {"PostgreSQL", {"username=u", "server=h"}, "Please input Database"},
        {"PostgreSQL", {"username=u", "server=h", "database=d"}, ""},
        {"SQLite", {}, "Please input Database"},
        {"SQLite", {"database=/x.db"}, ""},
    };
    for (const auto& c : cases) {
        auto o = MakeOption(c.type);
        o->LoadFromParams(Params(c.params));
        // Each case leaves out one value and expects the first missing one, in the order checked,
        // to be named: Oracle needs a password, PostgreSQL and SQLite do not, and ErrorMessage
        // stays empty when Validate succeeds.
        EXPECT_EQ(o->Validate(), c.message.empty()) << c.type << " " << c.message;
        EXPECT_EQ(o->ErrorMessage, c.message);
    }
}

// The fields a form shows read and set the values the stores keep: a value set by a
// field's name is the one the session section holds under that key.
TEST(LogonOption, FieldsReadAndSetTheStoredValues) {
    TempDir dir;
    for (const char* type : {"Oracle", "PostgreSQL", "SQLite"}) {
        auto o = MakeOption(type);
        for (const TLogonField& f : o->LogonFields()) {
            // A flag gets "False" and any other field a text built from its id, so every value
            // differs and a mix-up between two fields would show.
            std::string value = f.Kind == TLogonFieldKind::Flag ? "False" : "v-" + f.Id;
            o->SetFieldValue(f.Name, value);
            EXPECT_EQ(o->GetFieldValue(f.Name), value) << type << " " << f.Id;
        }
        // An unknown field name reads as an empty value instead of throwing.
        EXPECT_EQ(o->GetFieldValue("NoSuchField"), "");
        std::string file = dir.File(std::string(type) + ".ini");
        o->SaveToIni(file, "SourceDB");
        auto back = MakeOption(type);
        back->LoadFromIni(file, "SourceDB");
        for (const TLogonField& f : o->LogonFields()) {
            if (f.Kind == TLogonFieldKind::Flag) continue;  // a flag is stored as a number
            EXPECT_EQ(back->GetFieldValue(f.Name), o->GetFieldValue(f.Name)) << type << " " << f.Id;
        }
    }
}

// A logon saved again after it went from key to password authentication keeps nothing of
// the key logon, in a session file and in the registry alike.
TEST(LogonOption, KeysBackAtTheirDefaultAreRemoved) {
    TempDir dir;
    std::string store = dir.File("registry.ini");
    std::string file = dir.File("job.uld");
    for (bool registry : {false, true}) {
        SCOPED_TRACE(registry ? "registry" : "session file");
        auto o = MakeOption("PostgreSQL", store);
        o->UseSSH = true;
        o->SSH->SSHHost = "gate";
        o->SSH->SSHAuthentication = "PublicKey";
        o->SSH->SSHPrivateKeyFile = "/keys/id_ed25519";
        o->SSH->SSHKnownHostsFile = "/etc/sheetmere/known_hosts";
        // The same steps run once for each store; the second save must remove the key settings the
        // first one wrote, not just leave them untouched.
        auto save = [&] { registry ? o->SaveToRegistry("me@gate") : o->SaveToIni(file, "SourceDB"); };
        save();
        o->SSH->SSHAuthentication = "Password";
        o->SSH->SSHPrivateKeyFile.clear();
        o->SSH->SSHKnownHostsFile.clear();
        o->SSH->SSHPassword = "pw";
        save();
        auto back = MakeOption("PostgreSQL", store);
        registry ? back->LoadFromRegistry("me@gate") : back->LoadFromIni(file, "SourceDB");
        EXPECT_EQ(back->SSH->SSHAuthentication, "Password");
        EXPECT_EQ(back->SSH->SSHPrivateKeyFile, "");
        EXPECT_EQ(back->SSH->SSHKnownHostsFile, "");
        EXPECT_EQ(back->SSH->SSHHost, "gate");
        // The whole stored text is searched, so a key left behind even with an empty value fails
        // the test.
        std::string text = testsupport::ReadFile(registry ? store : file);
        for (const char* key : {"SSHAuthentication", "SSHPrivateKeyFile", "SSHKnownHostsFile"})
            EXPECT_EQ(text.find(key), std::string::npos) << key << "\n" << text;
    }
}
