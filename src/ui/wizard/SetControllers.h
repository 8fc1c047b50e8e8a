#pragma once
// The set controllers of the three shapes. Each wraps the controller of the part the
// session's convert type names (source, source-set choice, destination, destination set
// container), created by name, gives it its option object and its UI package, and passes
// its changes on.
#include <memory>

#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

// One source (table or query): the source page's controller.
class T1ItemSourceSetController : public TSourceSetController {
public:
    void LoadSessionOptions() override;
    void SetModel(TDataConvertModel* model) override;
    void InitUIForSubControllers() override;
    TSourceController* SourceController() const { return FSource.get(); }
    // Tells the others about a source that changed without telling them yet (a query typed
    // but not shown): the page is being left.
    void NotifyPendingChange();

private:
    void CreateParts();
    std::string SourceText() const;
    std::unique_ptr<TSourceController> FSource;
    std::string FToldSource;  // the source the others last heard of
};

// A set of items chosen from a schema: the source-set page's choice controller.
class TNItemSourceSetController : public TSourceSetController {
public:
    void SetModel(TDataConvertModel* model) override;
    void InitUIForSubControllers() override;
    TDataConvertController* ChoiceController() override { return FChoice.get(); }
    // "SetTypeNTo1" or "SetTypeNToN" after the convert type.
    std::string SetType() const;

private:
    void CreateParts();
    std::unique_ptr<TDataConvertController> FChoice;
};

// One target: the destination page's destination controller (with its export part).
class T1ItemDestSetController : public TDestSetController {
public:
    void SetModel(TDataConvertModel* model) override;
    void InitUIForSubControllers() override;
    TDestController* DestController() const { return FDest.get(); }

private:
    void CreateParts();
    std::unique_ptr<TDestController> FDest;
};

// One target per item: the set page's container controller.
class TNItemDestSetController : public TDestSetController {
public:
    void SetModel(TDataConvertModel* model) override;
    void InitUIForSubControllers() override;
    TDestSetContainController* ContainController() const { return FContain.get(); }

private:
    void CreateParts();
    std::unique_ptr<TDestSetContainController> FContain;
};

// The source-set page's part: the choice part of the item type.
class TNItemSourceSetUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    TPartUIPackage* Choice();

private:
    std::unique_ptr<TPartUIPackage> FChoice;
};

// The set page's part: the container part of the item type.
class TNItemDestSetUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    TPartUIPackage* Contain();

private:
    std::unique_ptr<TPartUIPackage> FContain;
};

// Sessions without an item map have no item map part.
class TNullItemMapUIPackage : public TPartUIPackage {};
