#pragma once
// The "Save Session" dialog: the session file's name with its checks, OK or "Save && Make
// Batch File". Installed on the session manager for the window mode.
#include <QDialog>
#include <memory>

namespace Ui {
class SessionSaveDlg;
}
class QPushButton;
class TSessionManager;
class TSessionSaver;

class TSessionSaveDlg : public QDialog {
    Q_OBJECT
public:
    TSessionSaveDlg(TSessionSaver& saver, QWidget* parent = nullptr);
    ~TSessionSaveDlg() override;

    QPushButton* OkButton() const { return FOk; }
    QPushButton* BatchButton() const { return FBatch; }

private:
    void Confirm(bool makeBatchFile);
    void Browse();
    std::unique_ptr<Ui::SessionSaveDlg> FUi;
    TSessionSaver& FSaver;
    QPushButton* FOk = nullptr;
    QPushButton* FBatch = nullptr;
};

// Qt's filter text for a session's "Description(*.ext)|*.ext" filter.
QString QtFileFilter(const std::string& filter);
// The manager's question and dialog become the window's message box and the dialog above.
void InstallSessionDialogs(TSessionManager& manager);
