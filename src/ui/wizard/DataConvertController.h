#pragma once
// The framework every wizard page is built on: a controller moves values between one
// option object (the model) and the controls of a UI package, validates them and tells
// others when something changed; its view detaches the controls' signal handlers while
// values are loaded, so that loading never looks like user input.
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/RttiUtil.h"

class TDataConvertModel;
class TConvertTypeOptions;
class TUIPackage;

using TNotifyEvent = std::function<void(QObject* sender)>;

// Saved handlers by key ("edtSql.textChanged").
class TNotifyEventMap {
public:
    // A key added again replaces its handler.
    void Add(const std::string& key, TNotifyEvent handler);
    // Raises the list's index error for a key that was never added.
    TNotifyEvent Get(const std::string& key) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::pair<std::string, TNotifyEvent>> FItems;
};

// Forwards one signal of one control to a handler (a signal of any arguments reaches the
// argument-less slot).
class TEventRelay : public QObject {
    Q_OBJECT
public:
    TNotifyEvent Handler;
    QPointer<QObject> Control;
public slots:
    void Fire();
};

class TDataConvertView : public TObject {
public:
    TDataConvertView();
    ~TDataConvertView() override;
    virtual bool Validate() { return true; }

    // Connects the control's signal (&QLineEdit::textChanged, &QComboBox::currentIndexChanged,
    // &QAbstractButton::clicked...) to the handler, by default DoChange; the key is control
    // name + "." + signal name. A signal given as a member is checked by the compiler.
    template <class Control, class Signal>
        requires std::is_member_function_pointer_v<Signal>
    void RegisterEvent(Control* control, Signal signal, TNotifyEvent handler = {}) {
        RegisterEvent(static_cast<QObject*>(control), QMetaMethod::fromSignal(signal), std::move(handler));
    }
    // The signal by its name; of several overloads the one with the fewest arguments.
    void RegisterEvent(QObject* control, const std::string& eventName, TNotifyEvent handler = {});
    void RegisterEvent(QObject* control, const QMetaMethod& signal, TNotifyEvent handler);
    void DetachEvents();
    void RestoreEvents();
    bool EventsDetached() const { return FDetached; }
    void DoChange(QObject* sender);

    TNotifyEvent OnChange;

private:
    struct TRegistered {
        std::string Key;
        QPointer<QObject> Control;
        QMetaMethod Signal;
        std::unique_ptr<TEventRelay> Relay;
        QMetaObject::Connection Connection;
    };
    void Connect(TRegistered& event);
    std::vector<TRegistered> FEvents;
    bool FDetached = false;
    TNotifyEventMap FSavedHandlers;
};

// Detaches a view's events for a scope (nothing when there is no view or they are detached
// already, so loads may nest).
class TDetachedEvents {
public:
    explicit TDetachedEvents(TDataConvertView* view);
    ~TDetachedEvents();
    TDetachedEvents(const TDetachedEvents&) = delete;
    TDetachedEvents& operator=(const TDetachedEvents&) = delete;

private:
    TDataConvertView* FView = nullptr;
};

class TDataConvertController : public TObject {
public:
    TDataConvertController();
    ~TDataConvertController() override;

    virtual void SaveSessionOptions() {}  // controls -> model
    virtual void LoadSessionOptions() {}  // model -> controls
    virtual void InitUI() {}              // find controls, create the view
    virtual void InitUIForSubControllers();
    virtual bool Validate() { return true; }
    virtual void SetModel(TDataConvertModel* model) { FModel = model; }

    void SetUIPackage(TUIPackage* package);
    void DoChange(QObject* sender);
    void NotifyChange(QObject* sender);
    // Raise "Can not load session" / "Can not save session" after logging the detail.
    void LoadAll();
    void SaveAll();
    bool ValidateAll();
    void SaveAndNotify();

    TNotifyEvent OnChange;
    TUIPackage* UIPackage() const { return FUIPackage; }
    TDataConvertModel* Model() const { return FModel; }
    TDataConvertView* View() const { return FView.get(); }
    const std::vector<TDataConvertController*>& SubControllers() const { return FSubControllers; }
    void AddSubController(TDataConvertController* controller) { FSubControllers.push_back(controller); }

    // What a controller created by name is built for (the factory sets them right after
    // creating it): the item type and the session's convert type.
    const std::string& ItemType() const { return FItemType; }
    void SetItemType(const std::string& itemType) { FItemType = itemType; }
    TConvertTypeOptions* ConvertType() const { return FConvertType; }
    void SetConvertType(TConvertTypeOptions* convertType) { FConvertType = convertType; }

protected:
    // The view, created on first use (InitUI of the subclasses).
    TDataConvertView* EnsureView();
    // Owns a sub-controller and adds it to the list (which itself does not own).
    template <class C>
    C* AdoptSubController(std::unique_ptr<C> controller) {
        C* c = controller.get();
        FOwnedSubControllers.push_back(std::move(controller));
        AddSubController(c);
        return c;
    }

    TUIPackage* FUIPackage = nullptr;
    TDataConvertModel* FModel = nullptr;
    std::unique_ptr<TDataConvertView> FView;
    std::vector<TDataConvertController*> FSubControllers;

private:
    std::vector<std::unique_ptr<TDataConvertController>> FOwnedSubControllers;
    std::string FItemType;
    TConvertTypeOptions* FConvertType = nullptr;
};
