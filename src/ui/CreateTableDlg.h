#pragma once
// The table-creation dialog ("Create Table") and its read-only use for a table's structure.
#include <QDialog>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class CreateTableDlg;
}
class QComboBox;
class TDBObjectFactory;
class TTableCreator;
class TTableInfo;
struct TTableDef;

class TCreateTableDlg : public QDialog {
    Q_OBJECT
public:
    // viewOnly: the structure of an existing table (no row buttons; OK only closes).
    TCreateTableDlg(TDBObjectFactory* factory, bool viewOnly, QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    void SetSchema(const std::string& schema);
    void ShowTable(const TTableInfo& info);
    // The grids as a definition.
    TTableDef Definition() const;
    // Adds a column row after the selected one (at the end without a selection).
    int InsertColumn(const QString& name = {}, const QString& type = {});
    int InsertIndex(const QString& name = {}, const QString& columns = {}, const QString& kind = "NON_UNIQUE");
    void DeleteColumn();
    void DeleteIndex();
    // "OK": checks, runs the statements, reports them; true when the table was created.
    bool Save();
    void ViewSql(bool sql);
    TTableCreator* Creator() const { return FCreator.get(); }

private:
    QComboBox* TypeBox(int row) const;
    void NotNullChanged(int row, int column);
    void FieldTypeChanged(int index);
    void Focus(int place, int row, int field);

    std::unique_ptr<Ui::CreateTableDlg> FUi;
    std::unique_ptr<TTableCreator> FCreator;
    TDBObjectFactory* FFactory;  // borrowed
    bool FViewOnly;
    bool FHasSchemas = false;
};

// Opens the dialog empty; true when a table was created.
bool RunCreateTableDialog(QWidget* parent, TDBObjectFactory* factory, const std::string& schema);
// Shows a table's structure in the dialog (no row buttons; OK only closes).
void ShowTableStructDialog(QWidget* parent, TDBObjectFactory* factory, const TTableInfo& info);
