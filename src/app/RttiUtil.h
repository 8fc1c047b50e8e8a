#pragma once
// The class registry: classes are created by the qualified name "U<Name>.T<Name>".
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "base/Exception.h"

// Root of every class that is created by name.
class TObject {
public:
    virtual ~TObject() = default;
};

// A class created with an owner (window components, provider registrations).
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner = nullptr) : Owner(owner) {}
    TComponent* Owner;
};

class TRttiUtil {
public:
    using TFactory = std::function<TObject*()>;
    using TComponentFactory = std::function<TComponent*(TComponent*)>;

    // "TFoo" -> "UFoo.TFoo".
    static std::string QualifiedName(const std::string& className);
    // Plain class name of a C++ type or of an object's actual class ("TFieldMapController").
    static std::string ClassNameOf(const std::type_info& type);
    static std::string GetClassName(const TObject* object);

    static void RegisterClass(const std::string& className, TFactory factory, TComponentFactory componentFactory);
    static bool IsRegistered(const std::string& qualifiedName);

    template <class T>
    static bool RegisterType() {
        TFactory plain;
        TComponentFactory component;
        if constexpr (std::is_constructible_v<T, TComponent*>)
            component = [](TComponent* owner) -> TComponent* { return new T(owner); };
        if constexpr (std::is_default_constructible_v<T>)
            plain = []() -> TObject* { return new T(); };
        RegisterClass(ClassNameOf(typeid(T)), std::move(plain), std::move(component));
        return true;
    }

    // Raises (and logs) "Can not find class type: " + name for an unknown name.
    static std::unique_ptr<TObject> CreateByName(const std::string& qualifiedName);
    static std::unique_ptr<TComponent> CreateComponentByName(const std::string& qualifiedName, TComponent* owner);

    // Checked casts: "Cast Error: <declared> to <wanted>, Real type: <actual>".
    template <class W>
    static std::unique_ptr<W> CreateAs(const std::string& qualifiedName) {
        return CheckedCast<W>(CreateByName(qualifiedName), "TObject");
    }
    template <class W>
    static std::unique_ptr<W> CreateComponentAs(const std::string& qualifiedName, TComponent* owner) {
        std::unique_ptr<TObject> o(CreateComponentByName(qualifiedName, owner).release());
        return CheckedCast<W>(std::move(o), "TComponent");
    }
    template <class W>
    static std::unique_ptr<W> CheckedCast(std::unique_ptr<TObject> object, const std::string& declared) {
        if (!object) return nullptr;
        if (auto* w = dynamic_cast<W*>(object.get())) {
            object.release();
            return std::unique_ptr<W>(w);
        }
        throw Exception("Cast Error: " + declared + " to " + ClassNameOf(typeid(W)) +
                        ", Real type: " + GetClassName(object.get()));
    }
};

// One line next to a class's definition (in its .cpp) makes it creatable by name.
#define SM_CONCAT2(a, b) a##b
#define SM_CONCAT(a, b) SM_CONCAT2(a, b)
#define REGISTER_CLASS(T) \
    static const bool SM_CONCAT(registered_, __COUNTER__) [[maybe_unused]] = TRttiUtil::RegisterType<T>()
