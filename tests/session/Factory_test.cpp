/*
 * Tests TTablomirSessionObjectFactory and TConvertTypeOptions. It covers how convert-type strings
 * split into source and dest types, and which classes each of the four supported convert types
 * builds. It also covers the name lookups behind sources, dests, controllers and wizard dialogs,
 * and the exact message of each failed lookup. MessageOf turns a thrown Exception into its text,
 * so failures are compared as strings. Types builds type options directly instead of parsing, so a
 * pair the factory rejects, such as Table with ExcelSet, can be fed to every lookup.
 */
#include <gtest/gtest.h>

#include "engine/ConvertOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/DestSetOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/QuerySourceOptions.h"
#include "session/TableSourceOptions.h"

namespace {
// Returns the message of a thrown Exception, or "<no exception>" when f returns normally, so a
// missing throw shows up as a string mismatch; exceptions of other types are not caught.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

// ConvertType is the two names joined by "To", e.g. ("Table", "ExcelSet") gives "TableToExcelSet",
// with SourceStoreType left empty.
std::unique_ptr<TConvertTypeOptions> Types(const std::string& source, const std::string& dest) {
    auto t = std::make_unique<TConvertTypeOptions>();
    t->ConvertType = source + "To" + dest;
    t->SourceType = source;
    t->DestType = dest;
    return t;
}
}  // namespace

TEST(SessionFactory, ConvertTypeHelpers) {
    // The string splits at "To": "QueryToExcel" gives Query and Excel, "TableSetToExcelSet" gives
    // TableSet and ExcelSet; "Nothing" has no split, so both types stay empty.
    auto q = TConvertTypeOptions::FromConvertType("QueryToExcel");
    EXPECT_EQ(q->SourceType, "Query");
    EXPECT_EQ(q->DestType, "Excel");
    auto n = TConvertTypeOptions::FromConvertType("TableSetToExcelSet");
    EXPECT_EQ(n->SourceType, "TableSet");
    EXPECT_EQ(n->DestType, "ExcelSet");
    EXPECT_TRUE(n->IsNToN());
    auto none = TConvertTypeOptions::FromConvertType("Nothing");
    EXPECT_EQ(none->SourceType, "");
    EXPECT_EQ(none->DestType, "");
    // ItemTypeOf drops the "Set" suffix; ItemsNoun gives "tables" or "collections" for sets and
    // "files" for the single Query type.
    EXPECT_EQ(TConvertTypeOptions::ItemTypeOf("ExcelSet"), "Excel");
    EXPECT_EQ(TConvertTypeOptions::ItemsNoun("TableSet"), "tables");
    EXPECT_EQ(TConvertTypeOptions::ItemsNoun("MongoCollectionSet"), "collections");
    EXPECT_EQ(TConvertTypeOptions::ItemsNoun("Query"), "files");
    // DestType is empty while ConvertType says TableToExcel; Clone fills DestType "Excel" from
    // ConvertType.
    auto partial = Types("Table", "");
    partial->ConvertType = "TableToExcel";
    auto c = partial->Clone();
    EXPECT_EQ(c->DestType, "Excel");
    // Describe lists all four fields, an empty SourceStoreType leaving nothing after its colon.
    EXPECT_EQ(q->Describe(), "ConvertType: QueryToExcel, SourceType: Query, DestType: Excel, SourceStoreType: ");
}

// Each row lists, per convert type, the expected source-set, dest-set and item-map classes, the
// source class, the wizard and the file extension; set sources use the N classes, and only the
// set-to-set type uses the N dest set.
TEST(SessionFactory, BuildsEverySessionOfTheFourConvertTypes) {
    TTablomirSessionObjectFactory f;
    struct Case {
        std::string convertType, sourceSet, destSet, itemMap, source, wizard, setting;
    } cases[] = {
        {"TableToExcel", "T1ItemSourceSetOptions", "T1ItemDestSetOptions", "T1To1ItemMapOptions", "TTableSourceOptions",
         "T1To1Wizard", "uld"},
        {"QueryToExcel", "T1ItemSourceSetOptions", "T1ItemDestSetOptions", "T1To1ItemMapOptions", "TQuerySourceOptions",
         "T1To1Wizard", "ulq"},
        {"TableSetToExcel", "TNItemSourceSetOptions", "T1ItemDestSetOptions", "TNTo1ItemMapOptions",
         "TTableSourceOptions", "TNTo1Wizard", "uls"},
        {"TableSetToExcelSet", "TNItemSourceSetOptions", "TNItemDestSetOptions", "TNToNItemMapOptions",
         "TTableSourceOptions", "TNToNWizard", "ula"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.convertType);
        auto s = f.NewSession(TConvertTypeOptions::FromConvertType(c.convertType));
        // Each of these sessions holds six models.
        ASSERT_EQ(s->Models().size(), 6u);
        EXPECT_EQ(TRttiUtil::GetClassName(s->SourceSetOptions()), c.sourceSet);
        EXPECT_EQ(TRttiUtil::GetClassName(s->DestSetOptions()), c.destSet);
        EXPECT_EQ(TRttiUtil::GetClassName(s->ItemMapOptions()), c.itemMap);
        EXPECT_EQ(TRttiUtil::GetClassName(s->SourceSetOptions()->Source()), c.source);
        // All four types share TFileDestOptions with TExcelExportOptions as the single
        // destination.
        EXPECT_EQ(TRttiUtil::GetClassName(s->DestSetOptions()->DestOptions()), "TFileDestOptions");
        EXPECT_EQ(TRttiUtil::GetClassName(s->DestSetOptions()->DestOptions()->ExportOptions()), "TExcelExportOptions");
        EXPECT_EQ(f.WizardClassName(*s->ConvertTypeOptions()), c.wizard);
        // DefaultExt has no leading dot, unlike the argument of GetConvertTypeOfExt below.
        EXPECT_EQ(s->DefaultExt(), c.setting);
        EXPECT_EQ(s->SectionName(), "Unload");
        EXPECT_EQ(s->ModelSection(), "Unload");
        // NewSameType must produce a session that Equals the original.
        auto same = s->NewSameType();
        EXPECT_TRUE(same->Equals(s.get()));
    }
    // Settings are looked up by convert type, and an unknown one gives an empty DefaultExt rather
    // than an error; extension lookup is case-sensitive, so ".ULA" finds nothing.
    EXPECT_EQ(f.GetSessionFileSetting("TableSetToExcel").RecentListKey, "SimilarTablesSessions");
    EXPECT_EQ(f.GetSessionFileSetting("QueryToExcel").FileFilter, "Export From Query Session(*.ulq)|*.ulq");
    EXPECT_EQ(f.GetSessionFileSetting("Other").DefaultExt, "");
    EXPECT_EQ(f.GetConvertTypeOfExt(".ula"), "TableSetToExcelSet");
    EXPECT_EQ(f.GetConvertTypeOfExt(".ULA"), "");
}

TEST(SessionFactory, LookupsAndMessages) {
    TTablomirSessionObjectFactory f;
    // The registry holds names without the leading "T"; NewSourceOptions instantiates the
    // T-prefixed class.
    EXPECT_EQ(f.GetSourceTypeClass("Query", "SourceOptions"), "QuerySourceOptions");
    EXPECT_EQ(TRttiUtil::GetClassName(f.NewSourceOptions("Query").get()), "TQuerySourceOptions");
    // The controller name used for a Table source differs from the registered
    // TableSourceController that the raw lookup returns.
    EXPECT_EQ(f.SourceControllerClassName("Table"), "TShowDataSourceController");
    EXPECT_EQ(f.GetSourceTypeClass(TConvertSessionObjectFactory::OriginName("Table"), "SourceController"),
              "TableSourceController");
    // QualifiedName prefixes "U" for the unit and "T" for the class, e.g. "TableSourceController"
    // becomes "UTableSourceController.TTableSourceController".
    EXPECT_EQ(TConvertSessionObjectFactory::QualifiedName("TableSourceController"),
              "UTableSourceController.TTableSourceController");
    EXPECT_EQ(f.GetDestTypeClass("Excel", "DestSetContainController"), "ExcelDestSetContainController");

    auto bad = Types("Table", "ExcelSet");
    // The two message kinds tell a type whose entry exists but is empty ("Result Empty") from a
    // class type the type has no entry for ("TryGetValue False"); NewSession fails at its first
    // step, the source-set lookup.
    struct Case {
        std::function<void()> call;
        std::string message;
    } cases[] = {
        {[&] { f.GetSourceTypeClass("TableSet", "SourceOptions"); },
         "TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: TableSet/SourceOptions"},
        {[&] { f.GetSourceTypeClass("Table", "DestOptions"); },
         "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: Table/DestOptions"},
        {[&] { f.GetDestTypeClass("Csv", "DestOptions"); },
         "TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: Csv/DestOptions"},
        {[&] { f.GetDestTypeClass("Excel", "SourceOptions"); },
         "TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: Excel/SourceOptions"},
        {[&] { f.NewSourceSetOptions(*bad); },
         "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + bad->Describe()},
        {[&] { f.NewDestSetOptions(*bad); },
         "TConvertSessionObjectFactory.NewDestSetOptions Error ConvertTypeOptions: " + bad->Describe()},
        {[&] { f.NewItemMapOptions(*bad); },
         "TConvertSessionObjectFactory.NewItemMapOptions Error ConvertTypeOptions: " + bad->Describe()},
        {[&] { f.ExecuteControllerClassName(*bad); },
         "TConvertSessionObjectFactory.NewExcuteController Error ConvertTypeOptions: " + bad->Describe()},
        {[&] { f.SourceAreaUIPackageClassName(*bad); },
         "TConvertSessionObjectFactory.NewSourceAreaUIPackage Error ConvertTypeOptions: " + bad->Describe()},
        {[&] { f.NewSession(Types("Table", "ExcelSet")); },
         "TConvertSessionObjectFactory.NewSourceSetOptions Error ConvertTypeOptions: " + bad->Describe()},
        {[&] { f.NewItemMapSourceColumnOptions("Query"); },
         "TTablomirSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: Query"},
        {[&] { f.ItemMapSourceColumnControllerClassName("Table"); },
         "TTablomirSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: Table"},
        {[&] { f.NewItemMapDestColumnOptions("Excel"); },
         "TTablomirSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: Excel"},
        {[&] { f.WizardDlgClassName("Table", "DestSet"); }, "Error ItemType/DlgType: Table/DestSet"},
    };
    // Every call must throw an Exception with exactly this text.
    for (const auto& c : cases) EXPECT_EQ(MessageOf(c.call), c.message);
    // For the rejected pair, ItemMapControllerClassName returns an empty name instead of throwing,
    // and WizardClassName still answers with the N-to-N wizard.
    EXPECT_EQ(f.ItemMapControllerClassName(*bad), "");
    EXPECT_EQ(f.WizardClassName(*bad), "TNToNWizard");

    // Dialog forms are chosen by item type and dialog kind, e.g. a TableSet convert dialog differs
    // from a Query one.
    struct Dlg {
        std::string itemType, kind, form;
    } dlgs[] = {{"Table", "Source", "TOpenTableDlg"},       {"Query", "Source", "TOpenQueryDlg"},
                {"TableSet", "SourceSet", "TSelectSourceDBSchemaDlg"}, {"Excel", "Dest", "TSaveExcelDlg"},
                {"ExcelSet", "DestSet", "TSaveExcelSetEnhanceDlg"}, {"Excel", "Summary", "TSimpleSummaryDlg"},
                {"TableSet", "Convert", "TOutputAllDlg"},      {"Query", "Convert", "TOutputDlg"}};
    for (const auto& d : dlgs) EXPECT_EQ(f.WizardDlgClassName(d.itemType, d.kind), d.form);
}

// In the N-to-N session, the map decides which selected items run: excluded items are skipped, and
// ConfigOne takes an index among the included ones.
TEST(SessionFactory, ItemMapsSelectTheirItems) {
    TTablomirSessionObjectFactory f;
    auto s = f.NewSession(TConvertTypeOptions::FromConvertType("TableSetToExcelSet"));
    auto* map = static_cast<TNToNItemMapOptions*>(s->ItemMapOptions());
    auto* choice = static_cast<TSchemaChoiceOptions*>(
        static_cast<TNItemSourceSetOptions*>(s->SourceSetOptions())->Choice());
    choice->ItemsOptions().SelectedItems = {"A", "B", "HR/EMP"};
    // Entries are include flag, source name and dest text; with B excluded two items count, so
    // ConfigOne(1) picks HR/EMP.
    map->Items() = {{true, "A", ""}, {false, "B", ""}, {true, "HR/EMP", "to be CREATED"}};
    auto* c = static_cast<TExcelDestSetContainOptions*>(static_cast<TNItemDestSetOptions*>(s->DestSetOptions())->Contain());
    c->DestFolder = "/out";
    c->FileType = "Xlsx (Excel 2007)";
    c->RecordLimit = 100;
    EXPECT_EQ(s->ItemCount(), 2);
    s->ConfigOne(1);
    TFileDestOptions* d = s->DestSetOptions()->DestOptions();
    auto* x = static_cast<TExcelExportOptions*>(d->ExportOptions());
    EXPECT_EQ(s->CurrentSourceName(), "HR/EMP");
    // The destination file is the folder plus the source name with "/" replaced by "_" plus the
    // extension taken from FileType, here ".xlsx".
    EXPECT_EQ(d->DestFile(), "/out/HR_EMP.xlsx");
    EXPECT_EQ(x->SheetName, "HR/EMP");  // "To Be Created" in any case becomes the source name
    EXPECT_TRUE(x->ReplaceExistFile);
    EXPECT_EQ(x->SaveType, "Replace");
    EXPECT_EQ(x->RecordLimit, 100);
    EXPECT_TRUE(s->ConvertItem()->IsMultiItem);
    // Index 2 is past the two included items, so looking up its origin index throws.
    EXPECT_EQ(MessageOf([&] { s->ConfigOne(2); }), "TNToNItemMapOptions.GetOriginIndex(2)");

    // With one sheet per table, every item goes into the single DestFile, existing files are not
    // replaced and each sheet is named after its source.
    c->StoreType = "1 Table 1 Sheet";
    c->DestFile = "/out/all.xls";
    c->FileType = "something";
    s->ConfigOne(0);
    EXPECT_EQ(d->DestFile(), "/out/all.xls");
    EXPECT_FALSE(x->ReplaceExistFile);
    EXPECT_EQ(x->SheetName, "A");
    // Back to one file per table, the name is again folder plus source name; an unknown FileType
    // leaves the extension empty after the dot.
    c->StoreType = "1 Table 1 File";
    s->ConfigOne(0);
    EXPECT_EQ(d->DestFile(), "/out/A.");  // an unknown file type gives no extension

    // N-to-1: every item targets one file, with first and last flags set by position, here indexes
    // 0 and 2 of three.
    auto n1 = f.NewSession(TConvertTypeOptions::FromConvertType("TableSetToExcel"));
    static_cast<TSchemaChoiceOptions*>(static_cast<TNItemSourceSetOptions*>(n1->SourceSetOptions())->Choice())
        ->ItemsOptions()
        .SelectedItems = {"T1", "T2", "T3"};
    TFileDestOptions* nd = n1->DestSetOptions()->DestOptions();
    for (int i = 0; i < 3; ++i) {
        n1->ConfigOne(i);
        EXPECT_TRUE(nd->IsNTo1Target);
        EXPECT_EQ(nd->IsFirstItem, i == 0);
        EXPECT_EQ(nd->IsLastItem, i == 2);
        EXPECT_EQ(n1->CurrentSourceName(), "T" + std::to_string(i + 1));
    }
    // Both "." and ":" become "_".
    EXPECT_EQ(DefaultDestColumnName("a.b:c"), "a_b_c");
}

// Executor and log outputer are created from registered class names; the second argument of
// NewLogOutputer becomes LogFile.
TEST(SessionFactory, ExecutorAndLogOutputerAreRegisteredClasses) {
    TTablomirSessionObjectFactory f;
    auto executor = f.NewExecutor();
    ASSERT_NE(executor, nullptr);
    EXPECT_EQ(TRttiUtil::GetClassName(executor.get()), "TConvertSessionExecutor");
    auto outputer = f.NewLogOutputer("a.uld", "/tmp/run.log");
    ASSERT_NE(outputer, nullptr);
    EXPECT_EQ(TRttiUtil::GetClassName(outputer.get()), "TLogConvertOutputer");
    EXPECT_EQ(outputer->LogFile, "/tmp/run.log");
}
