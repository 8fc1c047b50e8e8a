// LogonDialog.cpp also registers the core's logon forms by type ("UOracleLogonForm.
// TOracleLogonForm", ...): they open this dialog on demand, so the command-line mode (which
// links them too) never creates a widget.
#include "ui/LogonDialog.h"

#include <QApplication>
#include <algorithm>
#include <QButtonGroup>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QUrl>

#include "app/Logger.h"
#include "base/StrUtil.h"
#include "db/DBLogon.h"
#include "db/DBLogonForm.h"
#include "db/DBLogonOption.h"
#include "db/DBTypes.h"
#include "db/LogonField.h"
#include "db/Providers.h"
#include "db/SSHConnection.h"
#include "db/UniConnection.h"
#include "ui/HelpPages.h"
#include "ui/UiUtil.h"
#include "ui_LogonDialog.h"

namespace {
// A callback that gives the logon for a chosen database type. It is set by SetLogonTypeSwitch;
// while it is empty, the type box is disabled.
TLogonTypeSwitch gTypeSwitch;

// A row of widgets side by side, taking no margin of its own.
QHBoxLayout* RowBox(QWidget* box) {
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
}  // namespace

// One field's controls. Only the pointers that match the field's kind are set, and FieldText and
// ShowFieldValue choose their path by which pointer is non-null.
struct TLogonDialog::TFieldControl {
    TLogonField Field;
    QWidget* Row = nullptr;    // what the form holds in the field's row
    QWidget* Focus = nullptr;  // what a failed check puts the focus on
    QLineEdit* Edit = nullptr;
    QComboBox* Combo = nullptr;
    QSpinBox* Spin = nullptr;
    QCheckBox* Check = nullptr;
    std::vector<QRadioButton*> Radios;  // in the order of the field's choices
    QLabel* Hint = nullptr;
    bool Shared = false;  // another field stores the same value: only the shown one counts
};

void SetLogonTypeSwitch(TLogonTypeSwitch change) { gTypeSwitch = std::move(change); }

// Builds the fixed widgets and connects them, then binds the first logon.
TLogonDialog::TLogonDialog(TDBLogon* logon, QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::LogonDialog>()) {
    FUi->setupUi(this);
    for (const TProviderEntry& p : RegisteredProviders()) FUi->cbbDBType->addItem(Q(p.DBType));
    // The rows before this index come from the form file. BuildPage removes only the rows from
    // here on.
    FPageRow = FUi->formLogon->rowCount();
    auto* connect = FUi->buttonBox->addButton(tr("Connect"), QDialogButtonBox::AcceptRole);
    connect->setObjectName("btnConnect");
    connect->setDefault(true);
    FUi->buttonBox->button(QDialogButtonBox::Help)->setObjectName("btnHelp");
    FUi->buttonBox->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    FUi->cbbDBType->setAccessibleName("Database type");
    FUi->edtSSHPort->setText("22");
    // All combo boxes from the form file stretch to the width of the form.
    for (QComboBox* box : findChildren<QComboBox*>()) box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(480);

    // accepted runs Connect, which closes the dialog itself only after a successful connection.
    QObject::connect(FUi->buttonBox, &QDialogButtonBox::accepted, this, [this] { Connect(); });
    QObject::connect(FUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(FUi->buttonBox, &QDialogButtonBox::helpRequested, this, &TLogonDialog::OpenHelp);
    QObject::connect(FUi->rbSSHPassword, &QRadioButton::toggled, this, [this] { UpdateFields(); });
    QObject::connect(FUi->chkUseSSH, &QCheckBox::toggled, this, [this] { UpdateFields(); });
    QObject::connect(FUi->btnSSHKeyFile, &QPushButton::clicked, this, &TLogonDialog::BrowseKeyFile);
    QObject::connect(FUi->cbbRecentDatabases, &QComboBox::activated, this,
                     [this](int i) { LoadEntry(FUi->cbbRecentDatabases->itemText(i)); });
    QObject::connect(FUi->cbbDBType, &QComboBox::activated, this, &TLogonDialog::ChangeType);
    // The type can be changed only when a switch callback is registered.
    FUi->cbbDBType->setEnabled(static_cast<bool>(gTypeSwitch));
    Bind(logon);
}

TLogonDialog::~TLogonDialog() = default;

// Falls back to "Oracle" while no logon is bound.
std::string TLogonDialog::DBType() const { return FLogon ? GetProviderName(FLogon->DBType()) : "Oracle"; }

// FLoading holds back UpdateFields while the page is built, reset to defaults and filled from the
// last recent entry. UpdateFields then runs once at the end.
void TLogonDialog::Bind(TDBLogon* logon) {
    FLogon = logon;
    FLoading = true;
    int index = FUi->cbbDBType->findText(Q(DBType()), Qt::MatchFixedString);
    // An unknown type name selects the first type in the list.
    FUi->cbbDBType->setCurrentIndex(index < 0 ? 0 : index);
    SetStatusText(FUi->lblConnect, "Not Connected.", stNormal);
    BuildPage();
    ShowDefaults();
    FillRecent();
    FLoading = false;
    UpdateFields();
}

// The database page: the rows of the type's fields, replacing those of the type before.
void TLogonDialog::BuildPage() {
    while (FUi->formLogon->rowCount() > FPageRow) FUi->formLogon->removeRow(FPageRow);
    // removeRow deletes the row widgets, so the controls that FFields points to are gone. The list
    // is cleared, and FSavePassword is reset with it.
    FFields.clear();
    FSavePassword = nullptr;
    const std::vector<TLogonField> fields = FLogon->GetOption()->LogonFields();
    FFields.reserve(fields.size());
    for (const TLogonField& field : fields) AddField(field);
    // Any two fields with the same Name are both marked Shared. Loading and storing then let only
    // the shown one count.
    for (auto& c : FFields)
        for (const auto& other : FFields)
            if (&other != &c && other.Field.Name == c.Field.Name) c.Shared = true;
    NameFieldsByLabels(this);
}

// Adds one field's control, its label, an optional hint row and, for a password, the Save Password
// row.
void TLogonDialog::AddField(const TLogonField& field) {
    TFieldControl& c = FFields.emplace_back();
    c.Field = field;
    const QString id = Q(field.Id);
    // Builds the field's line edit and records it in c.Edit. A MaxLength of zero or less leaves
    // Qt's default limit.
    auto lineEdit = [&](QWidget* parent) {
        c.Edit = new QLineEdit(parent);
        c.Edit->setObjectName("edt" + id);
        c.Edit->setPlaceholderText(Q(field.Placeholder));
        if (field.MaxLength > 0) c.Edit->setMaxLength(field.MaxLength);
        return c.Edit;
    };
    switch (field.Kind) {
    case TLogonFieldKind::Text:
    case TLogonFieldKind::Password:
        c.Row = c.Focus = lineEdit(this);
        if (field.Kind == TLogonFieldKind::Password) c.Edit->setEchoMode(QLineEdit::Password);
        break;
    case TLogonFieldKind::File: {
        c.Row = new QWidget(this);
        c.Row->setObjectName(id + "Box");
        QHBoxLayout* row = RowBox(c.Row);
        row->addWidget(c.Focus = lineEdit(c.Row));
        auto* browse = new QPushButton(tr("&Browse..."), c.Row);
        browse->setObjectName("btnBrowse");
        row->addWidget(browse);
        // The lambda keeps the edit pointer and a copy of the field, not a reference into FFields.
        QObject::connect(browse, &QPushButton::clicked, this, [this, edit = c.Edit, field] { BrowseFile(edit, field); });
        break;
    }
    case TLogonFieldKind::Number:
        c.Row = c.Focus = c.Spin = new QSpinBox(this);
        c.Spin->setObjectName("spn" + id);
        // The spin box accepts only the field's Minimum..Maximum range.
        c.Spin->setRange(field.Minimum, field.Maximum);
        break;
    case TLogonFieldKind::Choice:
        if (field.Radio) {
            c.Row = new QWidget(this);
            c.Row->setObjectName(id + "Box");
            QHBoxLayout* row = RowBox(c.Row);
            auto* group = new QButtonGroup(c.Row);
            for (const TLogonChoice& choice : field.Choices) {
                auto* radio = new QRadioButton(Q(choice.Caption), c.Row);
                radio->setObjectName("rb" + Q(choice.Id));
                group->addButton(radio);
                row->addWidget(radio);
                c.Radios.push_back(radio);
                QObject::connect(radio, &QRadioButton::toggled, this, [this] { UpdateFields(); });
            }
            row->addStretch();
            // A failed check focuses the first radio button, or the row box when there are no
            // choices.
            c.Focus = c.Radios.empty() ? c.Row : c.Radios.front();
        } else {
            c.Row = c.Focus = c.Combo = new QComboBox(this);
            c.Combo->setObjectName("cbb" + id);
            c.Combo->setEditable(field.Editable);
            // The caption is shown and the stored value kept as item data; a fixed list is read
            // back through that data.
            for (const TLogonChoice& choice : field.Choices) c.Combo->addItem(Q(choice.Caption), Q(choice.Value));
            // A list of a few fixed words is as wide as they are; one that is typed in grows.
            c.Combo->setSizePolicy(field.Editable ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Fixed);
            QObject::connect(c.Combo, &QComboBox::currentIndexChanged, this, [this] { UpdateFields(); });
        }
        break;
    case TLogonFieldKind::Flag:
        c.Row = c.Focus = c.Check = new QCheckBox(Q(field.Caption), this);
        c.Check->setObjectName("chk" + id);
        break;
    }
    QFormLayout* form = FUi->formLogon;
    // A flag's check box carries its own caption, so it takes the field column without a label.
    if (field.Kind == TLogonFieldKind::Flag) {
        form->setWidget(form->rowCount(), QFormLayout::FieldRole, c.Row);
    } else {
        auto* label = new QLabel(Q(field.Caption), this);
        label->setObjectName("lbl" + id);
        // The buddy lets the label's shortcut focus the control, and NameFieldsByLabels can use
        // the pairing.
        label->setBuddy(c.Focus);
        form->addRow(label, c.Row);
    }
    if (!field.Hint.empty()) {
        c.Hint = new QLabel(Q(field.Hint), this);
        c.Hint->setObjectName("lbl" + id + "Hint");
        c.Hint->setEnabled(false);  // a hint, shown in the palette's quiet text colour
        form->setWidget(form->rowCount(), QFormLayout::FieldRole, c.Hint);
    }
    // The Save Password box takes the row after the password and its hint.
    if (field.Kind == TLogonFieldKind::Password) {
        FSavePassword = new QCheckBox(tr("Sa&ve Password"), this);
        FSavePassword->setObjectName("chkSavePassword");
        form->setWidget(form->rowCount(), QFormLayout::FieldRole, FSavePassword);
    }
}

// The value as the option stores it: texts trimmed, passwords as typed.
QString TLogonDialog::FieldText(const TFieldControl& c) const {
    // Controls are tried in the order edit, spin, check, radios, combo; the first one present
    // supplies the value.
    if (c.Edit) return c.Field.Kind == TLogonFieldKind::Password ? c.Edit->text() : c.Edit->text().trimmed();
    if (c.Spin) return QString::number(c.Spin->value());
    if (c.Check) return c.Check->isChecked() ? "True" : "False";
    // The radios follow the order of Choices, so the checked one's index picks its value.
    for (size_t i = 0; i < c.Radios.size(); ++i)
        if (c.Radios[i]->isChecked()) return Q(c.Field.Choices[i].Value);
    if (!c.Combo) return "";
    // A typed value is taken as typed: an alias the client resolves or says why not.
    if (c.Field.Editable) return c.Combo->currentText().trimmed();
    return c.Combo->currentData().toString();
}

void TLogonDialog::ShowFieldValue(TFieldControl& c, const std::string& value) {
    const TLogonField& f = c.Field;
    // Each branch returns the setter's void result, ending the function for that kind.
    if (c.Edit) return c.Edit->setText(Q(value));
    if (c.Spin) return c.Spin->setValue(Q(value).toInt());
    // Any value other than "False" (per SameText) checks the box.
    if (c.Check) return c.Check->setChecked(!SameText(value, "False"));
    // A value none of the choices has: the default choice, else the first.
    auto find = [&f](const std::string& v) {
        for (size_t i = 0; i < f.Choices.size(); ++i)
            if (SameText(f.Choices[i].Value, v)) return static_cast<int>(i);
        return -1;
    };
    int index = find(value);
    // Example: with a value "X" that no choice has and a Default at index 1, index becomes 1; if
    // Default is missing too, index becomes 0. An editable combo keeps -1 and shows the text as
    // typed.
    if (index < 0 && !(c.Combo && f.Editable)) index = std::max(find(f.Default), 0);
    // index is not negative here, and the min keeps it inside the radios when there are fewer
    // radios than choices.
    if (!c.Radios.empty()) return c.Radios[std::min<size_t>(index, c.Radios.size() - 1)]->setChecked(true);
    if (!c.Combo) return;
    if (index >= 0)
        c.Combo->setCurrentIndex(index);
    else
        c.Combo->setCurrentText(Q(value));
}

// LogonFieldShown asks for other fields' values by name. It gets the current text of the first
// field with that name, or "" when none has it.
bool TLogonDialog::FieldShown(const TFieldControl& c) const {
    return LogonFieldShown(c.Field, [this](const std::string& name) {
        for (const auto& other : FFields)
            if (other.Field.Name == name) return S(FieldText(other));
        return std::string();
    });
}

// Lists the saved entries and loads the last one used, or the first one if the last is not listed.
void TLogonDialog::FillRecent() {
    FUi->cbbRecentDatabases->clear();
    TDBLogonOption* option = FLogon->GetOption();
    std::vector<std::string> entries = option->ListEntries();
    for (const auto& e : entries) FUi->cbbRecentDatabases->addItem(Q(e));
    // With no saved entries, the page keeps its defaults.
    if (entries.empty()) return;
    std::string last = option->GetLastEntry();
    int index = FUi->cbbRecentDatabases->findText(Q(last), Qt::MatchFixedString);
    if (index < 0) index = 0;
    FUi->cbbRecentDatabases->setCurrentIndex(index);
    LoadEntry(FUi->cbbRecentDatabases->itemText(index));
}

// A failure to load the entry is logged, and the page keeps what it showed before.
void TLogonDialog::LoadEntry(const QString& entry) {
    try {
        FLogon->GetOption()->LoadFromRegistry(S(entry));
    } catch (const std::exception& e) {
        GlobalLog().Error(e.what());
        return;
    }
    ShowOption();
}

// Resets every field to its default, and the SSH part to no tunnel, port 22 and password
// authentication.
void TLogonDialog::ShowDefaults() {
    for (auto& c : FFields) {
        // A list to choose from starts at its first item unless a default names another.
        if (c.Combo && c.Field.Default.empty())
            c.Combo->setCurrentIndex(c.Combo->count() > 0 ? 0 : -1);
        else
            ShowFieldValue(c, c.Field.Default);
    }
    if (FSavePassword) FSavePassword->setChecked(false);
    FUi->chkUseSSH->setChecked(false);
    FUi->edtSSHHost->clear();
    FUi->edtSSHPort->setText("22");
    FUi->edtSSHUser->clear();
    FUi->edtSSHPassword->clear();
    FUi->edtSSHKeyFile->clear();
    FUi->rbSSHPassword->setChecked(true);
}

// Shows the option's stored values. Fields that share a value are filled in a second pass, after
// the fields that decide whether they are shown.
void TLogonDialog::ShowOption() {
    TDBLogonOption* option = FLogon->GetOption();
    // A value two fields share goes to the one its deciding field (shown first) shows.
    for (auto& c : FFields)
        if (!c.Shared) ShowFieldValue(c, option->GetFieldValue(c.Field.Name));
    for (auto& c : FFields)
        if (c.Shared && FieldShown(c)) ShowFieldValue(c, option->GetFieldValue(c.Field.Name));
    if (FSavePassword) FSavePassword->setChecked(option->SavePassword);
    const TSSHConnectionOption& ssh = *option->SSH;
    FUi->chkUseSSH->setChecked(option->UseSSH);
    FUi->edtSSHHost->setText(Q(ssh.SSHHost));
    FUi->edtSSHPort->setText(QString::number(ssh.SSHPort));
    FUi->edtSSHUser->setText(Q(ssh.SSHUserName));
    FUi->edtSSHPassword->setText(Q(ssh.SSHPassword));
    FUi->edtSSHKeyFile->setText(Q(ssh.SSHPrivateKeyFile));
    (SameText(ssh.SSHAuthentication, "Password") || ssh.SSHAuthentication.empty() ? FUi->rbSSHPassword
                                                                                   : FUi->rbSSHKey)
        ->setChecked(true);
    // Visibility depends on the values just set, so it is worked out after all of them.
    UpdateFields();
}

void TLogonDialog::UpdateFields() {
    // While Bind fills the page this is skipped; Bind calls it once at the end.
    if (FLoading) return;
    QFormLayout* form = FUi->formLogon;
    for (const auto& c : FFields) {
        const bool shown = FieldShown(c);
        form->setRowVisible(c.Row, shown);
        if (c.Hint) form->setRowVisible(c.Hint, shown);
        // The Save Password row shows and hides with the password field it follows.
        if (FSavePassword && c.Field.Kind == TLogonFieldKind::Password) form->setRowVisible(FSavePassword, shown);
    }
    // An SSH tunnel leads to a server; a database file has none.
    const bool tunnel = FLogon->GetOption()->CanTunnel();
    FUi->chkUseSSH->setVisible(tunnel);
    // The key file row and the password caption follow the chosen SSH authentication.
    const bool key = FUi->rbSSHKey->isChecked();
    // The tunnel's fields show when it is asked for.
    FUi->gbSSH->setVisible(tunnel && FUi->chkUseSSH->isChecked());
    FUi->formSSH->setRowVisible(FUi->sshKeyBox, key);
    FUi->lblSSHPassword->setText(key ? tr("Key pa&ssphrase:") : tr("SSH pa&ssword:"));
    NameFieldsByLabels(this);
    // Lets the dialog shrink or grow to fit the rows now shown.
    adjustSize();
}

// Switches the dialog to another database type through the registered callback, then rebuilds it
// with Bind.
void TLogonDialog::ChangeType(int index) {
    std::string type = S(FUi->cbbDBType->itemText(index));
    // Choosing the current type, or having no switch, changes nothing.
    if (type == DBType() || !gTypeSwitch) return;
    TDBLogon* next = nullptr;
    try {
        next = gTypeSwitch(type);
    } catch (const std::exception& e) {
        ShowError(this, Q(e.what()));
    }
    // When the switch threw or gave no logon, the box goes back to the bound type.
    if (!next) {
        FUi->cbbDBType->setCurrentText(Q(DBType()));
        return;
    }
    Bind(next);
}

// Checks the shown fields in CheckStep order, then the SSH fields when a tunnel is used. It stops
// at the first failure, shows the message and focuses the control.
bool TLogonDialog::CheckFields() {
    auto fail = [this](QWidget* field, const std::string& message) {
        ShowMessage(this, QMessageBox::Warning, Q(message));
        field->setFocus();
        return false;
    };
    std::vector<const TFieldControl*> order;
    for (const auto& c : FFields) order.push_back(&c);
    // A stable sort keeps fields with equal CheckStep in the page's order.
    std::stable_sort(order.begin(), order.end(), [](const TFieldControl* a, const TFieldControl* b) {
        return a->Field.CheckStep < b->Field.CheckStep;
    });
    for (const TFieldControl* c : order) {
        if (!FieldShown(*c)) continue;
        // A field without a Check passes; a check that returns "" passes too.
        std::string message = c->Field.Check ? c->Field.Check(S(FieldText(*c))) : "";
        if (!message.empty()) return fail(c->Focus, message);
        if (c->Field.OfferCreate && !OfferToCreate(*c)) return false;
    }
    if (FLogon->GetOption()->CanTunnel() && FUi->chkUseSSH->isChecked()) {
        auto empty = [](QLineEdit* e) { return e->text().trimmed().isEmpty(); };
        if (empty(FUi->edtSSHHost)) return fail(FUi->edtSSHHost, "Please input SSH Host");
        bool ok = false;
        int port = FUi->edtSSHPort->text().trimmed().toInt(&ok);
        // The port must be a whole number from 1 to 65535. Surrounding spaces are trimmed, "abc"
        // fails and "0" fails.
        if (!ok || port <= 0 || port > 65535) return fail(FUi->edtSSHPort, "Please input SSH Port");
        if (empty(FUi->edtSSHUser)) return fail(FUi->edtSSHUser, "Please input SSH Username");
    }
    return true;
}

// A file that does not exist yet may be created empty, when the user agrees.
bool TLogonDialog::OfferToCreate(const TFieldControl& c) {
    // An existing file passes at once. Otherwise, after the user agrees, opening the path for
    // writing creates it empty, and the file closes when f goes out of scope.
    const QString file = FieldText(c);
    if (QFileInfo::exists(file)) return true;
    if (!AskOkCancel(this, tr("The database file \"%1\" does not exist.\nCreate a new database?").arg(file))) {
        ShowMessage(this, QMessageBox::Warning, "");
        c.Focus->setFocus();
        return false;
    }
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
        ShowError(this, tr("Can not create \"%1\": %2").arg(file, f.errorString()));
        c.Focus->setFocus();
        return false;
    }
    return true;
}

// Writes the page back into the logon option: field values, Save Password, and the SSH settings.
void TLogonDialog::StoreFields() {
    TDBLogonOption* option = FLogon->GetOption();
    // Hidden fields first, so that of two fields sharing a value the shown one wins.
    for (bool shown : {false, true})
        for (const auto& c : FFields)
            if (FieldShown(c) == shown) option->SetFieldValue(c.Field.Name, S(FieldText(c)));
    if (FSavePassword) option->SavePassword = FSavePassword->isChecked();
    // A tunnel is stored as used only for types that can tunnel, even if the box was checked.
    option->UseSSH = option->CanTunnel() && FUi->chkUseSSH->isChecked();
    TSSHConnectionOption& ssh = *option->SSH;
    ssh.SSHHost = S(FUi->edtSSHHost->text().trimmed());
    // Text that is not a number stores 0; CheckFields rejects such a port only when a tunnel is
    // used.
    ssh.SSHPort = FUi->edtSSHPort->text().trimmed().toInt();
    ssh.SSHUserName = S(FUi->edtSSHUser->text().trimmed());
    ssh.SSHPassword = S(FUi->edtSSHPassword->text());
    // The SSH password is saved under the same Save Password choice as the database password.
    ssh.SSHSavePassword = option->SavePassword;
    ssh.SSHAuthentication = FUi->rbSSHKey->isChecked() ? "PublicKey" : "Password";
    ssh.SSHPrivateKeyFile = S(FUi->edtSSHKeyFile->text().trimmed());
}

// Steps: check, store the fields, name the entry, connect under RunBusy, then save the entry and
// accept. The entry is saved only after a successful connection.
bool TLogonDialog::Connect() {
    if (!CheckFields()) return false;
    SetStatusText(FUi->lblConnect, "Connecting ...", stNormal);
    StoreFields();
    TDBLogon* logon = FLogon;
    TDBLogonOption* option = logon->GetOption();
    // The entry is named after the server the user gave, not the local end of a tunnel.
    TUniConnection named;
    // A fresh connection with just the provider name gets the option's settings, and the entry
    // name is taken from it.
    named.ProviderName = logon->Connection()->ProviderName;
    option->ApplyToConnection(named);
    std::string entry = option->GetEntryName(named);
    // The dialog takes no input while the connection is being made. Both outcomes enable it again.
    setEnabled(false);
    try {
        // An exception thrown by the connection reaches the catch below.
        RunBusy([logon] { logon->ConnectFromOption(); });
    } catch (const std::exception& e) {
        setEnabled(true);
        SetStatusText(FUi->lblConnect, "Cannot Connect.", stError);
        GlobalLog().Error(e.what());
        // The error text is followed by the option's failure hint.
        ShowError(this, Q(e.what() + option->FailureHint()));
        return false;
    }
    setEnabled(true);
    try {
        option->SaveToRegistry(entry);
        option->SetLastEntry(entry, "");
    } catch (const std::exception& e) {
        // The connection stands; only remembering it failed.
        GlobalLog().Error(e.what());
    }
    GlobalLog().Debug(option->GetDescription());
    SetStatusText(FUi->lblConnect, "Connected.", stOk);
    // Closes the dialog as Accepted, so exec() returns it to the caller.
    accept();
    return true;
}

// For example, type "SQLite" opens "logon/sqlite_logon.html". OpenHelpPage shows the index when
// that page is missing.
void TLogonDialog::OpenHelp() { OpenHelpPage("logon/" + LowerCase(DBType()) + "_logon.html"); }

// Starts in the field's current path, or in the last folder used for databases. The chosen file's
// folder is remembered for next time.
void TLogonDialog::BrowseFile(QWidget* edit, const TLogonField& field) {
    // The only caller passes the field's QLineEdit.
    auto* line = static_cast<QLineEdit*>(edit);
    QString start = line->text().isEmpty() ? LastFolder("database") : line->text();
    QString file = QFileDialog::getOpenFileName(this, Q(field.BrowseTitle), start, Q(field.BrowseFilter), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return;
    RememberFolder("database", file);
    line->setText(file);
}

// Starts in the current key file path; a cancelled dialog leaves the field unchanged.
void TLogonDialog::BrowseKeyFile() {
    QString file = QFileDialog::getOpenFileName(this, tr("Private Key File"), FUi->edtSSHKeyFile->text());
    if (!file.isEmpty()) FUi->edtSSHKeyFile->setText(file);
}

// ---- the core's logon forms ---------------------------------------------------------

namespace {
// The core calls ShowModal. It runs the logon dialog modally over the active window for the form's
// Logon, so no widget exists until then.
class TQtLogonForm : public TDBLogonForm {
public:
    using TDBLogonForm::TDBLogonForm;
    void ShowModal() override {
        TLogonDialog dialog(Logon, QApplication::activeWindow());
        dialog.exec();
    }
};
// The three subclasses add nothing; each gives its type its own class name for registration.
class TOracleLogonForm : public TQtLogonForm {
public:
    using TQtLogonForm::TQtLogonForm;
};
class TPostgresLogonForm : public TQtLogonForm {
public:
    using TQtLogonForm::TQtLogonForm;
};
class TSqliteLogonForm : public TQtLogonForm {
public:
    using TQtLogonForm::TQtLogonForm;
};
}  // namespace

// The core can then create these forms by class name.
REGISTER_CLASS(TOracleLogonForm);
REGISTER_CLASS(TPostgresLogonForm);
REGISTER_CLASS(TSqliteLogonForm);

