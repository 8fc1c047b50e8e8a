#pragma once
// The logon dialog: one form for every registered database type, whose database page is
// built from the fields the type's logon option describes; the SSH tunnel for the types
// that can use one, and the remembered connections.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class LogonDialog;
}
class TDBLogon;
class TDBLogonOption;
class QCheckBox;
struct TLogonField;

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
    struct TFieldControl;  // one field of the database page and its widgets

    void Bind(TDBLogon* logon);
    void BuildPage();
    void AddField(const TLogonField& field);
    QString FieldText(const TFieldControl& control) const;
    void ShowFieldValue(TFieldControl& control, const std::string& value);
    bool FieldShown(const TFieldControl& control) const;
    bool OfferToCreate(const TFieldControl& control);
    void FillRecent();
    void LoadEntry(const QString& entry);
    void ShowOption();
    void ShowDefaults();
    void UpdateFields();
    void ChangeType(int index);
    bool CheckFields();
    void StoreFields();
    void OpenHelp();
    void BrowseFile(QWidget* edit, const TLogonField& field);
    void BrowseKeyFile();
    std::string DBType() const;

    std::unique_ptr<Ui::LogonDialog> FUi;
    std::vector<TFieldControl> FFields;
    QCheckBox* FSavePassword = nullptr;  // after a password field; none without one
    int FPageRow = 0;                    // the database page's first row in the form
    TDBLogon* FLogon = nullptr;  // borrowed: the logon of the chosen type
    bool FLoading = false;
};

// LogonDialog.cpp also registers the core's logon forms by type ("UOracleLogonForm.
// TOracleLogonForm", ...): they open this dialog on demand, so the command-line mode (which
// links them too) never creates a widget.
