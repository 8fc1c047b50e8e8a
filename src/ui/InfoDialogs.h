#pragma once
// The small windows of the Database and Help menus and the tab rename question.
#include <QString>

class QWidget;

// "Database Information": the text read-only, Copy and Close.
void ShowDatabaseInfoDialog(QWidget* parent, const QString& text);
// "Log": the in-memory debug log.
void ShowLogWindow(QWidget* parent, const QString& text);
// "About Sheetmere": version, libraries and their versions, licence.
void ShowAboutDialog(QWidget* parent);
// "Rename Tab Name": true on OK, with the new name (which may be blank).
bool AskTabName(QWidget* parent, const QString& current, QString& renamed);
// The error report of the window mode: the message, the captured error log and the system
// information; copy and save, nothing is sent anywhere.
// The Help menu's project addresses (set when the program is built) and the text of "Check Update".
QString HomepageUrl();
QString SupportMailUrl();
QString UpdateText();
void ShowErrorReportDialog(QWidget* parent, const QString& message, const QString& details);
// The libraries and their versions, one per line (About and the error report).
QString LibraryVersions();
