/*
 * Holds the Save Session dialog and the hooks that bind the session manager's questions to
 * windows. The dialog starts from the session's file name, and Browse can pick another. OK or the
 * batch button check the name with CheckSessionFileName, store the name and the batch choice in
 * the saver, then accept. InstallSessionDialogs points the manager's yes/no question, save dialog
 * and batch-file callbacks at message boxes and dialogs parented to the active window.
 */
#include "ui/run/SessionSaveDlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>

#include "base/StrUtil.h"
#include "session/SessionManager.h"
#include "session/TaskSession.h"
#include "ui/UiUtil.h"
#include "ui/schedule/LogonBatchFileCreateDlg.h"
#include "ui_SessionSaveDlg.h"

// Worked: "Sessions(*.uld)|*.uld" stays "Sessions(*.uld)", since the description already holds the
// pattern; "Text|*.txt;*.csv" becomes "Text (*.txt *.csv)". A last part without a partner is
// dropped, and pairs are joined with ";;".
QString QtFileFilter(const std::string& filter) {
    QStringList parts = Q(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // Qt separates patterns with spaces, where the session's filter uses semicolons.
        QString pattern = QString(parts[i + 1]).replace(';', ' ');
        filters << (parts[i].contains(pattern) ? parts[i] : parts[i] + " (" + pattern + ")");
    }
    return filters.join(";;");
}

TSessionSaveDlg::TSessionSaveDlg(TSessionSaver& saver, QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::SessionSaveDlg>()), FSaver(saver) {
    FUi->setupUi(this);
    FOk = FUi->buttonBox->addButton(QDialogButtonBox::Ok);
    FOk->setObjectName("btnOK");
    FOk->setText("OK");
    FOk->setDefault(true);
    // "&&" shows one ampersand.
    FBatch = FUi->buttonBox->addButton("Save && Make Batch File", QDialogButtonBox::ActionRole);
    FBatch->setObjectName("btnSaveAndMakeBatch");
    FBatch->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, [this] { Confirm(false); });
    connect(FBatch, &QPushButton::clicked, this, [this] { Confirm(true); });
    connect(FUi->btnBrowse, &QToolButton::clicked, this, [this] { Browse(); });
    FUi->edtSessionFile->setText(Q(saver.Session->FileName()));
    FUi->lblDescription->setText(Q(SaveSessionDescription(saver.Session)));
    NameFieldsByLabels(this);
}

TSessionSaveDlg::~TSessionSaveDlg() = default;

void TSessionSaveDlg::Browse() {
    QString start = FUi->edtSessionFile->text().trimmed();
    if (start.isEmpty()) start = LastFolder("session");
    // No overwrite question here; the chosen name is checked when OK is pressed.
    QString file = QFileDialog::getSaveFileName(this, "Save Session", start, QtFileFilter(FSaver.Session->FileFilter()),
                                                nullptr, QFileDialog::DontConfirmOverwrite);
    if (file.isEmpty()) return;
    RememberFolder("session", file);
    FUi->edtSessionFile->setText(file);
}

void TSessionSaveDlg::Confirm(bool makeBatchFile) {
    std::string name;
    // The checked name is written back to the field even when an error follows, so the user sees
    // the name that was checked.
    std::string error = CheckSessionFileName(S(FUi->edtSessionFile->text()), FSaver.Session->DefaultExt(), name);
    if (!name.empty()) FUi->edtSessionFile->setText(Q(name));
    // On an error the dialog stays open and the saver is left unchanged.
    if (!error.empty()) {
        ShowMessage(this, QMessageBox::Warning, Q(error));
        FUi->edtSessionFile->setFocus();
        return;
    }
    FSaver.FileName = name;
    FSaver.MakeBatchFile = makeBatchFile;
    accept();
}

void InstallSessionDialogs(TSessionManager& manager) {
    manager.OnAskYesNo = [](const std::string& question) {
        return ShowMessage(QApplication::activeWindow(), QMessageBox::Question, Q(question),
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    manager.OnSaveDialog = [](TSessionSaver& saver) {
        // Modal; returns true only when Confirm has accepted a checked name.
        TSessionSaveDlg dialog(saver, QApplication::activeWindow());
        return dialog.exec() == QDialog::Accepted;
    };
    // In the window the user sees and can change the script's names before it is written.
    manager.OnMakeBatchFile = [](const std::string& sessionFile) {
        ShowBatchDialogFor(QApplication::activeWindow(), Q(sessionFile));
    };
}
