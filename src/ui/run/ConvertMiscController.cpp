/*
 * Controls the error limit and the log file on the summary page. InitUI proposes a dated log file,
 * wires the browse button and registers both boxes with the view. LogFileChanged checks each new
 * name and, when the file cannot be opened, warns and empties the box. Save keeps the previous
 * name when the box is empty.
 */
#include "ui/run/ConvertMiscController.h"

#include <QDate>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "platform/Folders.h"
#include "session/ConvertMiscOptions.h"
#include "ui/UiUtil.h"

std::string CheckLogFile(const std::string& fileName) {
    try {
        std::FILE* f = OpenPrivateLog(fileName);
        // A null stream and a failed close both report errno's text; a thrown exception reports
        // its message.
        if (!f || std::fclose(f) != 0) return std::strerror(errno);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string DefaultLogFile() {
    // The eight-digit date gives a new log file each day in the application-data folder.
    return GetAppDataFolder("Sheetmere") + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
}

void TConvertMiscUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    edtErrorsToAllow = FindControl<QSpinBox>(form, "edtErrorsToAllow");
    edtLogFile = FindControl<QLineEdit>(form, "edtLogFile");
    btnLogFile = FindControl<QToolButton>(form, "btnLogFile");
}

// The connection made in InitUI is dropped so that a click after the controller is gone calls
// nothing.
TConvertMiscController::~TConvertMiscController() { QObject::disconnect(FBrowse); }

TConvertMiscOptions* TConvertMiscController::Options() const { return dynamic_cast<TConvertMiscOptions*>(FModel); }

TConvertMiscUIPackage* TConvertMiscController::Package() const {
    return dynamic_cast<TConvertMiscUIPackage*>(FUIPackage);
}

void TConvertMiscController::InitUI() {
    auto* p = Package();
    if (!p) return;
    p->edtErrorsToAllow->setMinimum(0);
    // Typing is off: the name comes from the file dialog (or the session).
    p->edtLogFile->setReadOnly(true);
    try {
        p->edtLogFile->setText(QString::fromStdString(DefaultLogFile()));
    } catch (const std::exception&) {
        // No application-data folder: the box stays empty, the run logs to no file.
    }
    // The button is the connection's context, so the connection also ends when the button is
    // destroyed.
    FBrowse = QObject::connect(p->btnLogFile, &QToolButton::clicked, p->btnLogFile, [this] { BrowseLogFile(); });
    TDataConvertView* view = EnsureView();
    view->RegisterEvent(p->edtErrorsToAllow, &QSpinBox::valueChanged);
    view->RegisterEvent(p->edtLogFile, &QLineEdit::textChanged, [this](QObject* sender) { LogFileChanged(sender); });
}

void TConvertMiscController::LogFileChanged(QObject* sender) {
    auto* p = Package();
    std::string name = p->edtLogFile->text().toStdString();
    // An empty name is not checked and goes straight to the view as a change.
    if (!name.empty()) {
        std::string error = CheckLogFile(name);
        if (!error.empty()) {
            ShowMessage(p->edtLogFile->window(), QMessageBox::Warning,
                        QString::fromStdString("Can not create log file \"" + name + "\": " + error +
                                               ", please select another file."));
            // The option keeps its name: the empty box is not stored.
            TDetachedEvents detached(View());
            p->edtLogFile->clear();
            return;
        }
    }
    if (View()) View()->DoChange(sender);
}

void TConvertMiscController::BrowseLogFile() {
    auto* p = Package();
    QString current = p->edtLogFile->text();
    QString file = QFileDialog::getSaveFileName(p->edtLogFile->window(), "Log File", current,
                                                "Log files (*.log);;All files (*)", nullptr,
                                                QFileDialog::DontConfirmOverwrite);
    if (!file.isEmpty()) p->edtLogFile->setText(file);
}

void TConvertMiscController::SaveSessionOptions() {
    auto* o = Options();
    auto* p = Package();
    if (!o || !p) return;
    o->ErrorsToAllow = p->edtErrorsToAllow->value();
    // A refused name emptied the box: the option keeps the previous name.
    if (!p->edtLogFile->text().isEmpty() || o->LogFile.empty()) o->LogFile = p->edtLogFile->text().toStdString();
}

void TConvertMiscController::LoadSessionOptions() {
    auto* o = Options();
    auto* p = Package();
    if (!o || !p) return;
    // Events are detached so that loading values is not taken as an edit.
    TDetachedEvents detached(View());
    p->edtErrorsToAllow->setValue(o->ErrorsToAllow);
    p->edtLogFile->setText(QString::fromStdString(o->LogFile));
}

REGISTER_CLASS(TConvertMiscUIPackage);
REGISTER_CLASS(TConvertMiscController);
