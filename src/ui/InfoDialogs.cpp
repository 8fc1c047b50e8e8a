/*
 * Small modal dialogs built from Designer forms: database information, the log, About, tab rename
 * and the error report. Each dialog lives on the stack and runs through exec(). The text dialogs
 * get a shared Copy button. The library version list is used both by About and by the error
 * report.
 */
#include "ui/InfoDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTextStream>
#include <libssh/libssh.h>
// pcre2.h requires the code unit width to be defined before it is included.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>
#include <sqlite3.h>
#include <zlib.h>
#include <libpq-fe.h>
#include <expat.h>

#include "Version.h"
#include "app/App.h"
#include "ui/UiUtil.h"
#include "ui_AboutDlg.h"
#include "ui_DBInfoDlg.h"
#include "ui_ErrorReportDlg.h"
#include "ui_LogWindow.h"
#include "ui_RenameTabDlg.h"

namespace {
// Adds an action-role Copy button that puts the whole text on the clipboard. The text widget is
// the connection's context, so the connection ends when that widget goes away.
void CopyButton(QDialogButtonBox* box, QPlainTextEdit* text, const char* name) {
    QPushButton* copy = box->addButton(QObject::tr("&Copy"), QDialogButtonBox::ActionRole);
    copy->setObjectName(name);
    copy->setIcon(ThemeIcon("edit-copy", QStyle::SP_FileIcon));
    QObject::connect(copy, &QPushButton::clicked, text, [text] { QApplication::clipboard()->setText(text->toPlainText()); });
}
}  // namespace

void ShowDatabaseInfoDialog(QWidget* parent, const QString& text) {
    QDialog dialog(parent);
    Ui::DBInfoDlg ui;
    ui.setupUi(&dialog);
    ui.memInfo->setPlainText(text);
    CopyButton(ui.buttonBox, ui.memInfo, "btnCopy");
    ui.buttonBox->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    dialog.exec();
}

void ShowLogWindow(QWidget* parent, const QString& text) {
    QDialog dialog(parent);
    Ui::LogWindow ui;
    ui.setupUi(&dialog);
    ui.memLog->setPlainText(text);
    // Scrolls to the end, so the latest log lines are visible.
    ui.memLog->moveCursor(QTextCursor::End);
    CopyButton(ui.buttonBox, ui.memLog, "btnCopy");
    dialog.exec();
}

QString LibraryVersions() {
    QStringList lines;
    lines << QString("Qt %1").arg(qVersion());
    lines << QString("SQLite %1").arg(sqlite3_libversion());
    // libpq reports one integer. For example, 160004 gives 16 and 4, shown as "16.4".
    lines << QString("PostgreSQL client (libpq) %1.%2").arg(PQlibVersion() / 10000).arg(PQlibVersion() % 10000);
    lines << QString("libssh %1").arg(ssh_version(0));
    lines << QString("zlib %1").arg(zlibVersion());
    lines << QString("PCRE2 %1.%2").arg(PCRE2_MAJOR).arg(PCRE2_MINOR);
    // Expat reports e.g. "expat_2.5.0"; the prefix is removed to leave the number.
    lines << QString("Expat %1").arg(QString(XML_ExpatVersion()).remove("expat_"));
    // A fixed text: nothing is asked of the Oracle client here.
    lines << QString("Oracle client: loaded at logon from ORACLE_HOME (OCI), when present");
    return lines.join('\n');
}

void ShowAboutDialog(QWidget* parent) {
    QDialog dialog(parent);
    Ui::AboutDlg ui;
    ui.setupUi(&dialog);
    ui.lblVersion->setText(QString("<b>Sheetmere %1</b>").arg(SHEETMERE_VERSION));
    ui.lblIcon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    ui.memLibraries->setPlainText(LibraryVersions());
    dialog.exec();
}

QString HomepageUrl() { return QStringLiteral(SHEETMERE_HOMEPAGE); }

QString SupportMailUrl() {
    // A mailto link whose subject carries the program name and version.
    return QString("mailto:%1?subject=%2").arg(SHEETMERE_SUPPORT_EMAIL, QString("Sheetmere %1").arg(SHEETMERE_VERSION));
}

QString UpdateText() {
    return QString("Sheetmere %1 is installed.\n\nUpdates come through your system's package manager "
                   "(for example: sudo apt update && sudo apt upgrade).")
        .arg(SHEETMERE_VERSION);
}

// renamed is written only when the dialog is accepted; on Cancel it is left as it was.
bool AskTabName(QWidget* parent, const QString& current, QString& renamed) {
    QDialog dialog(parent);
    Ui::RenameTabDlg ui;
    ui.setupUi(&dialog);
    NameFieldsByLabels(&dialog);
    ui.lblCurrentName->setText(current);
    ui.edtNewName->setText(current);
    ui.edtNewName->selectAll();
    if (dialog.exec() != QDialog::Accepted) return false;
    renamed = ui.edtNewName->text();
    return true;
}

void ShowErrorReportDialog(QWidget* parent, const QString& message, const QString& details) {
    QDialog dialog(parent);
    Ui::ErrorReportDlg ui;
    ui.setupUi(&dialog);
    ui.lblMessage->setText(message);
    ui.lblIcon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    std::string system;
    // System information is added only when an application instance exists.
    if (TApp::HasInstance()) TApp::Instance().GetSystemInfo(system);
    // Layout: message, blank line, details (left out with their line when empty), system info,
    // blank line, library versions.
    QString report = message + "\n\n" + (details.isEmpty() ? QString() : details + "\n") + Q(system) + "\n\n" +
                     LibraryVersions() + "\n";
    // Windows line breaks become single newlines, so the text shows and saves without stray
    // carriage returns.
    report.replace("\r\n", "\n");
    ui.memDetails->setPlainText(report);
    CopyButton(ui.buttonBox, ui.memDetails, "btnCopy");
    QPushButton* save = ui.buttonBox->addButton(QObject::tr("&Save..."), QDialogButtonBox::ActionRole);
    save->setObjectName("btnSave");
    // The lambda captures dialog and ui by reference, which stays valid because exec() blocks
    // until the dialog closes.
    QObject::connect(save, &QPushButton::clicked, &dialog, [&] {
        QString file = QFileDialog::getSaveFileName(&dialog, QObject::tr("Save Error Report"), "sheetmere-error.txt",
                                                    QObject::tr("Text File (*.txt)"));
        if (file.isEmpty()) return;
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            ShowError(&dialog, QObject::tr("Can not save \"%1\": %2").arg(file, f.errorString()));
            return;
        }
        // The text is saved as UTF-8, replacing any earlier content of the file.
        f.write(ui.memDetails->toPlainText().toUtf8());
    });
    dialog.exec();
}
