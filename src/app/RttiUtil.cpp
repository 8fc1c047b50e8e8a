/*
 * Keeps a process-wide map from qualified names ("UFoo.TFoo") to two factories, one taking no
 * arguments and one taking an owner, and creates objects from it. RegisterClass fills the map;
 * RegisterType in the header decides which of the two factories a type gets. CreateByName and
 * CreateComponentByName look a name up, log and throw on a miss, and call whichever factory
 * exists. Class names come from demangled type_info with any namespace cut off, so registration
 * and lookup agree on the plain name.
 */
#include "app/RttiUtil.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>

#include "app/Logger.h"

namespace {
struct TEntry {
    TRttiUtil::TFactory plain;
    TRttiUtil::TComponentFactory component;
};
// A function-local static is built on first use, so registrations made by static initializers in
// other files find the map ready whatever order those files are initialized in.
std::map<std::string, TEntry>& Classes() {
    static std::map<std::string, TEntry> m;
    return m;
}
[[noreturn]] void NotFound(const std::string& name) {
    std::string msg = "Can not find class type: " + name;
    GlobalLog().Error(msg);
    throw Exception(msg);
}
}  // namespace

std::string TRttiUtil::QualifiedName(const std::string& className) {
    // Only one leading 'T' is dropped: "TFoo" gives "UFoo.TFoo", while "Bar" gives "UBar.Bar".
    std::string bare = (!className.empty() && className[0] == 'T') ? className.substr(1) : className;
    return "U" + bare + "." + className;
}

std::string TRttiUtil::ClassNameOf(const std::type_info& type) {
    int status = 0;
    char* d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // When demangling fails the raw name is kept; std::free accepts the null pointer returned in
    // that case.
    std::string name = (status == 0 && d) ? d : type.name();
    std::free(d);
    // Classes may live in a namespace; the registry knows them by their plain name.
    auto pos = name.rfind("::");
    if (pos != std::string::npos) name = name.substr(pos + 2);
    return name;
}

std::string TRttiUtil::GetClassName(const TObject* object) {
    return object ? ClassNameOf(typeid(*object)) : std::string();
}

void TRttiUtil::RegisterClass(const std::string& className, TFactory factory, TComponentFactory componentFactory) {
    // Registering the same name again replaces the earlier factories.
    Classes()[QualifiedName(className)] = TEntry{std::move(factory), std::move(componentFactory)};
}

bool TRttiUtil::IsRegistered(const std::string& qualifiedName) { return Classes().count(qualifiedName) > 0; }

std::unique_ptr<TObject> TRttiUtil::CreateByName(const std::string& qualifiedName) {
    auto it = Classes().find(qualifiedName);
    if (it == Classes().end()) NotFound(qualifiedName);
    // The plain factory is preferred; a class with only an owner factory is built with a null
    // owner.
    if (it->second.plain) return std::unique_ptr<TObject>(it->second.plain());
    return std::unique_ptr<TObject>(it->second.component(nullptr));
}

std::unique_ptr<TComponent> TRttiUtil::CreateComponentByName(const std::string& qualifiedName, TComponent* owner) {
    auto it = Classes().find(qualifiedName);
    if (it == Classes().end()) NotFound(qualifiedName);
    if (it->second.component) return std::unique_ptr<TComponent>(it->second.component(owner));
    // A class with only a plain factory is built and must really be a TComponent, or CheckedCast
    // throws "Cast Error: TObject to TComponent, Real type: ...".
    std::unique_ptr<TObject> o(it->second.plain());
    return CheckedCast<TComponent>(std::move(o), "TObject");
}
