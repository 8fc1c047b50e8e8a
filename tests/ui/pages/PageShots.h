#pragma once
// The spreadsheet target pages for scripts/screenshots, each in the state a user meets it
// in: the single-target page adding to an existing workbook with the column map of the
// demo's orders, the set page writing every table into one workbook with mapped columns,
// and the item map page of three tables.
#include <QString>
#include <functional>
#include <string>

class QWidget;

// save(widget, name) writes one picture; needs a logged-on source database. home: the
// tour's home folder (HOME), whose Documents folder the pages propose.
void ShootTargetPages(const std::string& home, const std::function<void(QWidget*, const QString&)>& save);
