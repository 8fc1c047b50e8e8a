/*
 * Implements the set controllers and set UI packages that sit between a wizard page and the part
 * for one item type. Each set controller creates its single sub-controller lazily through the
 * window factory, hands it the convert type, registers it as a sub-controller and forwards its
 * changes. SetModel then passes it the matching sub-object of the set options, and
 * InitUIForSubControllers gives it the matching UI package. Either of those two may run first, so
 * both call CreateParts. The N-item UI packages likewise create their inner package on first use
 * and bind it to the same form.
 */
#include "ui/wizard/SetControllers.h"

#include "session/ConvertTypeOptions.h"
#include "session/DestSetOptions.h"
#include "session/GlobalFactories.h"
#include "session/SourceSetOptions.h"
#include "ui/wizard/SessionWindowFactory.h"

namespace {
// A new window factory wraps the global core factory on each call. It throws when the core factory
// has not been created yet, rather than dereferencing null.
TSessionWindowFactory Factory() {
    if (!SessionObjectFactory) throw Exception("TConvertSessionObjectFactory not create.");
    return TSessionWindowFactory(*SessionObjectFactory);
}

// A part's changes are the set's changes.
void PassChanges(TDataConvertController& part, TDataConvertController& set) {
    // set is captured by reference. This holds because every part is owned by its set controller
    // through a unique_ptr, so the set outlives the handler. Any earlier OnChange of the part is
    // replaced.
    part.OnChange = [&set](QObject* sender) { set.NotifyChange(sender); };
}
}  // namespace

void T1ItemSourceSetController::CreateParts() {
    // This guard makes repeated calls from SetModel and InitUIForSubControllers create the source
    // controller only once.
    if (FSource) return;
    FSource = Factory().NewSourceController(ItemType());
    FSource->SetConvertType(ConvertType());
    FSource->OnChange = [this](QObject* sender) {
        // The text is recorded before notifying, so NotifyPendingChange sees this source as
        // already told.
        FToldSource = SourceText();
        NotifyChange(sender);
    };
    AddSubController(FSource.get());
}

std::string T1ItemSourceSetController::SourceText() const {
    auto* set = dynamic_cast<TSourceSetOptions*>(FModel);
    // A model that is not a TSourceSetOptions gives an empty text.
    return set ? set->GetSourceText() : std::string();
}

// The loaded text counts as already told, so leaving the page without edits sends no change.
void T1ItemSourceSetController::LoadSessionOptions() { FToldSource = SourceText(); }

void T1ItemSourceSetController::NotifyPendingChange() {
    // Through the source's own notice, which reads the source's columns first.
    if (SourceText() != FToldSource) FSource->SaveAndNotify();
}

void T1ItemSourceSetController::SetModel(TDataConvertModel* model) {
    // The base SetModel runs first so that this controller holds the set before its part is given
    // the set's source. The part gets nullptr when the model is of another type.
    TSourceSetController::SetModel(model);
    CreateParts();
    auto* set = dynamic_cast<TSourceSetOptions*>(model);
    FSource->SetModel(set ? set->Source() : nullptr);
}

void T1ItemSourceSetController::InitUIForSubControllers() {
    CreateParts();
    FSource->SetUIPackage(FUIPackage);
}

std::string TNItemSourceSetController::SetType() const {
    // With no convert type, the answer is "SetTypeNTo1".
    return ConvertType() && ConvertType()->IsNToN() ? "SetTypeNToN" : "SetTypeNTo1";
}

void TNItemSourceSetController::CreateParts() {
    if (FChoice) return;
    FChoice = Factory().NewSourceSetChoiceController(ItemType());
    FChoice->SetConvertType(ConvertType());
    PassChanges(*FChoice, *this);
    AddSubController(FChoice.get());
}

void TNItemSourceSetController::SetModel(TDataConvertModel* model) {
    TSourceSetController::SetModel(model);
    CreateParts();
    auto* set = dynamic_cast<TNItemSourceSetOptions*>(model);
    // The choice part gets the set's choice options, or nullptr when the model is not an N-item
    // source set.
    FChoice->SetModel(set ? set->Choice() : nullptr);
}

void TNItemSourceSetController::InitUIForSubControllers() {
    CreateParts();
    auto* package = dynamic_cast<TNItemSourceSetUIPackage*>(FUIPackage);
    // If the bound package is not the N-item set package, the choice part is bound to the package
    // as it is.
    FChoice->SetUIPackage(package ? package->Choice() : FUIPackage);
}

void T1ItemDestSetController::CreateParts() {
    if (FDest) return;
    FDest = Factory().NewDestController(ItemType());
    FDest->SetConvertType(ConvertType());
    PassChanges(*FDest, *this);
    AddSubController(FDest.get());
}

void T1ItemDestSetController::SetModel(TDataConvertModel* model) {
    TDestSetController::SetModel(model);
    CreateParts();
    auto* set = dynamic_cast<TDestSetOptions*>(model);
    // The destination part gets the set's destination options, or nullptr when the model is of
    // another type.
    FDest->SetModel(set ? set->DestOptions() : nullptr);
}

void T1ItemDestSetController::InitUIForSubControllers() {
    CreateParts();
    FDest->SetUIPackage(FUIPackage);
}

void TNItemDestSetController::CreateParts() {
    if (FContain) return;
    FContain = Factory().NewDestSetContainController(ItemType());
    FContain->SetConvertType(ConvertType());
    PassChanges(*FContain, *this);
    AddSubController(FContain.get());
}

void TNItemDestSetController::SetModel(TDataConvertModel* model) {
    TDestSetController::SetModel(model);
    CreateParts();
    auto* set = dynamic_cast<TNItemDestSetOptions*>(model);
    FContain->SetModel(set ? set->Contain() : nullptr);
}

void TNItemDestSetController::InitUIForSubControllers() {
    CreateParts();
    auto* package = dynamic_cast<TNItemDestSetUIPackage*>(FUIPackage);
    // If the bound package is not the N-item set package, the container part shares the package as
    // it is.
    FContain->SetUIPackage(package ? package->Contain() : FUIPackage);
}

TPartUIPackage* TNItemSourceSetUIPackage::Choice() {
    // The package is created on first use, for the same item type as this set package.
    if (!FChoice) FChoice = Factory().NewSourceSetChoiceUIPackage(ItemType());
    return FChoice.get();
}

void TNItemSourceSetUIPackage::Bind(QWidget* form) {
    // The inner choice package binds to the same form, so both find their controls on the one
    // page.
    TPartUIPackage::Bind(form);
    Choice()->Bind(form);
}

TPartUIPackage* TNItemDestSetUIPackage::Contain() {
    // The package is created on first use, for the same item type as this set package.
    if (!FContain) FContain = Factory().NewDestSetContainUIPackage(ItemType());
    return FContain.get();
}

void TNItemDestSetUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    Contain()->Bind(form);
}

REGISTER_CLASS(T1ItemSourceSetController);
REGISTER_CLASS(TNItemSourceSetController);
REGISTER_CLASS(T1ItemDestSetController);
REGISTER_CLASS(TNItemDestSetController);
REGISTER_CLASS(TNItemSourceSetUIPackage);
REGISTER_CLASS(TNItemDestSetUIPackage);
REGISTER_CLASS(TNullItemMapUIPackage);
