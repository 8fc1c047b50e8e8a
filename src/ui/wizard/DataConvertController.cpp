/*
 * Connects control signals to handlers through one relay object per registration, and lets a view
 * drop and later restore those handlers by key, so that loading values into controls raises no
 * change. Controllers build on the view: a user change saves the controls into the model and
 * notifies OnChange. LoadAll, SaveAll and ValidateAll walk a controller and its sub-controllers,
 * and LoadAll runs each controller's own load with its view's events detached.
 */
#include "ui/wizard/DataConvertController.h"

#include <QMetaMethod>
#include <QWidget>

#include "app/Logger.h"
#include "session/DataConvertModel.h"
#include "ui/UiUtil.h"
#include "ui/wizard/UIPackage.h"

void TNotifyEventMap::Add(const std::string& key, TNotifyEvent handler) {
    // A linear scan; a replaced handler keeps its place.
    for (auto& item : FItems)
        if (item.first == key) {
            item.second = std::move(handler);
            return;
        }
    FItems.emplace_back(key, std::move(handler));
}

TNotifyEvent TNotifyEventMap::Get(const std::string& key) const {
    for (const auto& item : FItems)
        if (item.first == key) return item.second;
    // RestoreEvents relies on this: every registered key must have been saved by DetachEvents or
    // by a detached registration.
    throw Exception("List index out of bounds (-1)");
}

void TEventRelay::Fire() {
    // An empty handler is how a detached registration ignores its signal.
    if (!Handler) return;
    // A failure of a control's handler ends here, where the user acted: it is shown, and
    // the window goes on.
    try {
        Handler(Control.data());
    } catch (const std::exception& e) {
        GlobalLog().Error(e.what());
        auto* widget = qobject_cast<QWidget*>(Control.data());
        // The message goes to the control's window, or has no parent when the control is gone or
        // is not a widget.
        ShowError(widget ? widget->window() : nullptr, Q(e.what()));
    }
}

TDataConvertView::TDataConvertView() = default;

TDataConvertView::~TDataConvertView() {
    // The relays are owned by the entries, and their connections are removed before they go.
    for (auto& e : FEvents) QObject::disconnect(e.Connection);
}

void TDataConvertView::RegisterEvent(QObject* control, const std::string& eventName, TNotifyEvent handler) {
    if (!control) throw Exception("RegisterEvent: no control for " + eventName);
    const QMetaObject* meta = control->metaObject();
    QMetaMethod signal;
    // Inherited signals are searched too; on a tie in argument count, the first one met is kept.
    for (int i = 0; i < meta->methodCount(); ++i) {
        QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == QByteArray::fromStdString(eventName)) {
            // Of several overloads the one with the fewest arguments.
            if (!signal.isValid() || m.parameterCount() < signal.parameterCount()) signal = m;
        }
    }
    if (!signal.isValid())
        throw Exception("Can not find event '" + eventName + "' of '" + control->objectName().toStdString() + "'");
    RegisterEvent(control, signal, std::move(handler));
}

void TDataConvertView::RegisterEvent(QObject* control, const QMetaMethod& signal, TNotifyEvent handler) {
    if (!control) throw Exception("RegisterEvent: no control for " + signal.name().toStdString());
    std::string eventName = signal.name().toStdString();
    TRegistered e;
    // Two registrations of the same signal on the same control share this key, so after a detach
    // both get the later handler back.
    e.Key = control->objectName().toStdString() + "." + eventName;
    e.Control = control;
    e.Signal = signal;
    e.Relay = std::make_unique<TEventRelay>();
    e.Relay->Control = control;
    // Without a handler, the signal goes to the view's DoChange and so to OnChange.
    e.Relay->Handler = handler ? std::move(handler) : TNotifyEvent([this](QObject* sender) { DoChange(sender); });
    // Registered while detached: the handler waits in the saved map, and RestoreEvents makes the
    // connection because it connects entries that have none.
    if (FDetached) {
        FSavedHandlers.Add(e.Key, e.Relay->Handler);
        e.Relay->Handler = nullptr;
    } else {
        Connect(e);
    }
    FEvents.push_back(std::move(e));
}

void TDataConvertView::Connect(TRegistered& e) {
    // A control already destroyed gets no connection.
    if (!e.Control) return;
    const QMetaObject* relayMeta = e.Relay->metaObject();
    // Every signal goes to the argument-less Fire slot, which Qt allows for signals with any
    // arguments.
    QMetaMethod slot = relayMeta->method(relayMeta->indexOfSlot("Fire()"));
    e.Connection = QObject::connect(e.Control.data(), e.Signal, e.Relay.get(), slot);
}

void TDataConvertView::DetachEvents() {
    for (auto& e : FEvents) {
        // The handler is cleared as well as the connection removed, so the relay calls nothing
        // even if it still fires.
        FSavedHandlers.Add(e.Key, e.Relay->Handler);
        e.Relay->Handler = nullptr;
        QObject::disconnect(e.Connection);
        e.Connection = {};
    }
    FDetached = true;
}

void TDataConvertView::RestoreEvents() {
    for (auto& e : FEvents) {
        e.Relay->Handler = FSavedHandlers.Get(e.Key);
        if (!e.Connection) Connect(e);
    }
    FDetached = false;
}

void TDataConvertView::DoChange(QObject* sender) {
    if (OnChange) OnChange(sender);
}

TDetachedEvents::TDetachedEvents(TDataConvertView* view) {
    // Only the guard that did the detaching restores, so an inner guard in a nested load leaves
    // the events detached for the outer one.
    if (view && !view->EventsDetached()) {
        view->DetachEvents();
        FView = view;
    }
}

TDetachedEvents::~TDetachedEvents() {
    if (FView) FView->RestoreEvents();
}

TDataConvertController::TDataConvertController() = default;
TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::InitUIForSubControllers() {
    // The base accepts no sub-controllers, so a controller that has them must override this.
    if (!FSubControllers.empty())
        throw Exception("Should inherited InitUIForSubControllers for " + TRttiUtil::GetClassName(this));
}

TDataConvertView* TDataConvertController::EnsureView() {
    if (!FView) FView = std::make_unique<TDataConvertView>();
    return FView.get();
}

void TDataConvertController::SetUIPackage(TUIPackage* package) {
    FUIPackage = package;
    // InitUI creates the view if the subclass needs one. OnChange is wired only when a view
    // exists, and sub-controllers are set up after their parent.
    InitUI();
    if (FView) FView->OnChange = [this](QObject* sender) { DoChange(sender); };
    InitUIForSubControllers();
}

void TDataConvertController::DoChange(QObject* sender) {
    // The model is updated from the controls before anyone is told.
    SaveSessionOptions();
    NotifyChange(sender);
}

void TDataConvertController::NotifyChange(QObject* sender) {
    // With no listener, the model's AfterLoad is skipped too.
    if (!OnChange) return;
    if (FModel) FModel->AfterLoad();
    OnChange(sender);
}

void TDataConvertController::LoadAll() {
    try {
        {
            // The guard ends before the sub-controllers load, and each of them detaches its own
            // view.
            TDetachedEvents detached(FView.get());
            LoadSessionOptions();
        }
        for (auto* c : FSubControllers) c->LoadAll();
    } catch (const std::exception& e) {
        GlobalLog().Error("Class: " + TRttiUtil::GetClassName(this) + ".LoadSessionOptions, " + e.what());
        // Callers see only this message; the class and the detail are in the log.
        throw Exception("Can not load session");
    }
}

void TDataConvertController::SaveAll() {
    try {
        // Sub-controllers save before their parent, the reverse of the load order.
        for (auto* c : FSubControllers) c->SaveAll();
        SaveSessionOptions();
    } catch (const std::exception& e) {
        GlobalLog().Error("Class: " + TRttiUtil::GetClassName(this) + ".SaveSessionOptions, " + e.what());
        throw Exception("Can not save session");
    }
}

bool TDataConvertController::ValidateAll() {
    // The view is checked first, then the controller's own checks, then each sub-controller; the
    // first failure stops the rest.
    if (FView && !FView->Validate()) return false;
    if (!Validate()) return false;
    for (auto* c : FSubControllers)
        if (!c->ValidateAll()) return false;
    return true;
}

void TDataConvertController::SaveAndNotify() {
    SaveAll();
    // No sender, because the change comes from code and not from a control.
    NotifyChange(nullptr);
}
