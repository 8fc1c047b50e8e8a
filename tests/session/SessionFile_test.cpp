/*
 * Tests how sessions are saved to and loaded from their INI-style files. It checks the keys each
 * convert type writes and their order, and that a file reloads equal and unmodified. It checks
 * that foreign sections and keys survive with a .bak of the old content, and that code-page files
 * are read and rewritten as UTF-8. Legacy keys and sections, value edge cases, quoted lists,
 * save-dialog name rules and refusal of unrecognised files are covered too. The fixture points
 * HOME, XDG_CONFIG_HOME and the recent-session store into a per-test temp dir. KeysOf reads a
 * saved file as raw text, so key order can be checked apart from the loader.
 */
#include <filesystem>
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Utf8Text.h"
#include "platform/Folders.h"
#include "platform/Registry.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/MyIniFile.h"
#include "session/QuerySourceOptions.h"
#include "session/SessionManager.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {
// Every test gets its own home, so documents, registry store and settings stay in it.
class SessionFiles : public ::testing::Test {
protected:
    // The recent-session store is set to registry.ini in the temp dir; the TMruList in the backup
    // test reads the same file.
    void SetUp() override {
        setenv("HOME", Dir.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (Dir.Path() + "/.config").c_str(), 1);
        TTaskSession::SetRecentStoreFile(Dir.File("registry.ini"));
    }
    TempDir Dir;
    TTablomirSessionObjectFactory Factory;
};

// The keys in the order they appear in the section of a file.
std::vector<std::string> KeysOf(const std::string& file, const std::string& section) {
    // Splits on '\n' and trims, so "\r\n" endings leave no '\r'; a line starting with '[' switches
    // collecting on or off by a case-insensitive match of the section name, and only lines holding
    // '=' add a key, in file order with duplicates kept.
    std::vector<std::string> keys;
    std::string text = ReadFile(file), line;
    bool in = false;
    for (size_t b = 0; b < text.size();) {
        size_t e = text.find('\n', b);
        line = sm::Trim(text.substr(b, e == std::string::npos ? std::string::npos : e - b));
        // Moves past the newline, or to the end when the last line has none, so the loop always
        // ends.
        b = e == std::string::npos ? text.size() : e + 1;
        if (!line.empty() && line[0] == '[') {
            in = sm::SameText(line, "[" + section + "]");
            continue;
        }
        auto eq = line.find('=');
        if (in && eq != std::string::npos) keys.push_back(line.substr(0, eq));
    }
    return keys;
}

// Values carry spaces, '#' and '/', so the writer's quoting and Fields encoding are exercised.
void FillSingleDest(TFileDestOptions* d) {
    d->DestFile() = "/tmp/out #yyyy#.xlsx";
    d->Encoding() = "UTF-8";
    auto* x = static_cast<TExcelExportOptions*>(d->ExportOptions());
    x->SheetName = "Sheet A";
    x->SaveType = "Replace";
    x->RecordLimit = 1000;
    x->ReplaceExistFile = true;
    // The later arguments feed DateFormats and NullIfs for the column, as the legacy and quoting
    // tests check.
    d->AddDestColumn("ID", "", "", false);
    d->AddDestColumn("HIRED", "yyyy-mm-dd", "N/A", false);
}

// Fills the rows-select and misc models, whose five keys come last in every file.
void FillCommon(TConvertSession& s) {
    s.RowsSelectOptions()->LoadRowsType = "Part";
    s.RowsSelectOptions()->LoadRows = 5;
    s.RowsSelectOptions()->SkipRows = 2;
    s.MiscOptions()->ErrorsToAllow = 7;
    s.MiscOptions()->LogFile = "/tmp/run log.txt";
}

// Column indexes out of order with their names, so a reload that sorts or renumbers them fails
// Equals.
void FillSource(TSourceOptions* src) {
    src->Columns = {"3", "1"};
    src->SelectedColumnNames = {"D", "B"};
    src->MapColumns = true;
}
}  // namespace

// The expected key list is head, then the per-type middle, then the single-dest keys unless the
// dest is a set, then tail; for the set-to-set type the contain keys sit in the middle instead.
TEST_F(SessionFiles, EveryKeyOfEveryConvertTypeRoundTripsInModelOrder) {
    const std::vector<std::string> singleDest = {"DestFile", "Encoding", "SheetName", "SaveType", "RecordLimit",
                                                 "ReplaceExistFile", "Fields"};
    const std::vector<std::string> tail = {"LoadRowsType", "LoadRows", "SkipRows", "ErrorsToAllow", "LogFile"};
    const std::vector<std::string> head = {"ConvertType", "SourceType", "DestType", "SourceStoreType"};
    struct Case {
        std::string convertType, ext;
        std::vector<std::string> middle;
    } cases[] = {
        {"TableToExcel", "uld",
         {"Columns", "SelectedColumnNames", "MapColumns", "SourceSchema", "ShowViews", "SourceTable"}},
        {"QueryToExcel", "ulq", {"Columns", "SelectedColumnNames", "MapColumns", "Sql"}},
        {"TableSetToExcel", "uls",
         {"SourceSchema", "ShowViews", "SelectedItems", "Columns", "SelectedColumnNames", "MapColumns", "SourceTable"}},
        {"TableSetToExcelSet", "ula",
         {"SourceSchema", "ShowViews", "SelectedItems", "Columns", "SelectedColumnNames", "MapColumns", "SourceTable",
          "DestFolder", "DestFile", "Encoding", "FileType", "StoreType", "RecordLimit", "IncludeAllSourceItems"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.convertType);
        auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType(c.convertType));
        FillCommon(*s);
        TSourceOptions* src = s->SourceSetOptions()->Source();
        FillSource(src);
        // Table sources get a schema, views shown and an item name; a query source gets SQL with
        // CRLF line breaks.
        if (auto* t = dynamic_cast<TTableSourceOptions*>(src)) {
            t->SetSchema("HR");
            t->SchemaOptions().ShowViews = true;
            t->SetItemName("EMP");
        }
        if (auto* q = dynamic_cast<TQuerySourceOptions*>(src)) q->Sql() = "select a,\r\n b from t\r\n where 1=1;";
        auto* nsrc = dynamic_cast<TNItemSourceSetOptions*>(s->SourceSetOptions());
        // Set sources keep schema and selected items in the choice; the items include a space and
        // a quote to exercise list quoting.
        if (nsrc) {
            auto* choice = static_cast<TSchemaChoiceOptions*>(nsrc->Choice());
            choice->SchemaOptions().SourceSchema = "HR";
            choice->SchemaOptions().ShowViews = true;
            choice->ItemsOptions().SelectedItems = {"EMP", "DEPT X", "a\"b"};
            static_cast<TTableSourceOptions*>(src)->SetItemName("EMP");
        }
        // A set destination keeps folder, file, encoding, type, store type and limit in its
        // contain options, and every map item is included.
        if (auto* nd = dynamic_cast<TNItemDestSetOptions*>(s->DestSetOptions())) {
            auto* c2 = static_cast<TExcelDestSetContainOptions*>(nd->Contain());
            c2->DestFolder = "/tmp/out";
            c2->DestFile = "/tmp/all.xlsx";
            c2->Encoding = "Unicode";
            c2->FileType = "Xlsx (Excel 2007)";
            c2->StoreType = "1 Table 1 Sheet";
            c2->RecordLimit = 500;
            auto* map = static_cast<TNToNItemMapOptions*>(s->ItemMapOptions());
            map->Items() = {{true, "EMP", ""}, {true, "DEPT X", ""}, {true, "a\"b", ""}};
        } else {
            FillSingleDest(s->DestSetOptions()->DestOptions());
        }

        std::string file = Dir.File("s." + c.ext);
        s->SaveToFile(file);
        std::vector<std::string> expected = head;
        expected.insert(expected.end(), c.middle.begin(), c.middle.end());
        if (c.convertType != "TableSetToExcelSet") expected.insert(expected.end(), singleDest.begin(), singleDest.end());
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(KeysOf(file, "Unload"), expected);

        // The loaded session must equal the saved one and count as unmodified straight after
        // loading.
        auto loaded = Factory.OpenSession(file);
        EXPECT_EQ(loaded->ConvertTypeOptions()->ConvertType, c.convertType);
        EXPECT_TRUE(loaded->Equals(s.get()));
        EXPECT_FALSE(IsModified(loaded.get()));

        // Changing one key of any model makes the sessions differ.
        for (size_t m = 0; m < loaded->Models().size(); ++m) {
            // Models are changed by index: 0 convert type, 1 source set, 2 dest set, 3 item map, 4
            // rows, 5 misc; a fresh copy per index keeps each change alone, and any one change
            // must break Equals.
            auto other = Factory.OpenSession(file);
            if (m == 0) other->ConvertTypeOptions()->SourceStoreType = "x";
            if (m == 1) other->SourceSetOptions()->Source()->MapColumns = false;
            if (m == 2) {
                if (auto* nd = dynamic_cast<TNItemDestSetOptions*>(other->DestSetOptions()))
                    static_cast<TExcelDestSetContainOptions*>(nd->Contain())->RecordLimit = 1;
                else
                    other->DestSetOptions()->DestOptions()->DestFile() = "other.xlsx";
            }
            if (m == 3) {
                if (c.convertType != "TableSetToExcelSet") continue;  // the other maps keep nothing
                static_cast<TNToNItemMapOptions*>(other->ItemMapOptions())->Items()[1].Include = false;
            }
            if (m == 4) other->RowsSelectOptions()->SkipRows = 3;
            if (m == 5) other->MiscOptions()->LogFile = "";
            EXPECT_FALSE(other->Equals(loaded.get())) << "model " << m;
        }
    }
}

// Line breaks in SQL are stored as "{<br>}", keeping the value on one line, and both "\r\n" and a
// bare "\n" load back as "\r\n".
TEST_F(SessionFiles, MultiLineSqlIsStoredOnOneLine) {
    auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType("QueryToExcel"));
    auto* q = static_cast<TQuerySourceOptions*>(s->SourceSetOptions()->Source());
    q->Sql() = "select 1\r\nfrom t\nwhere x = ';'";
    std::string file = Dir.File("q.ulq");
    s->SaveToFile(file);
    EXPECT_NE(ReadFile(file).find("Sql=select 1{<br>}from t{<br>}where x = ';'\r\n"), std::string::npos);
    auto loaded = Factory.OpenSession(file);
    EXPECT_EQ(static_cast<TQuerySourceOptions*>(loaded->SourceSetOptions()->Source())->Sql(),
              "select 1\r\nfrom t\r\nwhere x = ';'");
    // Only one final ";" is removed for the run.
    q->Sql() = "  select 1;; ";
    // RunSql also trims the surrounding blanks: "  select 1;; " gives "select 1;".
    EXPECT_EQ(q->RunSql(), "select 1;");
}

// Saving rewrites only the session's own keys; comment lines, other sections and unknown keys
// inside Unload stay, and the previous file is copied byte for byte to file plus ".bak".
TEST_F(SessionFiles, SavingKeepsForeignSectionsAndKeysAndMakesBackup) {
    std::string file = Dir.File("keep.uld");
    std::string before =
        "; comment line\r\n[SourceDB]\r\nDBType=Oracle\r\nUsername=scott\r\n[Unload]\r\nConvertType=TableToExcel\r\n"
        "SourceType=Table\r\nDestType=Excel\r\nMyOwnKey=keep me\r\nSourceTable=OLD\r\n[TargetDB]\r\nX=1\r\n";
    WriteFile(file, before);
    auto s = Factory.OpenSession(file);
    static_cast<TTableSourceOptions*>(s->SourceSetOptions()->Source())->SetItemName("NEW");
    s->SaveToFile(file);
    EXPECT_EQ(ReadFile(file + ".bak"), before);
    std::string after = ReadFile(file);
    for (const char* kept : {"; comment line\r\n", "[SourceDB]\r\nDBType=Oracle\r\nUsername=scott\r\n",
                             "MyOwnKey=keep me\r\n", "[TargetDB]\r\nX=1\r\n", "SourceTable=NEW\r\n"})
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    // The session is on the recent list of its kind, newest first.
    TMruList recent("Software\\Quorvane\\Sheetmere\\TableSessions", 10, Dir.File("registry.ini"));
    // The list is read from the fixture's store with room for 10 entries; the saved file must be
    // at index 0.
    ASSERT_FALSE(recent.Items().empty());
    EXPECT_EQ(recent.Items()[0], file);
}

// The Windows program writes its files in its code page: such a file loads with its accented
// names, and once this program writes into it the whole file is UTF-8, the original kept
// in the backup.
TEST_F(SessionFiles, WindowsCodePageFilesLoadAndAreRewrittenAsUtf8) {
    // The loader must notice this is not UTF-8 and decode it; the expectations below show the
    // decoded table name and path.
    std::string file = Dir.File("win.uld");
    std::string before = "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                         "SourceTable=B\xfc" "cher\r\nDestFile=C:\\Ausgabe\\\x80-Liste.xlsx\r\nSheetName=B\xfc" "ro\r\n"
                         "MyOwnKey=Stra\xdf" "e \x93quoted\x94\r\n";
    WriteFile(file, before);
    auto s = Factory.OpenSession(file);
    auto* t = static_cast<TTableSourceOptions*>(s->SourceSetOptions()->Source());
    EXPECT_EQ(t->TableOptions().SourceTable, "B\u00fccher");
    EXPECT_EQ(s->DestSetOptions()->DestOptions()->DestFile(), "C:\\Ausgabe\\\u20ac-Liste.xlsx");
    s->SaveToFile(file);
    EXPECT_EQ(ReadFile(file + ".bak"), before);
    std::string after = ReadFile(file);
    // After the save, the whole file is valid UTF-8, including the unknown MyOwnKey line, which is
    // converted as well.
    EXPECT_TRUE(IsValidUtf8(after)) << after;
    for (const char* line : {"SourceTable=B\u00fccher\r\n", "SheetName=B\u00fcro\r\n",
                             "MyOwnKey=Stra\u00dfe \u201cquoted\u201d\r\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line << after;
    // The rewritten UTF-8 file loads back equal to the session.
    EXPECT_TRUE(Factory.OpenSession(file)->Equals(s.get()));
}

TEST_F(SessionFiles, NoBackupOfAnEmptyOrUnchangedFile) {
    std::string file = Dir.File("same.uld");
    std::string bak = file + ".bak";
    // An empty file (as a save dialog may leave) has nothing to keep.
    WriteFile(file, "\r\n");
    // A minimal table session to save into the empty file.
    WriteFile(Dir.File("from.uld"), "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n");
    auto s = Factory.OpenSession(Dir.File("from.uld"));
    static_cast<TTableSourceOptions*>(s->SourceSetOptions()->Source())->SetItemName("T");
    // The target held only "\r\n", so no .bak is made.
    s->SaveToFile(file);
    EXPECT_FALSE(std::filesystem::exists(bak));
    // Saved again as it is: the file is the same, no backup.
    std::string saved = ReadFile(file);
    // Saving unchanged content leaves the file as it was and still makes no backup.
    s->SaveToFile(file);
    EXPECT_EQ(ReadFile(file), saved);
    EXPECT_FALSE(std::filesystem::exists(bak));
    // A change keeps the previous content.
    static_cast<TTableSourceOptions*>(s->SourceSetOptions()->Source())->SetItemName("U");
    // Only now does the content change, and .bak holds the version from before this save.
    s->SaveToFile(file);
    EXPECT_EQ(ReadFile(bak), saved);
}

// The lowercase section, the missing ConvertType and the older names Schema, Table,
// SelectedFields, DataFile and UseUnicode must all load; Fields entries are "|"-separated, each
// with "#"-separated parts.
TEST_F(SessionFiles, LegacyAndFallBackKeysLoad) {
    std::string file = Dir.File("old.uld");
    WriteFile(file,
              "[unload]\r\nSourceType=Table\r\nDestType=Excel\r\nSchema=HR\r\nTable=EMP\r\nColumns=2|1\r\n"
              "SelectedFields=\"B\",\"A\"\r\nDataFile=C:\\out\\x.xls\r\nUseUnicode=1\r\n"
              "Fields=A###|B#x#dd.mm.yyyy#-\r\n");
    auto s = Factory.OpenSession(file);
    EXPECT_EQ(s->ConvertTypeOptions()->ConvertType, "TableToExcel");  // from the extension
    auto* t = static_cast<TTableSourceOptions*>(s->SourceSetOptions()->Source());
    EXPECT_EQ(t->SchemaOptions().SourceSchema, "HR");
    EXPECT_EQ(t->TableOptions().SourceTable, "EMP");
    // Columns are one-based in the old file and stored zero-based: "2|1" becomes {"1", "0"}.
    EXPECT_EQ(t->Columns, (std::vector<std::string>{"1", "0"}));
    EXPECT_EQ(t->SelectedColumnNames, (std::vector<std::string>{"B", "A"}));
    // LegacyNames reports that old key names were read.
    EXPECT_TRUE(t->LegacyNames());
    TFileDestOptions* d = s->DestSetOptions()->DestOptions();
    EXPECT_EQ(d->DestFile(), "C:\\out\\x.xls");
    // UseUnicode=1 becomes the Encoding "Unicode".
    EXPECT_EQ(d->Encoding(), "Unicode");
    // "A###" gives column A with empty texts; "B#x#dd.mm.yyyy#-" gives B a date format and a null
    // text; the second part is not checked here.
    EXPECT_EQ(d->DestColumnNames, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(d->DateFormats.at("B"), "dd.mm.yyyy");
    EXPECT_EQ(d->NullIfs.at("B"), "-");
    // With no key in the file, ErrorsToAllow is 50.
    EXPECT_EQ(s->MiscOptions()->ErrorsToAllow, 50);
    // Without the key: the format's maximum (0 lets the writer take it from the extension),
    // and the sheet is replaced, as in every file the window saves.
    EXPECT_EQ(static_cast<TExcelExportOptions*>(d->ExportOptions())->RecordLimit, 0);
    EXPECT_EQ(static_cast<TExcelExportOptions*>(d->ExportOptions())->SaveType, "Replace");

    // In a section of another name the old column names are ignored.
    TTableSourceOptions other;
    // old.uld has no Convert section, so this load finds nothing to read.
    other.LoadFromFile(file, "Convert");
    WriteFile(Dir.File("c.uld"), "[Convert]\r\nColumns=1\r\nSelectedFields=A\r\nUnloadFields=A\r\n");
    other.LoadFromFile(Dir.File("c.uld"), "Convert");
    EXPECT_TRUE(other.SelectedColumnNames.empty());
    WriteFile(Dir.File("u.uld"), "[Unload]\r\nColumns=1\r\nUnloadFields=\"X Y\"\r\n");
    // Under Unload the older UnloadFields key supplies the names, and its quotes are removed.
    other.LoadFromFile(Dir.File("u.uld"), "Unload");
    EXPECT_EQ(other.SelectedColumnNames, (std::vector<std::string>{"X Y"}));

    // Set files: items under older keys.
    struct Items {
        std::string line;
        std::vector<std::string> names;
    } items[] = {{"SelectedItems=A,\"B C\",D", {"A", "B C", "D"}},
                 {"Tables=A B", {"A", "B"}},
                 {"Collections=X", {"X"}},
                 {"TableMaps=1#A|0#B|True#C", {"A", "C"}}};
    // Older item keys: SelectedItems is a quoted comma list, Tables splits on spaces, Collections
    // names one item, and TableMaps holds flag#name pairs where "0" drops the name; DataFolder
    // fills DestFolder, and StoreType defaults to one file per table.
    for (const auto& it : items) {
        WriteFile(Dir.File("set.ula"), "[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\n"
                                       "DestType=ExcelSet\r\nDataFolder=/data\r\n" + it.line + "\r\n");
        auto set = Factory.OpenSession(Dir.File("set.ula"));
        auto* choice = static_cast<TSchemaChoiceOptions*>(
            static_cast<TNItemSourceSetOptions*>(set->SourceSetOptions())->Choice());
        EXPECT_EQ(choice->GetItems(), it.names) << it.line;
        auto* c = static_cast<TExcelDestSetContainOptions*>(
            static_cast<TNItemDestSetOptions*>(set->DestSetOptions())->Contain());
        EXPECT_EQ(c->DestFolder, "/data");
        EXPECT_EQ(c->StoreType, "1 Table 1 File");
    }
}

// A Fields entry with too few parts and a non-boolean ReplaceExistFile throw; "True" is accepted
// as a boolean.
TEST_F(SessionFiles, ValueEdgeCases) {
    std::string file = Dir.File("e.uld");
    struct Case {
        std::string line, error;
    } cases[] = {
        {"Fields=A##", "TFileDestOptions.LoadFromFile, Parse Fields Error."},
        {"ReplaceExistFile=maybe", "'maybe' is not a valid boolean value"},
        {"ReplaceExistFile=True", ""},
        {"RecordLimit=lots", ""},
    };
    for (const auto& c : cases) {
        WriteFile(file, "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n" + c.line + "\r\n");
        if (!c.error.empty()) {
            try {
                Factory.OpenSession(file);
                ADD_FAILURE() << c.line;
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), c.error);
            }
            continue;
        }
        auto s = Factory.OpenSession(file);
        auto* x = static_cast<TExcelExportOptions*>(s->DestSetOptions()->DestOptions()->ExportOptions());
        // A written value that is not a number still reads as 65536; a missing one is the maximum.
        EXPECT_EQ(x->RecordLimit, c.line == "RecordLimit=lots" ? 65536 : 0) << c.line;
        EXPECT_EQ(x->ReplaceExistFile, c.line == "ReplaceExistFile=True");
    }
    // A long value is read whole up to 307,200 characters.
    std::string sql(400000, 'x');
    // A 400,000-character Sql value, longer than the length the reader keeps.
    WriteFile(file, "[Unload]\r\nConvertType=QueryToExcel\r\nSourceType=Query\r\nDestType=Excel\r\nSql=" + sql + "\r\n");
    auto q = Factory.OpenSession(file);
    EXPECT_EQ(static_cast<TQuerySourceOptions*>(q->SourceSetOptions()->Source())->Sql().size(), 307200u);
    // A file with both a Load and an Unload section is read from Load.
    WriteFile(file, "[UNLOAD]\r\nx=1\r\n[Load]\r\ny=2\r\n");
    // A Load section wins over Unload whatever their order, and the match ignores case.
    EXPECT_EQ(DetectSessionSection(file), "Load");
    WriteFile(file, "[other]\r\n");
    EXPECT_EQ(DetectSessionSection(file), "");
    // Without a session section no type options are made.
    EXPECT_FALSE(TConvertTypeOptions::FromSessionFile(file));
}

// Items holding a space, comma or quote are quoted, with inner quotes doubled; an empty list and
// an empty text map to each other.
TEST_F(SessionFiles, DelimitedText) {
    struct Case {
        std::vector<std::string> items;
        std::string text;
    } cases[] = {{{"A", "B"}, "A,B"}, {{"A B", "C,D", "E\"F"}, "\"A B\",\"C,D\",\"E\"\"F\""}, {{}, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetDelimitedText(c.items), c.text);
        EXPECT_EQ(SetDelimitedText(c.text), c.items);
    }
    // Outside quotes, runs of spaces separate items like commas, and blanks around commas are
    // dropped, but ",," still gives an empty item and a trailing comma a final empty one.
    EXPECT_EQ(SetDelimitedText(" A  B,C ,, D"), (std::vector<std::string>{"A", "B", "C", "", "D"}));
    EXPECT_EQ(SetDelimitedText("A,"), (std::vector<std::string>{"A", ""}));
}

// A blank name is refused; a bare name goes under the documents folder below HOME with spaces
// turned into "_" and the extension added, and the file is created.
TEST_F(SessionFiles, SaveDialogNameRulesAndDump) {
    std::string result;
    EXPECT_EQ(CheckSessionFileName("  ", "uld", result), "Please choose/enter Sessoin file.");
    EXPECT_EQ(CheckSessionFileName("my session", "uld", result), "");
    EXPECT_EQ(result, Dir.Path() + "/Documents/Sheetmere/my_session.uld");
    EXPECT_TRUE(FileExists(result));
    std::string withFolder = Dir.File("a b.ulq");
    // A name with a folder is used as given, keeping its own .ulq extension.
    EXPECT_EQ(CheckSessionFileName(withFolder, "uld", result), "");
    EXPECT_EQ(result, withFolder);
    std::string bad = Dir.File("missing/dir/x.uld");
    std::string msg = CheckSessionFileName(bad, "uld", result);
    // Only the start and end of the message are fixed; the middle holds the system's reason.
    EXPECT_EQ(msg.rfind("Can not create Session file \"" + bad + "\": ", 0), 0u) << msg;
    EXPECT_NE(msg.find(", please select another file."), std::string::npos);

    // The extension check is case-sensitive.
    EXPECT_TRUE(Factory.IsSessionFile("a.uld"));
    EXPECT_FALSE(Factory.IsSessionFile("a.ULD"));
    EXPECT_FALSE(Factory.IsSessionFile("a.xlsx"));

    auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType("QueryToExcel"));
    // A new session is blank and counts as modified; setting a destination file is enough to make
    // it non-blank.
    EXPECT_TRUE(s->IsBlank());
    EXPECT_TRUE(IsModified(s.get()));
    EXPECT_EQ(SessionTitle(s.get()), "From : \r\nTo : ");
    s->DestSetOptions()->DestOptions()->DestFile() = "/tmp/x.xlsx";
    EXPECT_FALSE(s->IsBlank());
    // The dump goes to recent.<ext> in the config folder and leaves the session without a file
    // name.
    DumpRecentSession(s.get());
    std::string dump = Dir.Path() + "/.config/Sheetmere/recent.ulq";
    EXPECT_NE(ReadFile(dump).find("DestFile=/tmp/x.xlsx"), std::string::npos);
    EXPECT_TRUE(s->FileName().empty());

    TSessionManager manager;
    int asked = 0;
    // The question includes the session title; answering true makes AskSave return true.
    manager.OnAskYesNo = [&](const std::string& q) {
        ++asked;
        EXPECT_EQ(q, "Save changed session now?\r\n" + SessionTitle(s.get()));
        return true;
    };
    EXPECT_TRUE(manager.AskSave(s.get()));
    s->SaveToFile(Dir.File("saved.ulq"));
    // After saving, the session is unmodified, so AskSave returns false without calling
    // OnAskYesNo.
    EXPECT_FALSE(manager.AskSave(s.get()));  // just saved, unchanged: no question
    EXPECT_EQ(asked, 1);
}

// Names that need quotes in the list of a set survive save and load, single or first and
// last; names and texts holding "|" or "#" survive the "Fields" entries.
TEST_F(SessionFiles, QuotedListsAndFieldTextsRoundTrip) {
    // One, two and three names, with spaces, commas and quotes, must come back unchanged from the
    // saved list.
    const std::vector<std::vector<std::string>> lists = {
        {"my table", "x", "other table"}, {"my table"}, {"a,b", "c \"d\""}, {"plain", "names"}};
    for (const auto& names : lists) {
        auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType("TableSetToExcelSet"));
        auto* choice = static_cast<TSchemaChoiceOptions*>(
            static_cast<TNItemSourceSetOptions*>(s->SourceSetOptions())->Choice());
        choice->ItemsOptions().SelectedItems = names;
        s->SaveToFile(Dir.File("l.ula"));
        auto back = Factory.OpenSession(Dir.File("l.ula"));
        auto* c2 = static_cast<TSchemaChoiceOptions*>(
            static_cast<TNItemSourceSetOptions*>(back->SourceSetOptions())->Choice());
        EXPECT_EQ(c2->GetItems(), names) << ReadFile(Dir.File("l.ula"));
        // Every name is selected, so ItemCount equals the list size.
        EXPECT_EQ(back->ItemCount(), static_cast<int>(names.size()));
    }

    auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType("TableToExcel"));
    TFileDestOptions* d = s->DestSetOptions()->DestOptions();
    // Names, date formats and null texts holding "|" or "#" must come back unchanged after save
    // and load.
    d->AddDestColumn("a|b", "", "", false);
    d->AddDestColumn("c#d", "yyyy|mm#dd", "n/a#|x", false);
    d->AddDestColumn("plain", "", "-", false);
    s->SaveToFile(Dir.File("f.uld"));
    auto back = Factory.OpenSession(Dir.File("f.uld"));
    TFileDestOptions* d2 = back->DestSetOptions()->DestOptions();
    EXPECT_EQ(d2->DestColumnNames, (std::vector<std::string>{"a|b", "c#d", "plain"}));
    EXPECT_EQ(d2->DateFormats, d->DateFormats);
    EXPECT_EQ(d2->NullIfs, d->NullIfs);
    // Files without such characters read as before.
    EXPECT_NE(ReadFile(Dir.File("f.uld")).find("|plain###-"), std::string::npos) << ReadFile(Dir.File("f.uld"));
}

// The item map and the source choice read the same keys, so older set files run the
// tables they name, whichever key names them.
TEST_F(SessionFiles, ItemMapAndChoiceAgreeOnOlderKeys) {
    // Each older key lists A and B (TableMaps drops the "0" entry X); both the choice and the map
    // must yield A and B.
    for (const char* line : {"SelectedItems=A,B", "SelectedTables=A,B", "Tables=A B", "TableMaps=1#A|0#X|True#B"}) {
        WriteFile(Dir.File("old.ula"), std::string("[Unload]\r\nConvertType=TableSetToExcelSet\r\nSourceType=TableSet\r\n"
                                                   "DestType=ExcelSet\r\n") + line + "\r\n");
        auto s = Factory.OpenSession(Dir.File("old.ula"));
        auto* choice = static_cast<TSchemaChoiceOptions*>(
            static_cast<TNItemSourceSetOptions*>(s->SourceSetOptions())->Choice());
        EXPECT_EQ(choice->GetItems(), (std::vector<std::string>{"A", "B"})) << line;
        auto& items = static_cast<TNToNItemMapOptions*>(s->ItemMapOptions())->Items();
        std::vector<std::string> mapped;
        for (const auto& it : items) mapped.push_back(it.SourceName);
        EXPECT_EQ(mapped, (std::vector<std::string>{"A", "B"})) << line;
    }
}

// Session files that can not be recognised are refused with what is wrong; the older
// section names load.
TEST_F(SessionFiles, UnrecognisedSessionFilesAreRefusedOlderSectionsLoad) {
    // Each older section name loads the same keys, two items and the destination file.
    for (const char* section : {"Export", "Load", "Import", "Convert"}) {
        WriteFile(Dir.File("old.uls"), std::string("[") + section +
                                           "]\r\nConvertType=TableSetToExcel\r\nSourceType=TableSet\r\n"
                                           "DestType=Excel\r\nSelectedItems=A,B\r\nDestFile=x.xlsx\r\n");
        auto s = Factory.OpenSession(Dir.File("old.uls"));
        EXPECT_EQ(s->ItemCount(), 2) << section;
        EXPECT_EQ(s->DestSetOptions()->DestOptions()->DestFile(), "x.xlsx") << section;
    }
    const std::string body = "[Unload]\r\nConvertType=TableSetToExcel\r\nSourceType=TableSet\r\nDestType=Excel\r\n"
                             "SelectedItems=A\r\n";
    // One byte order mark is fine.
    WriteFile(Dir.File("bom.uls"), "\xEF\xBB\xBF" + body);
    EXPECT_EQ(Factory.OpenSession(Dir.File("bom.uls"))->ItemCount(), 1);
    // UTF-16LE text: the FF FE mark, then each byte of the body followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char ch : body) {
        utf16 += ch;
        utf16 += '\0';
    }
    // Refused: a doubled byte order mark or stray bytes before the section, no section at all,
    // UTF-16, a ConvertType that is not an exact known name (control byte or wrong case), and a
    // .ulq file whose implied QueryToExcel clashes with its types.
    struct Case {
        std::string file, text, error;
    } cases[] = {
        {"two.uls", "\xEF\xBB\xBF\xEF\xBB\xBF" + body, "has no session section"},
        {"stray.uls", "xx" + body, "has no session section"},
        {"none.uls", "SelectedItems=A\r\n", "has no session section"},
        {"u16.uls", utf16, "is UTF-16 text"},
        {"garbled.uls", "[Unload]\r\nConvertType=TableSetTo\x01xcel\r\nSourceType=TableSet\r\nDestType=Excel\r\n",
         "has an unknown ConvertType"},
        {"garbled2.uls", "[Unload]\r\nConvertType=Tablesettoexcel\r\n", "has an unknown ConvertType"},
        {"q.ulq", "[Unload]\r\nSourceType=TableSet\r\nDestType=Excel\r\nSelectedItems=A\r\n",
         "ConvertType QueryToExcel does not go with SourceType TableSet and DestType Excel."},
    };
    for (const auto& c : cases) {
        WriteFile(Dir.File(c.file), c.text);
        // Only part of the message is checked.
        std::string error = testsupport::ErrorOf([&] { Factory.OpenSession(Dir.File(c.file)); });
        EXPECT_NE(error.find(c.error), std::string::npos) << c.file << ": " << error;
    }
}

TEST_F(SessionFiles, SheetLookKeysAreWrittenOnlyWhenOnAndRoundTrip) {
    const std::vector<std::string> lookKeys = {"DateCells", "NumberFormats", "HeaderStyle",
                                               "FreezeHeader", "AutoFilter", "FitColumns"};
    for (const char* type : {"TableToExcel", "TableSetToExcelSet"}) {
        SCOPED_TRACE(type);
        std::string ext = std::string(type) == "TableToExcel" ? "uld" : "ula";
        auto s = Factory.NewSession(TConvertTypeOptions::FromConvertType(type));
        auto* nd = dynamic_cast<TNItemDestSetOptions*>(s->DestSetOptions());
        TSheetLook& look = nd ? static_cast<TExcelDestSetContainOptions*>(nd->Contain())->Look
                              : static_cast<TExcelExportOptions*>(s->DestSetOptions()->DestOptions()->ExportOptions())->Look;
        // A fresh session of either type has every look flag off.
        EXPECT_FALSE(look.Any());  // off unless asked for

        // A file saved without them holds none of the keys and saves again byte for byte.
        std::string plain = Dir.File(std::string("plain.") + ext);
        s->SaveToFile(plain);
        std::string before = ReadFile(plain);
        for (const auto& k : lookKeys) EXPECT_EQ(before.find(k + "="), std::string::npos) << k;
        // Loading the plain file and saving it over itself reproduces it byte for byte.
        Factory.OpenSession(plain)->SaveToFile(plain);
        EXPECT_EQ(ReadFile(plain), before);

        // Each key alone: written as 1, loaded back, and the sessions differ from a plain one.
        for (size_t i = 0; i < lookKeys.size(); ++i) {
            // Reset the look, then turn on the flag at the same index as its key in lookKeys.
            look = TSheetLook{};
            bool* flags[] = {&look.DateCells, &look.NumberFormats, &look.HeaderStyle,
                             &look.FreezeHeader, &look.AutoFilter, &look.FitColumns};
            *flags[i] = true;
            std::string file = Dir.File("look" + std::to_string(i) + "." + ext);
            s->SaveToFile(file);
            EXPECT_NE(ReadFile(file).find(lookKeys[i] + "=1\r\n"), std::string::npos);
            auto loaded = Factory.OpenSession(file);
            EXPECT_TRUE(loaded->Equals(s.get()));
            // A look flag alone is enough for the session to differ from the plain file's.
            EXPECT_FALSE(loaded->Equals(Factory.OpenSession(plain).get()));
        }

        // All on, then all off again over the same file: no key is left behind.
        look = {true, true, true, true, true, true};
        // With all six on, exactly six keys are added; turning them off and saving over the same
        // file removes all six.
        std::string file = Dir.File(std::string("all.") + ext);
        s->SaveToFile(file);
        EXPECT_EQ(static_cast<int>(KeysOf(file, "Unload").size()),
                  static_cast<int>(KeysOf(plain, "Unload").size() + lookKeys.size()));
        EXPECT_TRUE(Factory.OpenSession(file)->Equals(s.get()));
        look = TSheetLook{};
        s->SaveToFile(file);
        EXPECT_EQ(KeysOf(file, "Unload"), KeysOf(plain, "Unload"));
    }
}

// A NUL in a list ends it. The splitter used to stop on it without advancing, adding empty
// names until memory ran out, so the case runs in a child with bounded memory and time.
TEST_F(SessionFiles, DelimitedTextEndsAtNul) {
    // The child runs the checks with a 1 GiB address-space limit and a 20-second alarm and exits 0
    // only if all hold; the parent fails on a signal or a non-zero exit.
    pid_t child = fork();
    if (child == 0) {
        struct rlimit mem = {1ul << 30, 1ul << 30};
        setrlimit(RLIMIT_AS, &mem);
        alarm(20);
        // A NUL ends the list even inside quotes: "\"x\0y\",z" gives only "x".
        bool ok = SetDelimitedText(std::string("a,b\0c,d", 7)) == std::vector<std::string>{"a", "b"} &&
                  SetDelimitedText(std::string("\0", 1)).empty() &&
                  SetDelimitedText(std::string("\"x\0y\",z", 7)) == std::vector<std::string>{"x"};
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}
