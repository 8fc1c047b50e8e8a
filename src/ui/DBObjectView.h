#pragma once
// The database object tree: the schema list above it, the tables and views of the schema,
// and the tree's popup (Refresh, Create Table, Drop Table, View Table Struct, View Table Data).
#include <QObject>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDBObjectFactory;
class TDBDictionary;

class TDBObjectView : public QObject {
    Q_OBJECT
public:
    TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaList, QWidget* window);

    // Binds the view to a connected factory and fills it; Unbind empties it.
    void Bind(TDBObjectFactory* factory);
    void Unbind();
    void Refresh();
    QMenu* Popup() const { return FPopup; }
    // The selected table ("" when the selection is no table), the selected view likewise.
    std::string SelectedTable() const;
    std::string SelectedObject() const;
    std::string Schema() const;

    QAction* actRefresh;
    QAction* actCreateTable;
    QAction* actDropTable;
    QAction* actViewTableStruct;
    QAction* actViewTableData;

    void CreateTable();
    void DropTable();
    void ViewTableStruct();

signals:
    // "View Table Data" and the double-click: the window opens the object's data.
    void OpenObject();

private:
    void SchemaChanged(int index);
    void SelectionChanged();
    void SetPopupEnabled(bool enabled);

    QTreeWidget* FTree;
    QLabel* FSchemaLabel;
    QComboBox* FSchemaList;
    QWidget* FWindow;
    QMenu* FPopup;
    TDBObjectFactory* FFactory = nullptr;  // borrowed
    TDBDictionary* FDictionary = nullptr;  // borrowed from the factory
    QTreeWidgetItem* FTables = nullptr;
    QTreeWidgetItem* FViews = nullptr;
    bool FFilling = false;
};
