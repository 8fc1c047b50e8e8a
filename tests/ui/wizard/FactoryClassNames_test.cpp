// Every class the session object factory names by string is one the registry can create, as
// the class it is used as: a renamed or unregistered window class fails here, by name, rather
// than when a user opens that wizard.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "engine/ConvertOutputer.h"
#include "engine/ConvertSessionExecutor.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/SourceOptions.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/UIPackage.h"
#include "ui/wizard/WizardDlg.h"

namespace {

// The product's factory with its tables readable, as the registry checks need them whole.
class TOpenFactory : public TTablomirSessionObjectFactory {
public:
    const TClassTable& SourceClasses() const { return FSourceClasses; }
    const TClassTable& DestClasses() const { return FDestClasses; }
    std::set<std::string> ConvertTypes() const {
        std::set<std::string> types;
        for (const auto& e : FExtensions) types.insert(e.second);
        return types;
    }
};

// A window class by the name the factory gives ("TFileDestUIPackage"), as a W; "" when it
// is one, else what is wrong.
template <class W>
std::string CheckWindowClass(const std::string& className) {
    std::string qualified = TRttiUtil::QualifiedName(className);
    if (!TRttiUtil::IsRegistered(qualified)) return className + " is not registered";
    try {
        if constexpr (std::is_base_of_v<TComponent, W>)
            TRttiUtil::CreateComponentAs<W>(qualified, nullptr);
        else
            TRttiUtil::CreateAs<W>(qualified);
    } catch (const std::exception& e) {
        return className + ": " + e.what();
    }
    return "";
}

// A window class of a table's role, checked as the base that role is used as.
std::string CheckRole(const std::string& role, const std::string& className) {
    auto endsWith = [&](const std::string& tail) {
        return role.size() >= tail.size() && role.compare(role.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (endsWith("UIPackage")) return CheckWindowClass<TPartUIPackage>(className);
    if (endsWith("Controller")) return CheckWindowClass<TDataConvertController>(className);
    return "role " + role + " has no check: add one";
}

}  // namespace

// Options are created by the factory itself (through the registry, or directly for the ones
// it builds with arguments); window parts by "T" + the name the window factory prepends.
TEST(FactoryClassNames, EveryClassOfTheTablesIsCreatable) {
    TOpenFactory core;
    using TCreate = std::function<void(const std::string& itemType)>;
    const std::map<std::string, TCreate> options = {
        {"SourceOptions", [&](const std::string& t) { core.NewSourceOptions(t); }},
        {"SourceSetChoiceOptions", [&](const std::string& t) { core.NewSourceSetChoiceOptions(t); }},
        {"DestOptions", [&](const std::string& t) { core.NewDestOptions(t); }},
        {"FileExportOptions", [&](const std::string& t) { core.NewFileExportOptions(t); }},
        {"DestSetContainOptions", [&](const std::string& t) { core.NewDestSetContainOptions(t); }},
    };
    int checked = 0;
    for (const auto* table : {&core.SourceClasses(), &core.DestClasses()})
        for (const auto& [role, items] : *table)
            for (const auto& [itemType, name] : items) {
                SCOPED_TRACE(role + " of " + itemType + ": " + name);
                ++checked;
                auto create = options.find(role);
                if (create != options.end())
                    EXPECT_NO_THROW(create->second(itemType));
                else
                    EXPECT_EQ(CheckRole(role, "T" + name), "");
            }
    EXPECT_GE(checked, 20);
}

// The names chosen by a convert type's shape and the pages its wizard opens, for every
// convert type the product knows.
TEST(FactoryClassNames, EveryConvertTypesWindowClassesAreCreatable) {
    TOpenFactory core;
    ASSERT_EQ(core.ConvertTypes().size(), 4u);
    for (const std::string& convertType : core.ConvertTypes()) {
        SCOPED_TRACE(convertType);
        auto t = TConvertTypeOptions::FromConvertType(convertType);
        for (const std::string& name : {core.SourceSetControllerClassName(*t), core.DestSetControllerClassName(*t)})
            EXPECT_EQ(CheckWindowClass<TDataConvertController>(name), "");
        for (const std::string& name :
             {core.SourceAreaUIPackageClassName(*t), core.DestAreaUIPackageClassName(*t), core.ItemMapUIPackageClassName(*t),
              core.ExecuteUIPackageClassName(*t), core.PreviewUIPackageClassName(*t), core.FieldMapUIPackageClassName(*t)})
            EXPECT_EQ(CheckWindowClass<TPartUIPackage>(name), "");
        for (const std::string& name : {core.ItemMapControllerClassName(*t), core.ExecuteControllerClassName(*t),
                                        core.PreviewControllerClassName(*t), core.FieldMapControllerClassName(*t)})
            EXPECT_EQ(CheckWindowClass<TDataConvertController>(name), "");
        // The pages, by the kinds the wizards ask for.
        std::string sourcePage = t->Is1To1() ? "Source" : "SourceSet";
        EXPECT_EQ(CheckWindowClass<TWizardDlg>(core.WizardDlgClassName(t->SourceType, sourcePage)), "");
        EXPECT_EQ(CheckWindowClass<TWizardDlg>(core.WizardDlgClassName(t->DestType, t->IsNToN() ? "DestSet" : "Dest")),
                  "");
        EXPECT_EQ(CheckWindowClass<TSummaryDlg>(core.WizardDlgClassName(t->DestType, "Summary")), "");
        EXPECT_EQ(CheckWindowClass<TConvertDlg>(core.WizardDlgClassName(t->SourceType, "Convert")), "");
        // The window factory builds the convert type's package and wizard classes itself; the
        // names it compares with must stay the ones the core gives.
        std::set<std::string> packages = {"TConvertUIPackage", "TBatchConvertUIPackage"};
        std::set<std::string> wizards = {"T1To1Wizard", "TNTo1Wizard", "TNToNWizard"};
        EXPECT_TRUE(packages.count(core.UIPackageClassName(*t))) << core.UIPackageClassName(*t);
        EXPECT_TRUE(wizards.count(core.WizardClassName(*t))) << core.WizardClassName(*t);
        if (t->IsNToN()) {
            EXPECT_EQ(CheckWindowClass<TWizardDlg>("TItemMapDlg"), "");
            for (const std::string& name :
                 {core.ItemMapSourceColumnControllerClassName(t->SourceType), core.ItemMapDestColumnControllerClassName(),
                  core.ItemMapFieldsConfigColumnControllerClassName()})
                EXPECT_EQ(CheckWindowClass<TDataConvertController>(name), "");
        }
    }
    // What runs a session is named through the registry too.
    EXPECT_NE(core.NewExecutor(), nullptr);
    EXPECT_NE(core.NewLogOutputer("", "run.log"), nullptr);
}
