#include "ui/CreateTableDlg.h"

#include "ui/UiUtil.h"

bool RunCreateTableDialog(QWidget* parent, TDBObjectFactory*, const std::string&) {
    ShowInfo(parent, "Create Table is not available yet.");
    return false;
}

void ShowTableStructDialog(QWidget* parent, TDBObjectFactory*, const TTableInfo&) {
    ShowInfo(parent, "View Table Struct is not available yet.");
}
