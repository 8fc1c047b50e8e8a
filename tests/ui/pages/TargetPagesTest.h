/*
 * TSinglePage and TSetPage wire a page form, its UI packages and its controllers to a session made
 * by the current SessionObjectFactory, which the fixture's TDemoSource points at the demo database
 * for the length of each test. Both constructors give the controllers their models, bind the
 * packages to the form, then hand the packages over. They load a session file into the controllers
 * only when one is named.
 */
#pragma once
// What the tests of the target pages share: the single-target page as the wizard builds
// it, finding a page's controls, and the fixture with the demo source.
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include "engine/ConvertSessionExecutor.h"
#include "engine/LogConvertOutputer.h"
#include "platform/Folders.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/DestSetContainOptions.h"
#include "session/ExcelExportOptions.h"
#include "session/FileDestOptions.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/pages/ExcelDestSetContainController.h"
#include "ui/pages/ExcelExportController.h"
#include "ui/pages/FileColumnMapController.h"
#include "ui/pages/FileDestController.h"
#include "ui/pages/ItemMapController.h"
#include "ui/pages/PagesTestSupport.h"
#include "ui/pages/TargetPages.h"
#include "ui/wizard/SetControllers.h"
#include "ui/wizard/WizardTestSupport.h"

namespace pagetest {

template <class T>
inline T* Child(QWidget* form, const char* name) {
    // Records a non-fatal failure naming the widget on a miss and returns null; form is
    // dereferenced, so it must not be null.
    T* w = form->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Uses whichever session factory is current, inside TargetPagesTest the demo source's.
inline std::unique_ptr<TConvertSession> NewSession(const char* convertType) {
    return SessionObjectFactory->NewSession(TConvertTypeOptions::FromConvertType(convertType));
}

// Sets table and item name on a one-to-one table session; tests that need the page to follow call
// RefreshFromSource afterwards.
inline void ChooseTable(TConvertSession& session, const std::string& table) {
    auto* source = dynamic_cast<TTableSourceOptions*>(session.SourceSetOptions()->Source());
    source->TableOptions().SourceTable = table;
    source->SetItemName(table);
}

// The single-target page of a one-to-one session, built as the wizard builds it.
struct TSinglePage {
    // Members are built in this order and destroyed in reverse, so the controllers go before the
    // packages, the page and the session they point at.
    std::unique_ptr<TConvertSession> Session;
    TSaveExcelDlg Page;
    TFileDestUIPackage Package;
    TFieldMapUIPackage FieldPackage;
    T1ItemDestSetController DestSet;
    TFileColumnMapController Fields;

    explicit TSinglePage(const char* convertType = "TableToExcel", const std::string& sessionFile = {}) {
        Session = NewSession(convertType);
        Package.SetItemType("Excel");
        DestSet.SetItemType("Excel");
        // The dest set controller gets the source set too, for its suggestions; the field
        // controller gets the one source and the single dest options.
        DestSet.SetModel(Session->DestSetOptions());
        DestSet.SetSourceSetOptions(Session->SourceSetOptions());
        Fields.SetSourceOptions(Session->SourceSetOptions()->Source());
        Fields.SetDestOptions(Options());
        Package.Bind(&Page);
        FieldPackage.Bind(&Page);
        DestSet.SetUIPackage(&Package);
        Fields.SetUIPackage(&FieldPackage);
        // A new session is not loaded into the page: the page's start values are its values.
        if (sessionFile.empty()) return;
        // The file is loaded after the wiring, so each LoadAll moves the loaded values onto
        // widgets already bound.
        Session->LoadFromFile(sessionFile);
        DestSet.LoadAll();
        Fields.LoadAll();
    }
    // The cast relies on the one-item dest set's controller being a file dest controller, as it is
    // for the Excel item type.
    TFileDestController& Dest() { return *dynamic_cast<TFileDestController*>(DestSet.DestController()); }
    TFileDestOptions* Options() const { return Session->DestSetOptions()->DestOptions(); }
    TExcelExportOptions* Export() const { return dynamic_cast<TExcelExportOptions*>(Options()->ExportOptions()); }
    QLineEdit* File() { return Package.FileName; }
    QSpinBox* Records() { return Child<QSpinBox>(&Page, "edtRecords"); }
    QCheckBox* Replace() { return Child<QCheckBox>(&Page, "chkReplaceExistFile"); }
    QComboBox* Sheet() { return Child<QComboBox>(&Page, "cbbSheetName"); }
    QTableWidget* Grid() { return Child<QTableWidget>(&Page, "grdFields"); }
    // What leaving the page checks.
    bool Leave() { return DestSet.ValidateAll() && Fields.ValidateAll(); }
    QStringList SheetList() {
        QStringList names;
        for (int i = 0; i < Sheet()->count(); ++i) names << Sheet()->itemText(i);
        return names;
    }
};

// One round of events lets the page react to the new value, its limit check and message, before
// the test reads them.
inline void TypeRecords(QSpinBox* box, int value) {
    box->setValue(value);
    uitest::ProcessEvents(1);
}

// The set target page of a table-set session, built as the wizard builds it.
struct TSetPage {
    // Made in the member initializer, so the session exists before the constructor wires the
    // controllers to it.
    std::unique_ptr<TConvertSession> Session = NewSession("TableSetToExcelSet");
    TSaveExcelSetEnhanceDlg Page;
    TExcelDestSetContainUIPackage Package;
    TFieldMapUIPackage FieldPackage;
    TExcelDestSetContainController Contain;
    TFileColumnMapController Fields;

    explicit TSetPage(const std::string& sessionFile = {}) {
        Contain.SetModel(Options());
        Fields.SetSourceOptions(Session->SourceSetOptions()->Source());
        Fields.SetDestOptions(Session->DestSetOptions()->DestOptions());
        Package.Bind(&Page);
        FieldPackage.Bind(&Page);
        Contain.SetUIPackage(&Package);
        Fields.SetUIPackage(&FieldPackage);
        if (sessionFile.empty()) return;
        Session->LoadFromFile(sessionFile);
        Contain.LoadAll();
        Fields.LoadAll();
    }
    // Two casts: the dest set must be an N-item set and its contain options the Excel ones.
    TExcelDestSetContainOptions* Options() const {
        return dynamic_cast<TExcelDestSetContainOptions*>(
            dynamic_cast<TNItemDestSetOptions*>(Session->DestSetOptions())->Contain());
    }
};
}  // namespace pagetest

class TargetPagesTest : public ::testing::Test {
protected:
    // Each test starts with no messages, so Messages().Last() shows only its own.
    void SetUp() override { uitest::Messages().Clear(); }
    // Drops any desktop hook a test set.
    void TearDown() override { SetOpenWithDesktopHook(nullptr); }
    // Built before each test body and destroyed after TearDown, so the demo factories and HOME
    // cover the whole test.
    pagetest::TDemoSource Demo;
};

