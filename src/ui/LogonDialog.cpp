#include "ui/LogonDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QUrl>

#include "app/Logger.h"
#include "base/StrUtil.h"
#include "db/DBLogon.h"
#include "db/DBLogonForm.h"
#include "db/DBLogonOption.h"
#include "db/DBTypes.h"
#include "db/oracle/OracleDBLogonOption.h"
#include "db/oracle/OracleHome.h"
#include "db/postgres/PostgresDBLogonOption.h"
#include "db/SSHConnection.h"
#include "db/sqlite/SqliteDBLogonOption.h"
#include "db/UniConnection.h"
#include "ui/HelpPages.h"
#include "ui/UiUtil.h"
#include "ui_LogonDialog.h"

namespace {
TLogonTypeSwitch gTypeSwitch;

const char* kOCI = "OCI Connect";
const char* kTCP = "TCP/IP Connect";
}  // namespace

void SetLogonTypeSwitch(TLogonTypeSwitch change) { gTypeSwitch = std::move(change); }

TLogonDialog::TLogonDialog(TDBLogon* logon, QWidget* parent) : QDialog(parent), FUi(std::make_unique<Ui::LogonDialog>()) {
    FUi->setupUi(this);
    auto* connect = FUi->buttonBox->addButton(tr("Connect"), QDialogButtonBox::AcceptRole);
    connect->setObjectName("btnConnect");
    connect->setDefault(true);
    FUi->buttonBox->button(QDialogButtonBox::Help)->setObjectName("btnHelp");
    FUi->buttonBox->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
    NameFieldsByLabels(this);
    FUi->edtPort->setValidator(nullptr);
    FUi->lblOCIHint->setEnabled(false);  // a hint, shown in the palette's quiet text colour
    FUi->cbbDBType->setAccessibleName("Database type");
    FUi->edtSSHPort->setText("22");
    for (QComboBox* box : findChildren<QComboBox*>()) box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    FUi->cbbConnectAs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumWidth(480);

    QObject::connect(FUi->buttonBox, &QDialogButtonBox::accepted, this, [this] { Connect(); });
    QObject::connect(FUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    QObject::connect(FUi->buttonBox, &QDialogButtonBox::helpRequested, this, &TLogonDialog::OpenHelp);
    QObject::connect(FUi->rbOCIConnect, &QRadioButton::toggled, this, [this] { UpdateFields(); });
    QObject::connect(FUi->rbSSHPassword, &QRadioButton::toggled, this, [this] { UpdateFields(); });
    QObject::connect(FUi->chkUseSSH, &QCheckBox::toggled, this, [this] { UpdateFields(); });
    QObject::connect(FUi->btnBrowse, &QPushButton::clicked, this, &TLogonDialog::BrowseDatabaseFile);
    QObject::connect(FUi->btnSSHKeyFile, &QPushButton::clicked, this, &TLogonDialog::BrowseKeyFile);
    QObject::connect(FUi->cbbRecentDatabases, &QComboBox::activated, this,
                     [this](int i) { LoadEntry(FUi->cbbRecentDatabases->itemText(i)); });
    QObject::connect(FUi->cbbDBType, &QComboBox::activated, this, &TLogonDialog::ChangeType);
    FUi->cbbDBType->setEnabled(static_cast<bool>(gTypeSwitch));
    Bind(logon);
}

TLogonDialog::~TLogonDialog() = default;

std::string TLogonDialog::DBType() const { return FLogon ? GetProviderName(FLogon->DBType()) : "Oracle"; }

void TLogonDialog::Bind(TDBLogon* logon) {
    FLogon = logon;
    FLoading = true;
    int index = FUi->cbbDBType->findText(Q(DBType()), Qt::MatchFixedString);
    FUi->cbbDBType->setCurrentIndex(index < 0 ? 0 : index);
    SetStatusText(FUi->lblConnect, "Not Connected.", stNormal);
    // TNS aliases: the client's tnsnames.ora, when one is found.
    FUi->cbbAlias->clear();
    if (DBType() == "Oracle") {
        std::vector<std::string> aliases;
        LoadTnsAliases(aliases);
        for (const auto& a : aliases) FUi->cbbAlias->addItem(Q(a));
    }
    ShowDefaults();
    FillRecent();
    FLoading = false;
    UpdateFields();
}

void TLogonDialog::FillRecent() {
    FUi->cbbRecentDatabases->clear();
    TDBLogonOption* option = FLogon->GetOption();
    std::vector<std::string> entries = option->ListEntries();
    for (const auto& e : entries) FUi->cbbRecentDatabases->addItem(Q(e));
    if (entries.empty()) return;
    std::string last = option->GetLastEntry();
    int index = FUi->cbbRecentDatabases->findText(Q(last), Qt::MatchFixedString);
    if (index < 0) index = 0;
    FUi->cbbRecentDatabases->setCurrentIndex(index);
    LoadEntry(FUi->cbbRecentDatabases->itemText(index));
}

void TLogonDialog::LoadEntry(const QString& entry) {
    try {
        FLogon->GetOption()->LoadFromRegistry(S(entry));
    } catch (const std::exception& e) {
        GlobalLog().Error(e.what());
        return;
    }
    ShowOption();
}

void TLogonDialog::ShowDefaults() {
    FUi->rbTCPConnect->setChecked(true);
    FUi->edtServer->setText("127.0.0.1");
    FUi->edtPort->setText(DBType() == "PostgreSQL" ? "5432" : "1521");
    FUi->edtSID->clear();
    FUi->edtDatabase->clear();
    FUi->edtDatabaseFile->clear();
    FUi->edtUsername->clear();
    FUi->edtPassword->clear();
    FUi->chkSavePassword->setChecked(false);
    FUi->cbbConnectAs->setCurrentIndex(0);
    FUi->chkUseUnicode->setChecked(true);
    FUi->chkUseSSH->setChecked(false);
    FUi->edtSSHHost->clear();
    FUi->edtSSHPort->setText("22");
    FUi->edtSSHUser->clear();
    FUi->edtSSHPassword->clear();
    FUi->edtSSHKeyFile->clear();
    FUi->rbSSHPassword->setChecked(true);
}

void TLogonDialog::ShowOption() {
    TDBLogonOption* option = FLogon->GetOption();
    FUi->edtPassword->setText(Q(option->Password));
    FUi->chkSavePassword->setChecked(option->SavePassword);
    FUi->chkUseUnicode->setChecked(!SameText(option->UseUnicode, "False"));
    if (auto* o = dynamic_cast<TOracleDBLogonOption*>(option)) {
        (SameText(o->Protocol, kOCI) ? FUi->rbOCIConnect : FUi->rbTCPConnect)->setChecked(true);
        FUi->edtUsername->setText(Q(o->Username));
        FUi->edtServer->setText(Q(o->Server));
        FUi->edtPort->setText(Q(o->Port));
        if (SameText(o->Protocol, kOCI))
            FUi->cbbAlias->setCurrentText(Q(o->Database));
        else
            FUi->edtSID->setText(Q(o->Database));
        int mode = FUi->cbbConnectAs->findText(Q(o->Mode), Qt::MatchFixedString);
        FUi->cbbConnectAs->setCurrentIndex(mode < 0 ? 0 : mode);
    } else if (auto* p = dynamic_cast<TPostgresDBLogonOption*>(option)) {
        FUi->edtUsername->setText(Q(p->Username));
        FUi->edtServer->setText(Q(p->Server));
        FUi->edtPort->setText(Q(p->Port));
        FUi->edtDatabase->setText(Q(p->Database));
    } else if (auto* s = dynamic_cast<TSqliteDBLogonOption*>(option)) {
        FUi->edtDatabaseFile->setText(Q(s->Database));
    }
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
    UpdateFields();
}

void TLogonDialog::UpdateFields() {
    if (FLoading) return;
    const std::string type = DBType();
    const bool oracle = type == "Oracle", sqlite = type == "SQLite";
    const bool oci = oracle && FUi->rbOCIConnect->isChecked();
    auto* f = FUi->formLogon;
    f->setRowVisible(FUi->protocolBox, oracle);
    f->setRowVisible(FUi->lblOCIHint, oracle);
    f->setRowVisible(FUi->edtServer, !sqlite && !oci);
    f->setRowVisible(FUi->edtPort, !sqlite && !oci);
    f->setRowVisible(FUi->databaseBox, !sqlite);
    f->setRowVisible(FUi->fileBox, sqlite);
    f->setRowVisible(FUi->edtUsername, !sqlite);
    f->setRowVisible(FUi->edtPassword, !sqlite);
    f->setRowVisible(FUi->chkSavePassword, !sqlite);
    f->setRowVisible(FUi->cbbConnectAs, oracle);
    f->setRowVisible(FUi->chkUseUnicode, oracle);
    FUi->cbbAlias->setVisible(oci);
    FUi->edtSID->setVisible(oracle && !oci);
    FUi->edtDatabase->setVisible(type == "PostgreSQL");
    FUi->lblDatabase->setBuddy(oci ? static_cast<QWidget*>(FUi->cbbAlias)
                                   : oracle ? static_cast<QWidget*>(FUi->edtSID) : FUi->edtDatabase);
    // An SSH tunnel leads to a server; a SQLite file has none.
    FUi->chkUseSSH->setVisible(!sqlite);
    const bool key = FUi->rbSSHKey->isChecked();
    // The tunnel's fields show when it is asked for.
    FUi->gbSSH->setVisible(!sqlite && FUi->chkUseSSH->isChecked());
    FUi->formSSH->setRowVisible(FUi->sshKeyBox, key);
    FUi->lblSSHPassword->setText(key ? tr("Key pa&ssphrase:") : tr("SSH pa&ssword:"));
    NameFieldsByLabels(this);
    adjustSize();
}

void TLogonDialog::ChangeType(int index) {
    std::string type = S(FUi->cbbDBType->itemText(index));
    if (type == DBType() || !gTypeSwitch) return;
    TDBLogon* next = nullptr;
    try {
        next = gTypeSwitch(type);
    } catch (const std::exception& e) {
        ShowError(this, Q(e.what()));
    }
    if (!next) {
        FUi->cbbDBType->setCurrentText(Q(DBType()));
        return;
    }
    Bind(next);
}

bool TLogonDialog::CheckFields() {
    const std::string type = DBType();
    auto fail = [this](QWidget* field, const char* message) {
        ShowMessage(this, QMessageBox::Warning, message);
        field->setFocus();
        return false;
    };
    auto empty = [](QLineEdit* e) { return e->text().trimmed().isEmpty(); };
    if (type == "SQLite") {
        if (empty(FUi->edtDatabaseFile)) return fail(FUi->edtDatabaseFile, "Please input Database");
        QString file = FUi->edtDatabaseFile->text().trimmed();
        if (!QFileInfo::exists(file)) {
            if (!AskOkCancel(this, tr("The database file \"%1\" does not exist.\nCreate a new database?").arg(file)))
                return fail(FUi->edtDatabaseFile, "");
            // An empty file is an empty SQLite database.
            QFile f(file);
            if (!f.open(QIODevice::WriteOnly)) {
                ShowError(this, tr("Can not create \"%1\": %2").arg(file, f.errorString()));
                FUi->edtDatabaseFile->setFocus();
                return false;
            }
        }
    } else {
        if (empty(FUi->edtUsername)) return fail(FUi->edtUsername, "Please input Username");
        // PostgreSQL servers may trust a user without a password; Oracle always asks for one.
        if (type == "Oracle" && FUi->edtPassword->text().isEmpty())
            return fail(FUi->edtPassword, "Please input Password");
        bool oci = type == "Oracle" && FUi->rbOCIConnect->isChecked();
        if (!oci) {
            if (empty(FUi->edtServer)) return fail(FUi->edtServer, "Please input Server IP");
            if (empty(FUi->edtPort)) return fail(FUi->edtPort, "Please input Port");
            if (type == "Oracle" && empty(FUi->edtSID)) return fail(FUi->edtSID, "Please input Database");
            if (type != "Oracle" && empty(FUi->edtDatabase)) return fail(FUi->edtDatabase, "Please input Database");
        } else if (FUi->cbbAlias->currentText().trimmed().isEmpty()) {
            return fail(FUi->cbbAlias, "Please select or input Database");
        }
        if (FUi->chkUseSSH->isChecked()) {
            if (empty(FUi->edtSSHHost)) return fail(FUi->edtSSHHost, "Please input SSH Host");
            bool ok = false;
            int port = FUi->edtSSHPort->text().trimmed().toInt(&ok);
            if (!ok || port <= 0 || port > 65535) return fail(FUi->edtSSHPort, "Please input SSH Port");
            if (empty(FUi->edtSSHUser)) return fail(FUi->edtSSHUser, "Please input SSH Username");
        }
    }
    return true;
}

void TLogonDialog::StoreFields() {
    TDBLogonOption* option = FLogon->GetOption();
    option->Password = S(FUi->edtPassword->text());
    option->SavePassword = FUi->chkSavePassword->isChecked();
    option->UseUnicode = FUi->chkUseUnicode->isChecked() ? "True" : "False";
    if (auto* o = dynamic_cast<TOracleDBLogonOption*>(option)) {
        o->Username = S(FUi->edtUsername->text().trimmed());
        o->Protocol = FUi->rbOCIConnect->isChecked() ? kOCI : kTCP;
        o->Server = S(FUi->edtServer->text().trimmed());
        o->Port = S(FUi->edtPort->text().trimmed());
        // A typed alias is taken as typed: the client resolves it or says why not.
        o->Database = S(FUi->rbOCIConnect->isChecked() ? FUi->cbbAlias->currentText().trimmed()
                                                       : FUi->edtSID->text().trimmed());
        o->Mode = S(FUi->cbbConnectAs->currentText());
    } else if (auto* p = dynamic_cast<TPostgresDBLogonOption*>(option)) {
        p->Username = S(FUi->edtUsername->text().trimmed());
        p->Server = S(FUi->edtServer->text().trimmed());
        p->Port = S(FUi->edtPort->text().trimmed());
        p->Database = S(FUi->edtDatabase->text().trimmed());
    } else if (auto* s = dynamic_cast<TSqliteDBLogonOption*>(option)) {
        s->Database = S(FUi->edtDatabaseFile->text().trimmed());
    }
    option->UseSSH = DBType() != "SQLite" && FUi->chkUseSSH->isChecked();
    TSSHConnectionOption& ssh = *option->SSH;
    ssh.SSHHost = S(FUi->edtSSHHost->text().trimmed());
    ssh.SSHPort = FUi->edtSSHPort->text().trimmed().toInt();
    ssh.SSHUserName = S(FUi->edtSSHUser->text().trimmed());
    ssh.SSHPassword = S(FUi->edtSSHPassword->text());
    ssh.SSHSavePassword = option->SavePassword;
    ssh.SSHAuthentication = FUi->rbSSHKey->isChecked() ? "PublicKey" : "Password";
    ssh.SSHPrivateKeyFile = S(FUi->edtSSHKeyFile->text().trimmed());
}

std::string TLogonDialog::ConnectHint() const {
    if (DBType() != "Oracle") return "";
    return OciConnectHint(FUi->rbOCIConnect->isChecked() ? kOCI : kTCP);
}

bool TLogonDialog::Connect() {
    if (!CheckFields()) return false;
    SetStatusText(FUi->lblConnect, "Connecting ...", stNormal);
    StoreFields();
    TDBLogon* logon = FLogon;
    TDBLogonOption* option = logon->GetOption();
    // The entry is named after the server the user gave, not the local end of a tunnel.
    TUniConnection named;
    named.ProviderName = logon->Connection()->ProviderName;
    option->ApplyToConnection(named);
    std::string entry = option->GetEntryName(named);
    setEnabled(false);
    try {
        RunBusy([logon] { logon->ConnectFromOption(); });
    } catch (const std::exception& e) {
        setEnabled(true);
        SetStatusText(FUi->lblConnect, "Cannot Connect.", stError);
        GlobalLog().Error(e.what());
        ShowError(this, Q(e.what() + ConnectHint()));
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
    accept();
    return true;
}

void TLogonDialog::OpenHelp() { OpenHelpPage("logon/" + LowerCase(DBType()) + "_logon.html"); }

void TLogonDialog::BrowseDatabaseFile() {
    QString start = FUi->edtDatabaseFile->text().isEmpty() ? LastFolder("database") : FUi->edtDatabaseFile->text();
    QString file = QFileDialog::getOpenFileName(this, tr("SQLite Database"), start,
                                                tr("SQLite Database (*.db *.sqlite *.sqlite3 *.db3);;All Files (*)"),
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return;
    RememberFolder("database", file);
    FUi->edtDatabaseFile->setText(file);
}

void TLogonDialog::BrowseKeyFile() {
    QString file = QFileDialog::getOpenFileName(this, tr("Private Key File"), FUi->edtSSHKeyFile->text());
    if (!file.isEmpty()) FUi->edtSSHKeyFile->setText(file);
}

// ---- the core's logon forms ---------------------------------------------------------

namespace {
class TQtLogonForm : public TDBLogonForm {
public:
    using TDBLogonForm::TDBLogonForm;
    void ShowModal() override {
        TLogonDialog dialog(Logon, QApplication::activeWindow());
        dialog.exec();
    }
};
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

REGISTER_CLASS(TOracleLogonForm);
REGISTER_CLASS(TPostgresLogonForm);
REGISTER_CLASS(TSqliteLogonForm);

