#pragma once
// "Create Batch File": the session, log and script file names, the connection the script
// will log on with (password masked), OK and "Create && Schedule Task". OK stores the logon
// settings in the session's "SourceDB" section, writes the script and opens it in the
// desktop's application for text files.
#include <QDialog>
#include <memory>

namespace Ui {
class LogonBatchFileCreateDlg;
}
class TLogonBatchFileCreator;
class TLogonBatchOptions;

class TLogonBatchFileCreateDlg : public QDialog {
    Q_OBJECT
public:
    explicit TLogonBatchFileCreateDlg(const TLogonBatchFileCreator& creator, QWidget* parent = nullptr);
    ~TLogonBatchFileCreateDlg() override;

    // The session field, and the log and script names made from it.
    void SetSessionFile(const QString& name);
    // True once "OK" or "Create && Schedule Task" wrote the script.
    bool Result() const { return FResult; }
    TLogonBatchOptions& Options() { return *FOptions; }

    // The buttons, public so that tests press them as a user would.
    void Ok();
    void CreateAndSchedule();

private:
    // Steps shared by both buttons: take the names, check, write; false when the dialog stays.
    bool WriteBatchFile();
    void Browse(int field);
    std::unique_ptr<Ui::LogonBatchFileCreateDlg> FUi;
    std::unique_ptr<TLogonBatchOptions> FOptions;
    bool FResult = false;
};

// The dialog for the current source connection, with an empty session field (the main
// window's "Create Batch File"); true when a script was written.
bool ShowBatchDialog(QWidget* parent);
// The same for a session file just saved ("Save && Make Batch File" of the Save Session dialog).
bool ShowBatchDialogFor(QWidget* parent, const QString& sessionFile);
