/*
 * A dialog that writes a script which runs a saved session, and can also schedule it. The creator
 * supplies the options object and the source and target logon texts. The three file fields are
 * filled by SetSessionFile or Browse. Ok and CreateAndSchedule copy the fields into the options,
 * validate, write, then accept. Result turns true only after a successful write, and ShowDialog
 * returns it.
 */
#include "ui/schedule/LogonBatchFileCreateDlg.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "automation/LogonBatchFileCreator.h"
#include "automation/LogonBatchOptions.h"
#include "db/DBLogon.h"
#include "db/DBLogonOption.h"
#include "db/DBObjectFactory.h"
#include "session/GlobalFactories.h"
#include "ui/UiUtil.h"
#include "ui/schedule/TaskListForm.h"
#include "ui_LogonBatchFileCreateDlg.h"

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(const TLogonBatchFileCreator& creator, QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::LogonBatchFileCreateDlg>()), FOptions(creator.NewOptions()) {
    FUi->setupUi(this);
    NameFieldsByLabels(this);
    FUi->btnSchedule->setIcon(ThemeIcon("appointment-new", QStyle::SP_FileDialogDetailedView));
    if (creator.SourceLogonOption) {
        FUi->lblSourceType->setText(Q(creator.SourceLogonOption->GetTypeName() + " (Source DB)"));
        FUi->lblSourceParams->setText(Q(creator.SourceParamsText()));
    }
    if (creator.DestLogonOption) {
        FUi->lblDestType->setText(Q(creator.DestLogonOption->GetTypeName() + " (Target DB)"));
        FUi->lblDestParams->setText(Q(creator.DestParamsText()));
    }
    // This program writes files, not a database: an empty target panel would only take room.
    FUi->pnlDest->setVisible(creator.DestLogonOption != nullptr);
    FUi->pnlSource->setVisible(creator.SourceLogonOption != nullptr);
    connect(FUi->btnOK, &QPushButton::clicked, this, &TLogonBatchFileCreateDlg::Ok);
    connect(FUi->btnSchedule, &QPushButton::clicked, this, &TLogonBatchFileCreateDlg::CreateAndSchedule);
    connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUi->btnSessionFile, &QToolButton::clicked, this, [this] { Browse(0); });
    connect(FUi->btnLogFile, &QToolButton::clicked, this, [this] { Browse(1); });
    connect(FUi->btnBatchFile, &QToolButton::clicked, this, [this] { Browse(2); });
    // The width is fixed at 660, and the height comes from the form's size hint.
    resize(660, sizeHint().height());
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

// Choosing a session file replaces both the log and batch names with defaults derived from it,
// overwriting any earlier edits.
void TLogonBatchFileCreateDlg::SetSessionFile(const QString& name) {
    std::string session = S(name);
    FUi->edtSessionFile->setText(name);
    FUi->edtLogFile->setText(Q(DefaultLogFileFor(session)));
    FUi->edtBatchFile->setText(Q(DefaultBatchFileFor(session)));
}

void TLogonBatchFileCreateDlg::Browse(int field) {
    // Indexes 0, 1 and 2 match the connected lambdas: session, log, batch. An empty field starts
    // the browser in the last session folder.
    QLineEdit* edits[] = {FUi->edtSessionFile, FUi->edtLogFile, FUi->edtBatchFile};
    QString start = edits[field]->text().isEmpty() ? LastFolder("session") : edits[field]->text();
    QString file;
    // The session file is opened, not saved, and goes through SetSessionFile so the other two
    // fields follow it.
    if (field == 0) {
        file = QFileDialog::getOpenFileName(this, "Session File", start,
                                            "Session files (*.uld *.ulq *.ula *.uls);;All files (*)");
        if (!file.isEmpty()) {
            RememberFolder("session", file);
            SetSessionFile(file);
        }
        return;
    }
    if (field == 1)
        file = QFileDialog::getSaveFileName(this, "Log File", start, "Log files (*.log);;All files (*)");
    else
        file = QFileDialog::getSaveFileName(this, "Batch File", start, "Batch files (*.sh)");
    if (file.isEmpty()) return;
    // A batch name without a suffix gets kBatchFileExt; a name with any other suffix keeps it.
    if (field == 2 && QFileInfo(file).suffix().isEmpty()) file += kBatchFileExt;
    edits[field]->setText(file);
}

bool TLogonBatchFileCreateDlg::WriteBatchFile() {
    // Each field is trimmed before validation, so spaces around a name never reach the options.
    FOptions->SessionFile = S(FUi->edtSessionFile->text().trimmed());
    FOptions->LogFile = S(FUi->edtLogFile->text().trimmed());
    FOptions->BatchFile = S(FUi->edtBatchFile->text().trimmed());
    if (!FOptions->Validate()) {
        ShowError(this, Q(FOptions->ErrorMessage));
        return false;
    }
    try {
        FOptions->Write();
    } catch (const std::exception& e) {
        // The session file may already hold the new "SourceDB" section; the message says
        // which file failed and the dialog stays for another name.
        ShowError(this, Q(e.what()));
        return false;
    }
    return true;
}

void TLogonBatchFileCreateDlg::Ok() {
    if (!WriteBatchFile()) return;
    ShowInfo(this, Q("File " + FOptions->BatchFile + " Created."));
    // Result is set only after the file is written; the script is then opened with the desktop's
    // default handler.
    FResult = true;
    QDesktopServices::openUrl(QUrl::fromLocalFile(Q(FOptions->BatchFile)));
    accept();
}

void TLogonBatchFileCreateDlg::CreateAndSchedule() {
    if (!WriteBatchFile()) return;
    // The task list opens only after a successful write, since the task needs the written file;
    // the dialog accepts however the list is closed.
    TTaskListForm list(this);
    list.NewTaskFor(Q(FOptions->BatchFile));
    list.exec();
    FResult = true;
    accept();
}

namespace {
bool ShowDialog(QWidget* parent, const QString* sessionFile) {
    // Only the source logon is passed; with no source factory the creator gets no source either.
    TDBLogonOption* source = SourceDBObjectFactory ? SourceDBObjectFactory->GetLogon()->GetOption() : nullptr;
    TLogonBatchFileCreator creator(source, nullptr);
    TLogonBatchFileCreateDlg dialog(creator, parent);
    if (sessionFile) dialog.SetSessionFile(*sessionFile);
    dialog.exec();
    return dialog.Result();
}
}  // namespace

// Without a session file, the fields keep the form's initial text.
bool ShowBatchDialog(QWidget* parent) { return ShowDialog(parent, nullptr); }

bool ShowBatchDialogFor(QWidget* parent, const QString& sessionFile) { return ShowDialog(parent, &sessionFile); }
