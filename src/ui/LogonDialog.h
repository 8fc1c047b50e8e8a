#pragma once
// The logon dialog: one form for every database type (Oracle, PostgreSQL, SQLite), the
// SSH tunnel for the server types, the remembered connections and the field checks.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

namespace Ui {
class LogonDialog;
}
class TDBLogon;
class TDBLogonOption;

// Gives the logon of another database type when the user picks it in the dialog (the main
// window makes that type the source database); nullptr keeps the type.
using TLogonTypeSwitch = std::function<TDBLogon*(const std::string& dbType)>;
void SetLogonTypeSwitch(TLogonTypeSwitch change);

class TLogonDialog : public QDialog {
    Q_OBJECT
public:
    explicit TLogonDialog(TDBLogon* logon, QWidget* parent = nullptr);
    ~TLogonDialog() override;

    TDBLogon* Logon() const { return FLogon; }
    // The Connect button: checks, connects (busy, painting), remembers. False with the dialog
    // left open when a check or the connection failed.
    bool Connect();

private:
    void Bind(TDBLogon* logon);
    void FillRecent();
    void LoadEntry(const QString& entry);
    void ShowOption();
    void ShowDefaults();
    void UpdateFields();
    void ChangeType(int index);
    bool CheckFields();
    void StoreFields();
    void OpenHelp();
    void BrowseDatabaseFile();
    void BrowseKeyFile();
    std::string DBType() const;
    std::string ConnectHint() const;

    std::unique_ptr<Ui::LogonDialog> FUi;
    TDBLogon* FLogon = nullptr;  // borrowed: the logon of the chosen type
    bool FLoading = false;
};

// LogonDialog.cpp also registers the core's logon forms by type ("UOracleLogonForm.
// TOracleLogonForm", ...): they open this dialog on demand, so the command-line mode (which
// links them too) never creates a widget.
