// The logon dialog's database page is built from the fields each provider's logon option
// describes: every field gets its control and label, each field's check speaks for a bad
// value (and puts the focus on it), and good values connect to the real database.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <map>

#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/LogonField.h"
#include "db/Providers.h"
#include "platform/Registry.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/LogonDialog.h"
#include "ui/UiTestSupport.h"

using namespace uitest;

namespace {

// One provider's row of the table the tests walk: the type name as the dialog's type list offers
// it, the good values and the empty-value messages (both keyed by field Id), and whether a connect
// is tried.
struct TProviderCase {
    std::string DBType;
    std::map<std::string, std::string> Good;      // by field Id: values that pass every check
    std::map<std::string, std::string> Messages;  // by field Id: what its check says when empty
    // For PostgreSQL this is true only when the host variable is set; Oracle is always false, so
    // only its checks run and no connect is attempted.
    bool Connects;                                // a real database answers here
};

// An unset variable yields an empty string, which is what the PostgreSQL row's Connects tests and
// what its good values then hold.
std::string Env(const char* name) { return qEnvironmentVariable(name).toStdString(); }

// The control the dialog names after the field (the window tests drive them by these names).
QWidget* Control(QWidget* dialog, const TLogonField& f) {
    // The name prefix follows the field's kind: spn for Number, chk for Flag, rb plus the first
    // choice's Id for a radio Choice, cbb for other choices, and edt for every other kind. A radio
    // Choice needs at least one choice, since front() is read. A null result means the dialog
    // built no control under that name.
    switch (f.Kind) {
    case TLogonFieldKind::Number: return dialog->findChild<QSpinBox*>(QString::fromStdString("spn" + f.Id));
    case TLogonFieldKind::Flag: return dialog->findChild<QCheckBox*>(QString::fromStdString("chk" + f.Id));
    case TLogonFieldKind::Choice:
        if (f.Radio) return dialog->findChild<QRadioButton*>(QString::fromStdString("rb" + f.Choices.front().Id));
        return dialog->findChild<QComboBox*>(QString::fromStdString("cbb" + f.Id));
    default: return dialog->findChild<QLineEdit*>(QString::fromStdString("edt" + f.Id));
    }
}

void Type(QWidget* dialog, const TLogonField& f, const std::string& value) {
    const QString text = QString::fromStdString(value);
    // Radio choices check the button whose choice Value equals the text; a value matching no
    // choice leaves the buttons as they were and nothing else is tried.
    if (f.Kind == TLogonFieldKind::Choice && f.Radio) {
        for (const auto& c : f.Choices)
            if (c.Value == value) dialog->findChild<QRadioButton*>(QString::fromStdString("rb" + c.Id))->setChecked(true);
    } else if (auto* combo = qobject_cast<QComboBox*>(Control(dialog, f))) {
        combo->setCurrentText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(Control(dialog, f))) {
        edit->setText(text);
    } else if (auto* spin = qobject_cast<QSpinBox*>(Control(dialog, f))) {
        // Non-numeric text becomes 0 through toInt.
        spin->setValue(text.toInt());
    } else if (auto* check = qobject_cast<QCheckBox*>(Control(dialog, f))) {
        // Any text other than "False", the empty one included, ticks the box.
        check->setChecked(value != "False");
    }
}

// The SQLite path is passed in because the file lives in the fixture's temporary directory.
// Oracle's good values hold both SID and Alias, so whichever of those fields a check reaches has
// something in it.
std::vector<TProviderCase> Cases(const std::string& sqliteFile) {
    return {
        {"Oracle",
         {{"Protocol", "TCP/IP Connect"}, {"Server", "127.0.0.1"}, {"Port", "1521"}, {"SID", "ORCL"},
          {"Alias", "ORCL"}, {"Username", "scott"}, {"Password", "tiger"}},
         {{"Username", "Please input Username"}, {"Password", "Please input Password"},
          {"Server", "Please input Server IP"}, {"Port", "Please input Port"}, {"SID", "Please input Database"},
          {"Alias", "Please select or input Database"}},
         false},
        {"PostgreSQL",
         {{"Server", Env("SHEETMERE_TEST_PG_HOST")}, {"Port", Env("SHEETMERE_TEST_PG_PORT")},
          {"Database", Env("SHEETMERE_TEST_PG_DB")}, {"Username", Env("SHEETMERE_TEST_PG_USER")},
          {"Password", Env("SHEETMERE_TEST_PG_PASSWORD")}},
         {{"Username", "Please input Username"}, {"Server", "Please input Server IP"}, {"Port", "Please input Port"},
          {"Database", "Please input Database"}},
         !Env("SHEETMERE_TEST_PG_HOST").empty()},
        {"SQLite", {{"DatabaseFile", sqliteFile}}, {{"DatabaseFile", "Please input Database"}}, true},
    };
}

class LogonFieldsTest : public ::testing::Test {
protected:
    // Each test starts with no stored registry file and no recorded messages, then makes shop.db
    // with one table so the SQLite row has a real file to connect to.
    void SetUp() override {
        QFile::remove(QString::fromStdString(TRegistry::DefaultStoreFile()));
        Messages().Clear();
        db = dir.File("shop.db");
        testsupport::MakeSqliteFile(db, "create table t (id integer);");
    }
    // A dialog of the type with every shown field holding its good value.
    std::unique_ptr<TLogonDialog> Filled(const TProviderCase& c) {
        // Changing the source type first makes the factory's logon the one for this row; the
        // dialog is built on that logon and shown before anything is typed.
        app.ChangeSourceDBType(c.DBType);
        auto dialog = std::make_unique<TLogonDialog>(SourceDBObjectFactory->GetLogon());
        dialog->show();
        // Two passes: fields that depend on no other field are typed first, so a deciding field
        // such as a protocol choice is set before the fields it shows are filled in the second
        // pass. Fields without a good value keep what the dialog put in them.
        for (const auto& f : Fields())
            if (c.Good.count(f.Id) && f.ShownWith.empty()) Type(dialog.get(), f, c.Good.at(f.Id));
        for (const auto& f : Fields())
            if (c.Good.count(f.Id) && !f.ShownWith.empty()) Type(dialog.get(), f, c.Good.at(f.Id));
        return dialog;
    }
    // The list is read again from the current logon's option on each call, so it always follows
    // the latest ChangeSourceDBType.
    std::vector<TLogonField> Fields() { return SourceDBObjectFactory->GetLogon()->GetOption()->LogonFields(); }

    testsupport::TempDir dir;
    std::string db;
    TTestApp app;
};

}  // namespace

TEST_F(LogonFieldsTest, EveryProviderIsOfferedAndShowsItsFieldsUnderTheirCaptions) {
    auto cases = Cases(db);
    // One row per registered provider: a provider added without a row fails here.
    ASSERT_EQ(RegisteredProviders().size(), cases.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.DBType);
        auto dialog = Filled(c);
        auto* types = dialog->findChild<QComboBox*>("cbbDBType");
        EXPECT_EQ(types->currentText().toStdString(), c.DBType);
        for (const auto& f : Fields()) {
            QWidget* control = Control(dialog.get(), f);
            ASSERT_NE(control, nullptr) << f.Id;
            // Flags and radio choices are only required to have a control; no lbl label is looked
            // for them.
            if (f.Kind == TLogonFieldKind::Flag || f.Radio) continue;
            auto* label = dialog->findChild<QLabel*>(QString::fromStdString("lbl" + f.Id));
            ASSERT_NE(label, nullptr) << f.Id;
            EXPECT_EQ(label->buddy(), control) << f.Id;
            EXPECT_EQ(label->text().toStdString(), f.Caption);
        }
        // Only types that reach a server offer the tunnel.
        EXPECT_EQ(dialog->findChild<QCheckBox*>("chkUseSSH")->isVisibleTo(dialog.get()), c.DBType != "SQLite");
    }
}

TEST_F(LogonFieldsTest, EachCheckSaysItsMessageForAnEmptyValueAndFocusesTheField) {
    for (const auto& c : Cases(db)) {
        SCOPED_TRACE(c.DBType);
        app.ChangeSourceDBType(c.DBType);
        // Counts the fields that carry a check so the end can compare the count with the table's
        // messages.
        size_t checks = 0;
        for (const auto& f : Fields()) {
            if (!f.Check) continue;
            ++checks;
            ASSERT_TRUE(c.Messages.count(f.Id)) << f.Id << " has a check the table lacks";
            // A fresh, fully filled dialog per check, so the one emptied field is the only thing
            // that can fail.
            auto dialog = Filled(c);
            // The deciding field first, so that the field is shown.
            for (const auto& d : Fields())
                if (!f.ShownWith.empty() && d.Name == f.ShownWith) Type(dialog.get(), d, f.ShownFor.front());
            Type(dialog.get(), f, "");
            // Cleared right before Connect so Last() is the check's own message and not one raised
            // while filling.
            Messages().Clear();
            EXPECT_FALSE(dialog->Connect()) << f.Id;
            EXPECT_EQ(Messages().Last().toStdString(), c.Messages.at(f.Id)) << f.Id;
            QWidget* focus = Control(dialog.get(), f);
            EXPECT_EQ(dialog->focusWidget(), focus) << f.Id;
            EXPECT_EQ(dialog->findChild<QLabel*>("lblConnect")->text(), "Not Connected.");
        }
        // Together with the assertion above, equal counts mean every field with a check has a
        // message in the table and every message in the table belongs to a checked field.
        EXPECT_EQ(checks, c.Messages.size());
    }
}

TEST_F(LogonFieldsTest, GoodValuesConnectToTheRealDatabaseAndAreStoredInTheOption) {
    for (const auto& c : Cases(db)) {
        SCOPED_TRACE(c.DBType);
        // Rows that cannot connect are passed over, except that PostgreSQL without a server fails
        // under CI instead of passing silently.
        if (!c.Connects) {
            if (c.DBType == "PostgreSQL" && testsupport::InCI()) FAIL() << "PostgreSQL test server is missing";
            continue;
        }
        auto dialog = Filled(c);
        Messages().Clear();
        ASSERT_TRUE(dialog->Connect()) << Messages().Last().toStdString();
        // The option stores each value under the field's Name, while the table is keyed by Id; the
        // loop maps one to the other through Fields().
        TDBLogonOption* option = SourceDBObjectFactory->GetLogon()->GetOption();
        for (const auto& f : Fields()) {
            if (c.Good.count(f.Id)) EXPECT_EQ(option->GetFieldValue(f.Name), c.Good.at(f.Id)) << f.Id;
        }
        // The connection is closed before the next row changes the source type.
        SourceDBObjectFactory->GetLogon()->Disconnect();
    }
}
