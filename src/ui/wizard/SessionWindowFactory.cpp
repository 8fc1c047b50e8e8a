/*
 * Creates wizard window parts by class name. The core factory maps an item type or a convert type
 * to a class name, and CreatePart builds that registered class, giving it the item type and, for
 * controllers, the convert type. Methods that take a plain item type look the class up through the
 * core's source or destination type tables and prefix "T". Methods that take convert type options
 * use the complete names the core returns, and pick from the shape (1-to-1, N-to-1, N-to-N) which
 * type the part is built for. The wizard and the top UI package are built directly by constructor,
 * from a small set of known names. Every part goes to the caller through a unique_ptr.
 */
#include "ui/wizard/SessionWindowFactory.h"

#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/ViewConfiguration.h"
#include "ui/wizard/WizardDlg.h"

namespace {
// The "ShowData" parts wrap the part of the item type's origin ("Table_Origin").
std::string BuiltFor(const std::string& shortName, const std::string& itemType) {
    // The ShowData part creates its own origin part with NewSourceController or
    // NewSourceUIPackage(ItemType()). Building it for the origin type makes that second lookup use
    // the origin type and not the plain item type again. Any other class is built for the item
    // type unchanged.
    if (shortName == "ShowDataSourceUIPackage" || shortName == "ShowDataSourceController")
        return TConvertSessionObjectFactory::OriginName(itemType);
    return itemType;
}
}  // namespace

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewSourceUIPackage(const std::string& itemType) {
    // The core returns the short class name here. BuiltFor compares the short name, and "T" is
    // prefixed only when creating.
    std::string name = FCore.GetSourceTypeClass(itemType, "SourceUIPackage");
    return CreatePart<TPartUIPackage>("T" + name, BuiltFor(name, itemType));
}

std::unique_ptr<TSourceController> TSessionWindowFactory::NewSourceController(const std::string& itemType) {
    // Same lookup as NewSourceUIPackage, so a ShowData controller and its ShowData package are
    // built for the same origin type.
    std::string name = FCore.GetSourceTypeClass(itemType, "SourceController");
    return CreatePart<TSourceController>("T" + name, BuiltFor(name, itemType));
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewSourceSetChoiceUIPackage(const std::string& itemType) {
    return CreatePart<TPartUIPackage>("T" + FCore.GetSourceTypeClass(itemType, "SourceSetChoiceUIPackage"), itemType);
}

std::unique_ptr<TDataConvertController> TSessionWindowFactory::NewSourceSetChoiceController(
    const std::string& itemType) {
    return CreatePart<TDataConvertController>("T" + FCore.GetSourceTypeClass(itemType, "SourceSetChoiceController"),
                                              itemType);
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewDestUIPackage(const std::string& itemType) {
    // Destination parts take no origin wrapping. They are always built for the item type as given.
    return CreatePart<TPartUIPackage>("T" + FCore.GetDestTypeClass(itemType, "DestUIPackage"), itemType);
}

std::unique_ptr<TDestController> TSessionWindowFactory::NewDestController(const std::string& itemType) {
    return CreatePart<TDestController>("T" + FCore.GetDestTypeClass(itemType, "DestController"), itemType);
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewFileExportUIPackage(const std::string& itemType) {
    return CreatePart<TPartUIPackage>("T" + FCore.GetDestTypeClass(itemType, "FileExportUIPackage"), itemType);
}

std::unique_ptr<TFileExportController> TSessionWindowFactory::NewFileExportController(const std::string& itemType) {
    return CreatePart<TFileExportController>("T" + FCore.GetDestTypeClass(itemType, "FileExportController"),
                                             itemType);
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewDestSetContainUIPackage(const std::string& itemType) {
    return CreatePart<TPartUIPackage>("T" + FCore.GetDestTypeClass(itemType, "DestSetContainUIPackage"), itemType);
}

std::unique_ptr<TDestSetContainController> TSessionWindowFactory::NewDestSetContainController(
    const std::string& itemType) {
    return CreatePart<TDestSetContainController>("T" + FCore.GetDestTypeClass(itemType, "DestSetContainController"),
                                                 itemType);
}

// The one-to-one parts are built for the source or destination type, the set parts for
// the item type of the set type ("TableSet" -> "Table").
std::unique_ptr<TSourceSetController> TSessionWindowFactory::NewSourceSetController(TConvertTypeOptions& options) {
    std::string name = FCore.SourceSetControllerClassName(options);
    // The shape-based names from the core already carry their "T" prefix, unlike the item-type
    // lookups above.
    std::string built = options.Is1To1() ? options.SourceType : TConvertTypeOptions::ItemTypeOf(options.SourceType);
    return CreatePart<TSourceSetController>(name, built, &options);
}

std::unique_ptr<TDestSetController> TSessionWindowFactory::NewDestSetController(TConvertTypeOptions& options) {
    std::string name = FCore.DestSetControllerClassName(options);
    // Only N-to-N splits the destination into per-item targets. N-to-1 and 1-to-1 keep the
    // destination type itself, because there is a single target.
    std::string built = options.IsNToN() ? TConvertTypeOptions::ItemTypeOf(options.DestType) : options.DestType;
    return CreatePart<TDestSetController>(name, built, &options);
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewSourceAreaUIPackage(TConvertTypeOptions& options) {
    std::string name = FCore.SourceAreaUIPackageClassName(options);
    // For 1-to-1 the area is the single source's own package, so it goes through
    // NewSourceUIPackage and gets the ShowData/origin handling. The name looked up on the line
    // above is then not used.
    if (options.Is1To1()) return NewSourceUIPackage(options.SourceType);
    return CreatePart<TPartUIPackage>(name, TConvertTypeOptions::ItemTypeOf(options.SourceType));
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewDestAreaUIPackage(TConvertTypeOptions& options) {
    std::string name = FCore.DestAreaUIPackageClassName(options);
    // This mirrors the source area, but the test is N-to-N. Both 1-to-1 and N-to-1 use the plain
    // destination package of the destination type.
    if (!options.IsNToN()) return NewDestUIPackage(options.DestType);
    return CreatePart<TPartUIPackage>(name, TConvertTypeOptions::ItemTypeOf(options.DestType));
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewItemMapUIPackage(TConvertTypeOptions& options) {
    return CreatePart<TPartUIPackage>(FCore.ItemMapUIPackageClassName(options), options.SourceType);
}

std::unique_ptr<TItemMapController> TSessionWindowFactory::NewItemMapController(TConvertTypeOptions& options) {
    std::string name = FCore.ItemMapControllerClassName(options);
    // An empty name means the core has no item map controller for this convert type. Callers get
    // nullptr and must check for it before use.
    if (name.empty()) return nullptr;
    return CreatePart<TItemMapController>(name, options.SourceType, &options);
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewExecuteUIPackage(TConvertTypeOptions& options) {
    return CreatePart<TPartUIPackage>(FCore.ExecuteUIPackageClassName(options), options.SourceType);
}

std::unique_ptr<TExecuteController> TSessionWindowFactory::NewExecuteController(TConvertTypeOptions& options) {
    return CreatePart<TExecuteController>(FCore.ExecuteControllerClassName(options), options.SourceType, &options);
}

std::unique_ptr<TConvertUIPackage> TSessionWindowFactory::NewUIPackage(TConvertTypeOptions& options) {
    // Only this one name selects the batch package. Any other name, including an empty one, gives
    // the base TConvertUIPackage.
    if (FCore.UIPackageClassName(options) == "TBatchConvertUIPackage")
        return std::make_unique<TBatchConvertUIPackage>(&options, *this);
    return std::make_unique<TConvertUIPackage>(&options, *this);
}

std::unique_ptr<TConvertWizard> TSessionWindowFactory::NewWizard(std::unique_ptr<TConvertTypeOptions> options) {
    // The name must be read before the branches below move options into the wizard. After the move
    // the local pointer is empty.
    std::string name = FCore.WizardClassName(*options);
    std::unique_ptr<TConvertWizard> wizard;
    // Any name other than the two compared here, including an unknown one, falls through to
    // TNToNWizard.
    if (name == "T1To1Wizard")
        wizard = std::make_unique<T1To1Wizard>(std::move(options), *this);
    else if (name == "TNTo1Wizard")
        wizard = std::make_unique<TNTo1Wizard>(std::move(options), *this);
    else
        wizard = std::make_unique<TNToNWizard>(std::move(options), *this);
    // Build runs before return, so callers always receive a wizard whose parts already exist.
    wizard->Build();
    return wizard;
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewPreviewUIPackage(TConvertTypeOptions& options) {
    // Preview and field map parts are built for the destination type whatever the source is.
    return CreatePart<TPartUIPackage>(FCore.PreviewUIPackageClassName(options), options.DestType);
}

std::unique_ptr<TPreviewController> TSessionWindowFactory::NewPreviewController(TConvertTypeOptions& options) {
    return CreatePart<TPreviewController>(FCore.PreviewControllerClassName(options), options.DestType, &options);
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewFieldMapUIPackage(TConvertTypeOptions& options) {
    return CreatePart<TPartUIPackage>(FCore.FieldMapUIPackageClassName(options), options.DestType);
}

std::unique_ptr<TFieldMapController> TSessionWindowFactory::NewFieldMapController(TConvertTypeOptions& options) {
    return CreatePart<TFieldMapController>(FCore.FieldMapControllerClassName(options), options.DestType, &options);
}

std::unique_ptr<TDataConvertController> TSessionWindowFactory::NewItemMapSourceColumnController(
    const std::string& sourceType) {
    // Only the source column controller depends on a type. The destination and fields-config
    // column controllers below are built with an empty item type and no convert type.
    return CreatePart<TDataConvertController>(FCore.ItemMapSourceColumnControllerClassName(sourceType), sourceType);
}

std::unique_ptr<TDataConvertController> TSessionWindowFactory::NewItemMapDestColumnController() {
    return CreatePart<TDataConvertController>(FCore.ItemMapDestColumnControllerClassName());
}

std::unique_ptr<TDataConvertController> TSessionWindowFactory::NewItemMapFieldsConfigColumnController() {
    return CreatePart<TDataConvertController>(FCore.ItemMapFieldsConfigColumnControllerClassName());
}

std::unique_ptr<TConvertSessionViewConfiguration> TSessionWindowFactory::NewViewConfiguration(
    TConvertSession& session, TConvertUIPackage& package) {
    return std::make_unique<TConvertSessionViewConfiguration>(session, package, *this);
}

std::unique_ptr<TWizardDlg> TSessionWindowFactory::NewWizardDlg(const std::string& itemType,
                                                                const std::string& pageKind) {
    std::string name = FCore.WizardDlgClassName(itemType, pageKind);
    // The page is created without an owner, so the returned unique_ptr alone decides its lifetime.
    auto page = TRttiUtil::CreateComponentAs<TWizardDlg>(TRttiUtil::QualifiedName(name), nullptr);
    // A placeholder caption that stays until the wizard gives the page its own title.
    page->setWindowTitle("Wizard Dlg");
    return page;
}
