#pragma once
// The window parts of the session object factory. The core factory (no Qt) decides by
// convert type which UI package, controller and page form classes a wizard uses and
// gives their names; this class creates them from the class registry, where every
// window class registers itself (REGISTER_CLASS in its .cpp), and hands each the item
// type and convert type it is built for.
#include <memory>
#include <string>

#include "app/RttiUtil.h"
#include "session/ConvertSessionObjectFactory.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class TConvertSession;
class TConvertSessionViewConfiguration;
class TConvertWizard;
class TWizardDlg;

class TSessionWindowFactory {
public:
    explicit TSessionWindowFactory(TConvertSessionObjectFactory& core) : FCore(core) {}
    TConvertSessionObjectFactory& Core() const { return FCore; }

    // By role.
    std::unique_ptr<TPartUIPackage> NewSourceUIPackage(const std::string& itemType);
    std::unique_ptr<TSourceController> NewSourceController(const std::string& itemType);
    std::unique_ptr<TPartUIPackage> NewSourceSetChoiceUIPackage(const std::string& itemType);
    std::unique_ptr<TDataConvertController> NewSourceSetChoiceController(const std::string& itemType);
    std::unique_ptr<TPartUIPackage> NewDestUIPackage(const std::string& itemType);
    std::unique_ptr<TDestController> NewDestController(const std::string& itemType);
    std::unique_ptr<TPartUIPackage> NewFileExportUIPackage(const std::string& itemType);
    std::unique_ptr<TFileExportController> NewFileExportController(const std::string& itemType);
    std::unique_ptr<TPartUIPackage> NewDestSetContainUIPackage(const std::string& itemType);
    std::unique_ptr<TDestSetContainController> NewDestSetContainController(const std::string& itemType);

    // By shape of the convert type.
    std::unique_ptr<TSourceSetController> NewSourceSetController(TConvertTypeOptions& options);
    std::unique_ptr<TDestSetController> NewDestSetController(TConvertTypeOptions& options);
    std::unique_ptr<TPartUIPackage> NewSourceAreaUIPackage(TConvertTypeOptions& options);
    std::unique_ptr<TPartUIPackage> NewDestAreaUIPackage(TConvertTypeOptions& options);
    std::unique_ptr<TPartUIPackage> NewItemMapUIPackage(TConvertTypeOptions& options);
    std::unique_ptr<TItemMapController> NewItemMapController(TConvertTypeOptions& options);  // none without a shape
    std::unique_ptr<TPartUIPackage> NewExecuteUIPackage(TConvertTypeOptions& options);
    std::unique_ptr<TExecuteController> NewExecuteController(TConvertTypeOptions& options);
    std::unique_ptr<TConvertUIPackage> NewUIPackage(TConvertTypeOptions& options);
    // Takes the convert type over (the wizard's session will own it).
    std::unique_ptr<TConvertWizard> NewWizard(std::unique_ptr<TConvertTypeOptions> options);

    // By destination type alone.
    std::unique_ptr<TPartUIPackage> NewPreviewUIPackage(TConvertTypeOptions& options);
    std::unique_ptr<TPreviewController> NewPreviewController(TConvertTypeOptions& options);
    std::unique_ptr<TPartUIPackage> NewFieldMapUIPackage(TConvertTypeOptions& options);
    std::unique_ptr<TFieldMapController> NewFieldMapController(TConvertTypeOptions& options);

    // Item map columns.
    std::unique_ptr<TDataConvertController> NewItemMapSourceColumnController(const std::string& sourceType);
    std::unique_ptr<TDataConvertController> NewItemMapDestColumnController();
    std::unique_ptr<TDataConvertController> NewItemMapFieldsConfigColumnController();

    // Pages and wizard parts.
    std::unique_ptr<TConvertSessionViewConfiguration> NewViewConfiguration(TConvertSession& session,
                                                                           TConvertUIPackage& package);
    // A page form (caption "Wizard Dlg" until the wizard names it).
    std::unique_ptr<TWizardDlg> NewWizardDlg(const std::string& itemType, const std::string& pageKind);

    // Any registered window class by its class name ("TFileDestController"), built for the
    // item type and convert type given.
    template <class W>
    static std::unique_ptr<W> CreatePart(const std::string& className, const std::string& itemType = {},
                                         TConvertTypeOptions* convertType = nullptr) {
        auto part = TRttiUtil::CreateAs<W>(TRttiUtil::QualifiedName(className));
        part->SetItemType(itemType);
        if constexpr (std::is_base_of_v<TDataConvertController, W>) part->SetConvertType(convertType);
        return part;
    }
    std::unique_ptr<TPartUIPackage> NewPartUIPackage(const std::string& className, const std::string& itemType = {}) {
        return CreatePart<TPartUIPackage>(className, itemType);
    }

private:
    TConvertSessionObjectFactory& FCore;
};
