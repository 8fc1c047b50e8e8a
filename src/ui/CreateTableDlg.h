#pragma once
// The table-creation dialog ("Create Table") and its read-only use for a table's structure.
#include <string>

class QWidget;
class TDBObjectFactory;
class TTableInfo;

// Opens the dialog empty; true when a table was created.
bool RunCreateTableDialog(QWidget* parent, TDBObjectFactory* factory, const std::string& schema);
// Shows a table's structure in the dialog (no row buttons; OK only closes).
void ShowTableStructDialog(QWidget* parent, TDBObjectFactory* factory, const TTableInfo& info);
