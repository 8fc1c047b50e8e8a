#pragma once
#include <QAbstractItemView>
// What every window of the front end shares: message boxes (one door that tests answer
// instead of a user), long work that leaves the window painting, controls found by name,
// theme icons and text conversion.
#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QStyle>
#include <functional>
#include <string>

#include "base/Exception.h"

class QWidget;
class QObject;

inline QString Q(const std::string& text) { return QString::fromStdString(text); }
inline std::string S(const QString& text) { return text.toStdString(); }

// One message as it would be shown.
struct TMessageRecord {
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title;
    QString Text;
    QString Details;
};
// Answers messages instead of showing them (tests; nothing may wait for a user there).
using TMessageHook = std::function<QMessageBox::StandardButton(const TMessageRecord& message,
                                                               QMessageBox::StandardButtons buttons)>;
void SetMessageHook(TMessageHook hook);

// Shows a message box (title "Sheetmere" unless given); details go behind "Show Details...".
QMessageBox::StandardButton ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        const QString& details = {}, const QString& title = {});
void ShowInfo(QWidget* parent, const QString& text);
void ShowError(QWidget* parent, const QString& text, const QString& details = {});
// OK/Cancel question; true for OK.
bool AskOkCancel(QWidget* parent, const QString& text);

// Runs work on a thread of its own while this thread goes on painting (user input waits,
// the cursor shows that the program is busy); an exception of the work is raised here.
// The work must not touch any widget.
void RunBusy(const std::function<void()>& work);
// True while a RunBusy work runs: what would use a database connection from the window's thread
// (a grid fetching more rows as it lays out) waits, since the work may be using it.
bool IsBusy();

// A control of a form by its object name; raises "Can not find '<name>' in '<form>'".
QObject* FindControlObject(QObject* form, const QString& name);
template <class T>
T* FindControl(QObject* form, const QString& name) {
    QObject* o = FindControlObject(form, name);
    T* t = qobject_cast<T*>(o);
    if (!t) throw Exception("Can not find '" + S(name) + "' in '" + S(form->objectName()) + "'");
    return t;
}

// An icon of the desktop theme (freedesktop name) with the style's icon as fallback.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);

// A grid cell whose model answers true for kNullRole holds NULL: NullCellDelegate draws it as
// "NULL" in grey italics, apart from an empty text. The cell's own data stays empty.
inline constexpr int kNullRole = Qt::UserRole + 0x4e55;
void ShowNullsInGrid(QAbstractItemView* view);
// The check box of a column's cells toggles on a click anywhere in the cell, not only on the box.
void ToggleChecksOnWholeCell(QAbstractItemView* view, int column);
// The spreadsheet icon of the theme, else the program's own (exports, tables).
QIcon SheetIcon();

// Texts in the colour of a state, derived from the palette so they stay readable in dark
// themes: "ok" green, "error" red, "normal" the window text.
enum TStatusTone { stNormal, stOk, stError };
void SetStatusText(QWidget* label, const QString& text, TStatusTone tone);

// Every field with a buddy label gets that label's caption (without "&" and the colon) as
// its accessible name, so screen readers and UI automation find it by what the user sees.
void NameFieldsByLabels(QWidget* form);

// window.ini in the settings folder: window geometry, splitters, last folders.
QString WindowSettingsFile();
// The folder a file dialog of a kind ("sql", "session", "database") used last, and remembering
// it from a chosen file (window.ini in the settings folder); "" the first time.
QString LastFolder(const QString& kind);
void RememberFolder(const QString& kind, const QString& file);
