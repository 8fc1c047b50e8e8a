/*
 * Maps session files to convert types and builds the matching sessions, option objects and window
 * class names. Init fills three tables that the product subclass supplies: file extensions to
 * convert types, convert types to session-file settings, and per-role short class names for each
 * source and destination item type. OpenSession checks the file's encoding and section, settles
 * the convert type from the file or its extension, validates it, then builds and loads the
 * session. Most builders choose by the convert type's shape through ByShape, and named classes are
 * created from a short name turned into a unit-qualified one.
 */
#include "session/ConvertSessionObjectFactory.h"

#include "app/Logger.h"
#include "engine/ConvertOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "session/MyIniFile.h"
#include "session/DestSetContainOptions.h"
#include "session/FileDestOptions.h"
#include "session/SourceOptions.h"


TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// TTablomirSessionObjectFactory calls this from its own constructor body, where the three calls
// resolve to its own table fillers. All lookups below depend on these tables being filled first.
void TConvertSessionObjectFactory::Init() {
    InitExtensions();
    InitSessionFileSettings();
    InitClassTables();
}

bool TConvertSessionObjectFactory::IsSessionFile(const std::string& fileName) {
    return FExtensions.count(ExtractFileExt(fileName)) > 0;
}

void TConvertSessionObjectFactory::CheckSessionFile(const std::string& fileName) {
    // Only the first two bytes are inspected: FF FE and FE FF are the UTF-16 byte order marks. An
    // unreadable or one-byte file passes on to the section check.
    std::string head;
    if (ReadWholeFile(fileName, head) && head.size() >= 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF')))
        throw Exception("Session file " + fileName + " is UTF-16 text, which can not be read: save it as UTF-8 text.");
    // A header the INI reader does not see (a second byte order mark, bytes before the
    // bracket) would leave every key at its default and the run with nothing to do.
    std::string section = DetectSessionSection(fileName);
    // The section must be both detected and visible to the INI reader. A file whose header line
    // the reader misses is refused here instead of running with every key at its default.
    if (section.empty() || !TIniFile(fileName).SectionExists(section))
        throw Exception("Session file " + fileName +
                        " has no session section: a line [Unload] (or [Load], [Import], [Export], [Convert]) "
                        "is missing.");
}

void TConvertSessionObjectFactory::CheckConvertType(const TConvertTypeOptions& options,
                                                    const std::string& fileName) const {
    // A convert type is known when any extension maps to it, e.g. "QueryToExcel" through ".ulq".
    // The loop scans every entry instead of stopping at the first match.
    bool known = false;
    for (const auto& e : FExtensions) known = known || e.second == options.ConvertType;
    if (!known)
        throw Exception("Session file " + fileName + " has an unknown ConvertType \"" + options.ConvertType + "\".");
    // The source and destination types must equal those FromConvertType derives from the type
    // name, so a file cannot pair a convert type with other types.
    auto expected = TConvertTypeOptions::FromConvertType(options.ConvertType);
    if (options.SourceType != expected->SourceType || options.DestType != expected->DestType)
        throw Exception("Session file " + fileName + ": ConvertType " + options.ConvertType + " does not go with SourceType " +
                        options.SourceType + " and DestType " + options.DestType + ".");
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::OpenSession(const std::string& fileName) {
    CheckSessionFile(fileName);
    std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::FromSessionFile(fileName);
    // When FromSessionFile yields nothing, the options are built from the convert type that the
    // file's extension maps to.
    if (!options) options = TConvertTypeOptions::FromConvertType(GetConvertTypeOfExt(ExtractFileExt(fileName)));
    // Older files name only the source and destination types: without the convert type
    // the session would look for its keys in the wrong section and load nothing.
    if (options->ConvertType.empty()) options->ConvertType = GetConvertTypeOfExt(ExtractFileExt(fileName));
    // The convert type the file names (any given one must be known) and the types the
    // session is built from must agree.
    TConvertTypeOptions stored;
    // The file's own section is read again into a separate object. If it names a convert type
    // other than the settled one, that type must be known and must imply the same source and
    // destination types the session is built from; otherwise the open fails.
    stored.LoadFromFile(fileName, DetectSessionSection(fileName));
    if (!stored.ConvertType.empty() && stored.ConvertType != options->ConvertType) {
        stored.SourceType = options->SourceType;
        stored.DestType = options->DestType;
        CheckConvertType(stored, fileName);
    }
    // The settled type is always checked, including one taken from the extension; an empty or
    // unmapped type fails here as unknown.
    CheckConvertType(*options, fileName);
    // NewSession applies the type's file setting before LoadFromFile reads the models.
    std::unique_ptr<TConvertSession> session = NewSession(std::move(options));
    session->LoadFromFile(fileName);
    return session;
}

std::unique_ptr<TConvertSessionExecutor> TConvertSessionObjectFactory::NewExecutor() {
    // QualifiedName turns "ConvertSessionExecutor" into
    // "UConvertSessionExecutor.TConvertSessionExecutor", the unit-and-class form passed to
    // CreateAs.
    return TRttiUtil::CreateAs<TConvertSessionExecutor>(QualifiedName("ConvertSessionExecutor"));
}

std::unique_ptr<TConvertOutputer> TConvertSessionObjectFactory::NewLogOutputer(const std::string&,
                                                                               const std::string& logFile) {
    // The created outputer receives only the log file.
    auto outputer = TRttiUtil::CreateAs<TConvertOutputer>(QualifiedName("LogConvertOutputer"));
    outputer->LogFile = logFile;
    return outputer;
}

std::string TConvertSessionObjectFactory::WizardDlgClassName(const std::string& itemType, const std::string& pageKind) {
    // The base class handles only the summary page and the convert page. The product override
    // tries its source and destination pages before falling back here. Item types for which HasSet
    // is true get the all-items output dialog.
    if (pageKind == "Summary") return "TSimpleSummaryDlg";
    if (pageKind == "Convert") return TConvertTypeOptions::HasSet(itemType) ? "TOutputAllDlg" : "TOutputDlg";
    throw Exception("Error ItemType/DlgType: " + itemType + "/" + pageKind);
}

std::string TConvertSessionObjectFactory::FieldMapControllerClassName(const TConvertTypeOptions&) {
    return "TFieldMapController";
}

void TConvertSessionObjectFactory::RegisterSourceClass(const std::string& itemType, const std::string& role,
                                                       const std::string& shortName) {
    // Tables are keyed by role first and item type second; registering the same pair again
    // replaces the earlier name.
    FSourceClasses[role][itemType] = shortName;
}

void TConvertSessionObjectFactory::RegisterDestClass(const std::string& itemType, const std::string& role,
                                                     const std::string& shortName) {
    FDestClasses[role][itemType] = shortName;
}

std::string TConvertSessionObjectFactory::GetSourceTypeClass(const std::string& itemType, const std::string& role) const {
    // There are two distinct failures: a role never registered, or a role without this item type
    // or with an empty name. For example, GetSourceTypeClass("Query", "SourceSetChoiceOptions")
    // throws the second error, because only "Table" registers that role.
    auto r = FSourceClasses.find(role);
    if (r == FSourceClasses.end())
        throw Exception("TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " +
                        itemType + "/" + role);
    auto c = r->second.find(itemType);
    if (c == r->second.end() || c->second.empty())
        throw Exception("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error SourceType/ClassType: " +
                        itemType + "/" + role);
    return c->second;
}

std::string TConvertSessionObjectFactory::GetDestTypeClass(const std::string& itemType, const std::string& role) const {
    // This is the same two-step lookup as for sources; every destination role is registered only
    // for "Excel", so any other item type throws the second error.
    auto r = FDestClasses.find(role);
    if (r == FDestClasses.end())
        throw Exception("TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error DestType/ClassType: " +
                        itemType + "/" + role);
    auto c = r->second.find(itemType);
    if (c == r->second.end() || c->second.empty())
        throw Exception("TConvertSessionObjectFactory.GetDestTypeClass Result Empty Error DestType/ClassType: " +
                        itemType + "/" + role);
    return c->second;
}

std::string TConvertSessionObjectFactory::QualifiedName(const std::string& shortName) {
    // For example, "TableSourceOptions" becomes "UTableSourceOptions.TTableSourceOptions".
    return "U" + shortName + ".T" + shortName;
}

// For example, "Table" gives "Table_Origin", the key of the first source row registered by the
// product.
std::string TConvertSessionObjectFactory::OriginName(const std::string& itemType) { return itemType + "_Origin"; }

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(const std::string& convertType) const {
    auto it = FSessionFileSettings.find(convertType);
    // An unknown convert type gets a default-constructed setting instead of an error.
    return it == FSessionFileSettings.end() ? TSessionFileSetting{} : it->second;
}

std::string TConvertSessionObjectFactory::GetConvertTypeOfExt(const std::string& ext) const {
    auto it = FExtensions.find(ext);
    // An unknown extension gives an empty string, which CheckConvertType rejects because no entry
    // in the product's table maps to an empty type.
    return it == FExtensions.end() ? "" : it->second;
}

std::string TConvertSessionObjectFactory::ItemsNoun(const std::string& sourceType) {
    return TConvertTypeOptions::ItemsNoun(sourceType);
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const std::string& itemType) {
    return TRttiUtil::CreateAs<TSourceOptions>(QualifiedName(GetSourceTypeClass(itemType, "SourceOptions")));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(
    const std::string& itemType) {
    return TRttiUtil::CreateAs<TSourceSetChoiceOptions>(
        QualifiedName(GetSourceTypeClass(itemType, "SourceSetChoiceOptions")));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const std::string& itemType) {
    std::string name = GetDestTypeClass(itemType, "DestOptions");
    // The file destination is built directly with its item type and this factory; every other
    // destination class goes through CreateAs by qualified name.
    if (name == "FileDestOptions") return std::make_unique<TFileDestOptions>(itemType, this);
    return TRttiUtil::CreateAs<TDestOptions>(QualifiedName(name));
}

std::unique_ptr<TFileExportOptions> TConvertSessionObjectFactory::NewFileExportOptions(const std::string& itemType) {
    return TRttiUtil::CreateAs<TFileExportOptions>(QualifiedName(GetDestTypeClass(itemType, "FileExportOptions")));
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(
    const std::string& itemType) {
    return TRttiUtil::CreateAs<TDestSetContainOptions>(
        QualifiedName(GetDestTypeClass(itemType, "DestSetContainOptions")));
}

std::string TConvertSessionObjectFactory::SourceUIPackageClassName(const std::string& itemType) const {
    return "T" + GetSourceTypeClass(itemType, "SourceUIPackage");
}

std::string TConvertSessionObjectFactory::SourceControllerClassName(const std::string& itemType) const {
    return "T" + GetSourceTypeClass(itemType, "SourceController");
}

// Shapes are tested in order: one to one, many to one, then many to many. The first true one
// chooses the result, and a type of no shape throws with the calling operation's name.
std::string TConvertSessionObjectFactory::ByShape(const std::string& operation, TConvertTypeOptions& options,
                                                  const std::string& oneToOne, const std::string& manyToOne,
                                                  const std::string& manyToMany) {
    if (options.Is1To1()) return oneToOne;
    if (options.IsNTo1()) return manyToOne;
    if (options.IsNToN()) return manyToMany;
    throw Exception("TConvertSessionObjectFactory." + operation + " Error ConvertTypeOptions: " + options.Describe());
}

std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(TConvertTypeOptions& options) {
    // A many-to-one type gives "N1", so the set is built for the item type of the source type with
    // "SetTypeNTo1"; one-to-one keeps the source type itself.
    std::string shape = ByShape("NewSourceSetOptions", options, "1", "N1", "NN");
    if (shape == "1") return std::make_unique<T1ItemSourceSetOptions>(options.SourceType, this);
    std::string item = TConvertTypeOptions::ItemTypeOf(options.SourceType);
    return std::make_unique<TNItemSourceSetOptions>(item, shape == "N1" ? "SetTypeNTo1" : "SetTypeNToN", this);
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(TConvertTypeOptions& options) {
    // Many to one has a single destination, so it shares the one-item destination set with one to
    // one.
    std::string shape = ByShape("NewDestSetOptions", options, "1", "1", "NN");
    if (shape == "1") return std::make_unique<T1ItemDestSetOptions>(options.DestType, this);
    return std::make_unique<TNItemDestSetOptions>(TConvertTypeOptions::ItemTypeOf(options.DestType), this);
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(TConvertTypeOptions& options) {
    std::string shape = ByShape("NewItemMapOptions", options, "1", "N1", "NN");
    if (shape == "1") return std::make_unique<T1To1ItemMapOptions>();
    if (shape == "N1") return std::make_unique<TNTo1ItemMapOptions>();
    // Only the many-to-many map is built with the convert type and this factory.
    return std::make_unique<TNToNItemMapOptions>(&options, this);
}

std::string TConvertSessionObjectFactory::SourceSetControllerClassName(TConvertTypeOptions& options) {
    return ByShape("NewSourceSetController", options, "T1ItemSourceSetController", "TNItemSourceSetController",
                   "TNItemSourceSetController");
}

std::string TConvertSessionObjectFactory::DestSetControllerClassName(TConvertTypeOptions& options) {
    return ByShape("NewDestSetController", options, "T1ItemDestSetController", "T1ItemDestSetController",
                   "TNItemDestSetController");
}

std::string TConvertSessionObjectFactory::SourceAreaUIPackageClassName(TConvertTypeOptions& options) {
    std::string shape = ByShape("NewSourceAreaUIPackage", options, "1", "N", "N");
    // A one-item source uses the package registered for its own source type; both many-item shapes
    // share the set package.
    return shape == "1" ? SourceUIPackageClassName(options.SourceType) : "TNItemSourceSetUIPackage";
}

std::string TConvertSessionObjectFactory::DestAreaUIPackageClassName(TConvertTypeOptions& options) {
    std::string shape = ByShape("NewDestAreaUIPackage", options, "1", "1", "N");
    // Only many to many gets the set package; the other shapes prefix "T" to the destination
    // type's registered package name.
    return shape == "1" ? "T" + GetDestTypeClass(options.DestType, "DestUIPackage") : "TNItemDestSetUIPackage";
}

std::string TConvertSessionObjectFactory::ItemMapUIPackageClassName(TConvertTypeOptions& options) {
    return ByShape("NewItemMapUIPackage", options, "TNullItemMapUIPackage", "TNullItemMapUIPackage",
                   "TItemMapUIPackage");
}

std::string TConvertSessionObjectFactory::ItemMapControllerClassName(TConvertTypeOptions& options) {
    // Unlike the ByShape users, a type of no shape gives an empty name instead of throwing.
    if (options.Is1To1() || options.IsNTo1()) return "TNullItemMapController";
    if (options.IsNToN()) return "TNToNItemMapController";
    return "";
}

std::string TConvertSessionObjectFactory::ExecuteUIPackageClassName(TConvertTypeOptions& options) {
    return ByShape("NewExecuteUIPackage", options, "TConvertExecuteUIPackage", "TNItemConvertExecuteUIPackage",
                   "TNItemConvertExecuteUIPackage");
}

std::string TConvertSessionObjectFactory::ExecuteControllerClassName(TConvertTypeOptions& options) {
    return ByShape("NewExcuteController", options, "TConvertSessionExecuteController",
                   "TNItemConvertSessionExecuteController", "TNItemConvertSessionExecuteController");
}

std::string TConvertSessionObjectFactory::UIPackageClassName(TConvertTypeOptions& options) {
    // Every type that is not many to many, even one of no shape, gets the single-session package.
    return options.IsNToN() ? "TBatchConvertUIPackage" : "TConvertUIPackage";
}

std::string TConvertSessionObjectFactory::WizardClassName(TConvertTypeOptions& options) {
    GlobalLog().Debug("NewWizard, ConvertTypeOptions, " + options.Describe());
    if (options.Is1To1()) return "T1To1Wizard";
    if (options.IsNTo1()) return "TNTo1Wizard";
    // Every type that is neither of the first two falls to many to many, with no shape check.
    return "TNToNWizard";
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions> options) {
    // The name is copied before the options are moved into the session.
    std::string convertType = options->ConvertType;
    auto session = std::make_unique<TConvertSession>(std::move(options), this);
    // The setting is looked up by convert type and applied right after construction, before any
    // caller loads a file into the session.
    session->ApplySetting(GetSessionFileSetting(convertType));
    return session;
}

// ---- The product ------------------------------------------------------------------

TTablomirSessionObjectFactory::TTablomirSessionObjectFactory() { Init(); }

void TTablomirSessionObjectFactory::InitExtensions() {
    // These four convert-type names are the whole set CheckConvertType accepts for this product.
    FExtensions[".uld"] = "TableToExcel";
    FExtensions[".ulq"] = "QueryToExcel";
    FExtensions[".uls"] = "TableSetToExcel";
    FExtensions[".ula"] = "TableSetToExcelSet";
}

void TTablomirSessionObjectFactory::InitSessionFileSettings() {
    // Keys must match the convert-type names in the extension table, or GetSessionFileSetting
    // returns the default setting.
    FSessionFileSettings["TableToExcel"] = {"TableSessions", "Export From Table Session(*.uld)|*.uld", "uld", "Unload"};
    FSessionFileSettings["QueryToExcel"] = {"QuerySessions", "Export From Query Session(*.ulq)|*.ulq", "ulq", "Unload"};
    FSessionFileSettings["TableSetToExcel"] = {"SimilarTablesSessions", "Export Similar Tables Session(*.uls)|*.uls",
                                               "uls", "Unload"};
    FSessionFileSettings["TableSetToExcelSet"] = {"AllSessions", "Batch Unload Session(*.ula)|*.ula", "ula", "Unload"};
}

void TTablomirSessionObjectFactory::InitClassTables() {
    // Window parts (UI packages, controllers) are entered by name; their classes register
    // themselves with the window front end.
    struct TRow {
        const char* itemType;
        const char* uiPackage;
        const char* options;
        const char* controller;
    };
    static const TRow kSource[] = {
        {"Table_Origin", "TableSourceUIPackage", "TableSourceOptions", "TableSourceController"},
        {"Query_Origin", "QuerySourceUIPackage", "QuerySourceOptions", "QuerySourceController"},
        {"Table", "ShowDataSourceUIPackage", "TableSourceOptions", "ShowDataSourceController"},
        {"Query", "ShowDataSourceUIPackage", "QuerySourceOptions", "ShowDataSourceController"},
    };
    // Each row registers three source roles for one item type. The plain "Table" and "Query" rows
    // reuse the options classes of their "_Origin" rows with different window parts.
    for (const auto& r : kSource) {
        RegisterSourceClass(r.itemType, "SourceUIPackage", r.uiPackage);
        RegisterSourceClass(r.itemType, "SourceOptions", r.options);
        RegisterSourceClass(r.itemType, "SourceController", r.controller);
    }
    // Only "Table" has set-choice classes, so asking for them with any other item type throws.
    RegisterSourceClass("Table", "SourceSetChoiceUIPackage", "SchemaChoiceUIPackage");
    RegisterSourceClass("Table", "SourceSetChoiceOptions", "SchemaChoiceOptions");
    RegisterSourceClass("Table", "SourceSetChoiceController", "SchemaChoiceController");

    // Every destination role is registered only for "Excel", the single destination item type of
    // this product.
    RegisterDestClass("Excel", "DestUIPackage", "FileDestUIPackage");
    RegisterDestClass("Excel", "DestOptions", "FileDestOptions");
    RegisterDestClass("Excel", "DestController", "FileDestController");
    RegisterDestClass("Excel", "FileExportUIPackage", "ExcelExportUIPackage");
    RegisterDestClass("Excel", "FileExportOptions", "ExcelExportOptions");
    RegisterDestClass("Excel", "FileExportController", "ExcelExportController");
    RegisterDestClass("Excel", "DestSetContainUIPackage", "ExcelDestSetContainUIPackage");
    RegisterDestClass("Excel", "DestSetContainOptions", "ExcelDestSetContainOptions");
    RegisterDestClass("Excel", "DestSetContainController", "ExcelDestSetContainController");
}

std::string TTablomirSessionObjectFactory::WizardDlgClassName(const std::string& itemType, const std::string& pageKind) {
    // Product pages are matched on page kind and item type together; anything else, such as a
    // summary page, falls back to the base class.
    if (pageKind == "Source" && itemType == "Table") return "TOpenTableDlg";
    if (pageKind == "Source" && itemType == "Query") return "TOpenQueryDlg";
    if (pageKind == "SourceSet" && itemType == "TableSet") return "TSelectSourceDBSchemaDlg";
    if (pageKind == "Dest" && itemType == "Excel") return "TSaveExcelDlg";
    if (pageKind == "DestSet" && itemType == "ExcelSet") return "TSaveExcelSetEnhanceDlg";
    return TConvertSessionObjectFactory::WizardDlgClassName(itemType, pageKind);
}

std::unique_ptr<TItemMapSourceColumnOptions> TTablomirSessionObjectFactory::NewItemMapSourceColumnOptions(
    const std::string& sourceType) {
    // Only "TableSet" sources have column options, and only "ExcelSet" destinations below; any
    // other type throws.
    if (sourceType != "TableSet")
        throw Exception("TTablomirSessionObjectFactory.NewItemMapSourceColumnOptions Error SourceType: " + sourceType);
    return std::make_unique<TTableItemMapSourceColumnOptions>();
}

std::unique_ptr<TItemMapDestColumnOptions> TTablomirSessionObjectFactory::NewItemMapDestColumnOptions(
    const std::string& destType) {
    if (destType != "ExcelSet")
        throw Exception("TTablomirSessionObjectFactory.NewItemMapDestColumnOptions Error DestType: " + destType);
    return std::make_unique<TFileItemMapDestColumnOptions>();
}

std::string TTablomirSessionObjectFactory::ItemMapSourceColumnControllerClassName(const std::string& sourceType) {
    // This uses the same single accepted source type as the column options above.
    if (sourceType != "TableSet")
        throw Exception("TTablomirSessionObjectFactory.NewItemMapSourceColumnController Error SourceType: " +
                        sourceType);
    return "TTableItemMapSourceColumnController";
}
