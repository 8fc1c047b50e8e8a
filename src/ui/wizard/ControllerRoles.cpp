/*
 * Passes source changes and session loads from the destination set to each sub-controller that is
 * a destination part, and registers three classes by name.
 */
#include "ui/wizard/ControllerRoles.h"

#include "ui/wizard/UIPackage.h"

void TDestSetController::RefreshFromSource() {
    for (auto* c : FSubControllers)
        if (auto* dest = dynamic_cast<TDestController*>(c)) dest->RefreshFromSource(FSourceSet);
}

void TDestSetController::LoadSessionOptions() {
    for (auto* c : FSubControllers)
        if (auto* dest = dynamic_cast<TDestController*>(c)) dest->SourceLoaded(FSourceSet);
}

void TDestSetController::ViewOutput() {
    for (auto* c : FSubControllers) {
        // Only the first destination part or container found opens its output; with neither,
        // nothing happens.
        if (auto* dest = dynamic_cast<TDestController*>(c)) return dest->ViewOutput();
        if (auto* contain = dynamic_cast<TDestSetContainController*>(c)) return contain->ViewOutput();
    }
}

REGISTER_CLASS(TPartUIPackage);
REGISTER_CLASS(TNullItemMapController);
REGISTER_CLASS(TNullPreviewController);
