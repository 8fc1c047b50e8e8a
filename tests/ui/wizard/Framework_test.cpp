// The wizard framework on its own: views that detach and restore the controls' handlers,
// controllers with sub-controllers and their failure lines, controls found by name, and
// window classes created by the names the session object factory gives.
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

#include "app/Logger.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/SessionWindowFactory.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/UIPackage.h"

namespace {

// Its load and save always throw, to show how the framework wraps and logs such failures.
class TThrowingController : public TDataConvertController {
public:
    void LoadSessionOptions() override { throw Exception("the list has no such entry"); }
    void SaveSessionOptions() override { throw Exception("no disk"); }
};

// Has a sub-controller but no InitUIForSubControllers override, which SetUIPackage refuses.
class TParentController : public TDataConvertController {
public:
    TParentController() { AddSubController(&Child); }
    // A member, so it lives as long as the parent; it is built before the constructor body
    // registers its address.
    TDataConvertController Child;
};

// Counts its loads and saves; its control is the package's edit.
class TEditPackage : public TPartUIPackage {
public:
    // Binds the base first; FindControl throws, naming the form, when "edtName" is missing.
    void Bind(QWidget* form) override {
        TPartUIPackage::Bind(form);
        Edit = FindControl<QLineEdit>(form, "edtName");
    }
    QLineEdit* Edit = nullptr;
};
class TEditController : public TDataConvertController {
public:
    // Reads the edit from the package, so the package must be bound before SetUIPackage. Once
    // textChanged is registered, typing raises OnChange and saves, so Value follows the edit.
    void InitUI() override {
        Edit = static_cast<TEditPackage*>(UIPackage())->Edit;
        EnsureView()->RegisterEvent(Edit, "textChanged");
    }
    // Called by LoadAll, which keeps this setText from counting as user input.
    void LoadSessionOptions() override { Edit->setText(Value); }
    void SaveSessionOptions() override {
        Value = Edit->text();
        ++Saves;
    }
    QLineEdit* Edit = nullptr;
    QString Value;
    int Saves = 0;
};

// A minimal dialog whose edit has the form as parent, which deletes it.
struct TForm {
    TForm() {
        form.setObjectName("SomeDlg");
        edit = new QLineEdit(&form);
        edit->setObjectName("edtName");
    }
    QWidget form;
    QLineEdit* edit;
};

}  // namespace

TEST(WizardFramework, LoadingValuesIsNoUserInputButTypingIs) {
    TForm f;
    TEditPackage package;
    package.Bind(&f.form);
    TEditController controller;
    controller.SetUIPackage(&package);
    int changes = 0;
    controller.OnChange = [&](QObject* sender) {
        ++changes;
        EXPECT_EQ(sender, f.edit);
    };
    controller.Value = "loaded";
    // Loading neither raises OnChange nor saves.
    controller.LoadAll();
    EXPECT_EQ(f.edit->text(), "loaded");
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(controller.Saves, 0);
    // After loading, the handlers are attached again.
    EXPECT_FALSE(controller.View()->EventsDetached());

    // Typing raises one change and a save, so Value becomes "typed".
    f.edit->setText("typed");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(controller.Value, "typed");

    // While events are detached, text changes go unheard; after RestoreEvents they are heard
    // again.
    controller.View()->DetachEvents();
    f.edit->setText("quiet");
    EXPECT_EQ(changes, 1);
    controller.View()->RestoreEvents();
    f.edit->setText("heard");
    EXPECT_EQ(changes, 2);
}

TEST(WizardFramework, NotifyEventMapRaisesForAnUnknownKey) {
    TNotifyEventMap map;
    map.Add("edtName.textChanged", [](QObject*) {});
    EXPECT_TRUE(static_cast<bool>(map.Get("edtName.textChanged")));
    // Get throws for a key that was never added, instead of returning an empty handler.
    EXPECT_THROW(map.Get("edtName.editingFinished"), Exception);
}

TEST(WizardFramework, AnUnknownEventIsNamed) {
    TForm f;
    TDataConvertView view;
    try {
        view.RegisterEvent(f.edit, "noSuchSignal");
        FAIL();
    } catch (const Exception& e) {
        // The message names both the signal and the control's object name.
        EXPECT_STREQ(e.what(), "Can not find event 'noSuchSignal' of 'edtName'");
    }
}

TEST(WizardFramework, LoadAndSaveFailuresAreLoggedAndReplaced) {
    ClearDebugLog();
    TThrowingController controller;
    try {
        controller.LoadAll();
        FAIL();
    } catch (const Exception& e) {
        // The original message is replaced by a fixed one, but the log keeps the class, method and
        // original text.
        EXPECT_STREQ(e.what(), "Can not load session");
    }
    try {
        controller.SaveAll();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can not save session");
    }
    std::string log = GetDebugLogText();
    EXPECT_NE(log.find("Class: TThrowingController.LoadSessionOptions, the list has no such entry"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Class: TThrowingController.SaveSessionOptions, no disk"), std::string::npos) << log;
}

TEST(WizardFramework, ASubControllerFailureIsLoggedOncePerLevel) {
    ClearDebugLog();
    struct TOuter : TDataConvertController {
        TOuter() { AddSubController(&Inner); }
        void InitUIForSubControllers() override {}
        TThrowingController Inner;
    } outer;
    // The inner failure is logged with its own message. The outer level then logs one more line,
    // carrying the replaced "Can not load session" message.
    EXPECT_THROW(outer.LoadAll(), Exception);
    std::string log = GetDebugLogText();
    EXPECT_NE(log.find("TThrowingController.LoadSessionOptions, the list has no such entry"), std::string::npos);
    EXPECT_NE(log.find(".LoadSessionOptions, Can not load session"), std::string::npos) << log;
}

TEST(WizardFramework, ControllerWithSubControllersMustBindThem) {
    TParentController parent;
    TPartUIPackage package;
    try {
        parent.SetUIPackage(&package);
        FAIL();
    } catch (const Exception& e) {
        // The message names the controller class that lacks the override.
        EXPECT_STREQ(e.what(), "Should inherited InitUIForSubControllers for TParentController");
    }
}

TEST(WizardFramework, ValidateAllStopsAtTheFirstFailure) {
    struct TNo : TDataConvertController {
        bool Validate() override {
            ++Calls;
            return false;
        }
        int Calls = 0;
    };
    struct TOuter : TDataConvertController {
        TOuter() {
            AddSubController(&First);
            AddSubController(&Second);
        }
        TNo First, Second;
    } outer;
    // Stops at the first false: Second is never asked.
    EXPECT_FALSE(outer.ValidateAll());
    EXPECT_EQ(outer.First.Calls, 1);
    EXPECT_EQ(outer.Second.Calls, 0);
}

TEST(WizardFramework, MissingControlIsNamedWithItsForm) {
    QWidget form;
    form.setObjectName("TSaveExcelDlg");
    TEditPackage package;
    try {
        package.Bind(&form);
        FAIL();
    } catch (const Exception& e) {
        // The message names the missing control and the form's object name.
        EXPECT_STREQ(e.what(), "Can not find 'edtName' in 'TSaveExcelDlg'");
    }
}

TEST(WizardFramework, WindowPartsAreCreatedByTheFactorysNames) {
    TTablomirSessionObjectFactory core;
    TSessionWindowFactory factory(core);
    auto table = TConvertTypeOptions::FromConvertType("TableToExcel");
    auto tables = TConvertTypeOptions::FromConvertType("TableSetToExcelSet");
    auto similar = TConvertTypeOptions::FromConvertType("TableSetToExcel");

    // TableToExcel maps to a one-item source with item type "Table". TableSetToExcel maps to a
    // many-item source of set type NTo1, but still a one-item destination. TableSetToExcelSet is
    // NToN on both sides.
    auto oneSource = factory.NewSourceSetController(*table);
    EXPECT_EQ(TRttiUtil::GetClassName(oneSource.get()), "T1ItemSourceSetController");
    EXPECT_EQ(oneSource->ItemType(), "Table");
    auto setSource = factory.NewSourceSetController(*similar);
    EXPECT_EQ(TRttiUtil::GetClassName(setSource.get()), "TNItemSourceSetController");
    EXPECT_EQ(static_cast<TNItemSourceSetController*>(setSource.get())->SetType(), "SetTypeNTo1");
    EXPECT_EQ(static_cast<TNItemSourceSetController*>(factory.NewSourceSetController(*tables).get())->SetType(),
              "SetTypeNToN");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewDestSetController(*similar).get()), "T1ItemDestSetController");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewDestSetController(*tables).get()), "TNItemDestSetController");
    // Kinds that need no item map or preview get the Null classes; the preview package is the
    // plain base class.
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewItemMapController(*table).get()), "TNullItemMapController");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewItemMapUIPackage(*similar).get()), "TNullItemMapUIPackage");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewPreviewController(*table).get()), "TNullPreviewController");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewPreviewUIPackage(*table).get()), "TPartUIPackage");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewSourceAreaUIPackage(*tables).get()), "TNItemSourceSetUIPackage");
    EXPECT_EQ(TRttiUtil::GetClassName(factory.NewDestAreaUIPackage(*tables).get()), "TNItemDestSetUIPackage");
}

TEST(WizardFramework, AWindowClassOfTheWrongRoleIsACastError) {
    try {
        // The class exists but is not the requested role, so the error names its real type.
        TSessionWindowFactory::CreatePart<TSourceController>("TNullPreviewController");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Cast Error: TObject to TSourceController, Real type: TNullPreviewController");
    }
    try {
        // The message shows the qualified name the registry looked up.
        TSessionWindowFactory::CreatePart<TSourceController>("TNoSuchController");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can not find class type: UNoSuchController.TNoSuchController");
    }
}

TEST(WizardFramework, AShapelessConvertTypeIsRefused) {
    TTablomirSessionObjectFactory core;
    TSessionWindowFactory factory(core);
    // A single table to a set of Excel files matches none of the shapes.
    TConvertTypeOptions odd;
    odd.SourceType = "Table";
    odd.DestType = "ExcelSet";
    try {
        factory.NewSourceSetController(odd);
        FAIL();
    } catch (const Exception& e) {
        // rfind with position 0 works as a starts-with check on the message prefix.
        EXPECT_EQ(std::string(e.what()).rfind("TConvertSessionObjectFactory.NewSourceSetController Error ConvertTypeOptions: ", 0), 0u)
            << e.what();
    }
    // For the same odd options, the item map controller comes back null instead of throwing.
    EXPECT_EQ(factory.NewItemMapController(odd), nullptr);
}
