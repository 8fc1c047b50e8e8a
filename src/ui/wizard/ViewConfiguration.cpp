/*
 * Runs the load, save and validate passes over a wizard's controllers, moves the session file in
 * and out around them, and builds the controllers with their models, change links and UI packages.
 * The view configuration's constructor fills the controller list that the form mapper walks in
 * order, and the save/load agent works through that mapper. A load fills the session before the
 * form. A save validates the form, then copies it into the session, before writing.
 */
#include "ui/wizard/ViewConfiguration.h"

#include "session/ConvertSession.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/UIPackage.h"

void TConvertSessionFormMapper::SessionToForm() {
    for (auto* c : FControllers) c->LoadAll();
}

void TConvertSessionFormMapper::FormToSession() {
    for (auto* c : FControllers) c->SaveAll();
}

// Stops at the first controller that fails, so later ones are not checked; an empty list passes.
bool TConvertSessionFormMapper::ValidateForm() {
    for (auto* c : FControllers)
        if (!c->ValidateAll()) return false;
    return true;
}

// The fallback is one static manager, shared by every agent that runs without the application
// object.
TSessionManager& TConvertSessionSaveLoadAgent::Manager() {
    if (AppSessionManager) return *AppSessionManager;
    // Without the application object (tests that build a wizard alone) a manager without
    // window hooks: it never asks and never saves.
    static TSessionManager none;
    return none;
}

void TConvertSessionSaveLoadAgent::Load(const std::string& fileName) {
    // If loading throws, the form is left as it was, since SessionToForm is never reached.
    FSession.LoadFromFile(fileName);
    FMapper.SessionToForm();
}

bool TConvertSessionSaveLoadAgent::Save() {
    // An invalid form returns false before the session is touched; otherwise the result is that of
    // SaveAs.
    if (!FMapper.ValidateForm()) return false;
    FMapper.FormToSession();
    return Manager().SaveAs(&FSession);
}

bool TConvertSessionSaveLoadAgent::CloseQuery() {
    try {
        // The form goes into the session first so that AskSave judges its current state. When
        // AskSave answers false the window may close unsaved, an invalid form keeps it open, and
        // any std::exception lets it close.
        FMapper.FormToSession();
        if (!Manager().AskSave(&FSession)) return true;
        if (!FMapper.ValidateForm()) return false;
        Manager().SaveAs(&FSession);
        return true;
    } catch (const std::exception&) {
        return true;
    }
}

namespace {
template <class T>
T* Keep(std::vector<std::unique_ptr<TDataConvertController>>& list, std::unique_ptr<T> controller) {
    T* c = controller.get();
    list.push_back(std::move(controller));
    return c;
}
}  // namespace

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   TSessionWindowFactory& factory)
    : FMapper(std::make_unique<TConvertSessionFormMapper>()), FSession(session), FPackage(package) {
    TConvertTypeOptions& options = *session.ConvertTypeOptions();
    // 1. The controllers, in list order.
    FSourceSet = Keep(FControllers, factory.NewSourceSetController(options));
    FDestSet = Keep(FControllers, factory.NewDestSetController(options));
    FItemMap = Keep(FControllers, factory.NewItemMapController(options));
    FFieldMap = Keep(FControllers, factory.NewFieldMapController(options));
    FPreview = Keep(FControllers, factory.NewPreviewController(options));
    FRowsSelect = Keep(FControllers, TSessionWindowFactory::CreatePart<TDataConvertController>(
                                         "TConvertRowsSelectController", "", &options));
    FExecute = Keep(FControllers, factory.NewExecuteController(options));
    FMisc = Keep(FControllers,
                 TSessionWindowFactory::CreatePart<TDataConvertController>("TConvertMiscController", "", &options));

    // 2. Change links.
    FSourceSet->OnChange = [this](QObject*) {
        // A source change refreshes the destination set, item map, field map and preview, in that
        // order; a destination change skips the preview.
        FDestSet->RefreshFromSource();
        FItemMap->RefreshFromSource();
        FFieldMap->RefreshFromSource();
        FPreview->RefreshFromSource();
    };
    FDestSet->OnChange = [this](QObject*) {
        FItemMap->RefreshFromDest();
        FFieldMap->RefreshFromDest();
    };
    FFieldMap->OnChange = [this](QObject*) { FPreview->Refresh(); };

    // 3. The form mapper.
    for (auto& c : FControllers) FMapper->AddController(c.get());

    // 4. Models.
    FAgent = std::make_unique<TConvertSessionSaveLoadAgent>(session, *FMapper);
    TSourceSetOptions* sourceSet = session.SourceSetOptions();
    TDestSetOptions* destSet = session.DestSetOptions();
    FSourceSet->SetModel(sourceSet);
    FDestSet->SetModel(destSet);
    FDestSet->SetSourceSetOptions(sourceSet);
    FItemMap->SetModel(session.ItemMapOptions());
    for (TItemPartController* c : {static_cast<TItemPartController*>(FFieldMap), static_cast<TItemPartController*>(FPreview)}) {
        c->SetSourceOptions(sourceSet->Source());
        c->SetDestOptions(destSet->DestOptions());
    }
    FRowsSelect->SetModel(session.RowsSelectOptions());
    FExecute->SetSession(&session);
    FMisc->SetModel(session.MiscOptions());

    // 5. UI packages.
    FSourceSet->SetUIPackage(package.SourceArea());
    FDestSet->SetUIPackage(package.DestArea());
    FItemMap->SetUIPackage(package.ItemMap());
    FFieldMap->SetUIPackage(package.FieldMap());
    FPreview->SetUIPackage(package.Preview());
    FRowsSelect->SetUIPackage(package.RowsSelect());
    FExecute->SetUIPackage(package.Execute());
    FMisc->SetUIPackage(package.Misc());
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;
