/*
 * Keeps the database object tree and the schema list above it in step with a bound connection.
 * Bind fills the schema box, then builds a root item with a Tables folder and a Views folder under
 * it, and Refresh loads their children from the dictionary. Every item stores its TNodeKind under
 * kKindRole, and SelectedTable and SelectedObject read that kind to tell tables and views from
 * folders. The selection enables Drop Table and View Table Struct and is written to the
 * dictionary's CurrentTable. The popup actions call CreateTable, DropTable and ViewTableStruct, or
 * emit OpenObject. Refresh, CreateTable and SchemaChanged return at once until Bind has run.
 */
#include "ui/DBObjectView.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

#include "base/StrUtil.h"
#include "db/DBDictionary.h"
#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniSqlExecutor.h"
#include "ui/CreateTableDlg.h"
#include "ui/UiUtil.h"

namespace {
// The kinds start at 1, so an item without kind data (toInt() of an empty QVariant gives 0)
// matches none of them.
enum TNodeKind { nkRoot = 1, nkTables, nkViews, nkTable, nkView };
// The role on column 0 that holds an item's TNodeKind.
constexpr int kKindRole = Qt::UserRole + 1;

// Creates an action owned by owner; the hint serves as both tooltip and status-bar tip.
QAction* PopupAction(QObject* owner, const char* name, const QString& caption, const QString& hint) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}
}  // namespace

// The popup is a child of the tree, and the view itself of the window. The schema label and box
// stay hidden until Bind finds a dictionary with schemas.
TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaList, QWidget* window)
    : QObject(window), FTree(tree), FSchemaLabel(schemaLabel), FSchemaList(schemaList), FWindow(window) {
    FPopup = new QMenu(tree);
    FPopup->setObjectName("pmObjects");
    actRefresh = PopupAction(this, "actRefresh", "Refresh", "Refresh Object Tree");
    actRefresh->setIcon(ThemeIcon("view-refresh", QStyle::SP_BrowserReload));
    actRefresh->setShortcut(QKeySequence::Refresh);
    actRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actCreateTable = PopupAction(this, "actCreateTable", "Create Table", "Create New Table");
    actCreateTable->setIcon(ThemeIcon("document-new", QStyle::SP_FileIcon));
    actDropTable = PopupAction(this, "actDropTable", "Drop Table", "Drop Table");
    actDropTable->setIcon(ThemeIcon("edit-delete", QStyle::SP_TrashIcon));
    actDropTable->setShortcut(QKeySequence::Delete);
    actDropTable->setShortcutContext(Qt::WidgetShortcut);
    actViewTableStruct = PopupAction(this, "actViewTableStruct", "View Table Struct", "View Table Struct");
    actViewTableData = PopupAction(this, "actViewTableData", "View Table Data", "View Table Data");
    actViewTableData->setIcon(ThemeIcon("x-office-spreadsheet", QStyle::SP_FileDialogContentsView));
    // Each action goes into the popup and onto the tree, so that its shortcut also works when no
    // menu is open.
    for (QAction* a : {actRefresh, actCreateTable, actDropTable, actViewTableStruct, actViewTableData}) {
        FPopup->addAction(a);
        tree->addAction(a);  // their shortcuts work while the tree has the focus
    }
    actRefresh->setShortcutContext(Qt::WidgetShortcut);
    // Nothing can run before Bind. SelectedTable is empty here, so Drop and View Struct would stay
    // off even if enabled were true.
    SetPopupEnabled(false);

    connect(actRefresh, &QAction::triggered, this, [this] { Refresh(); });
    connect(actCreateTable, &QAction::triggered, this, [this] { CreateTable(); });
    connect(actDropTable, &QAction::triggered, this, [this] { DropTable(); });
    connect(actViewTableStruct, &QAction::triggered, this, [this] { ViewTableStruct(); });
    connect(actViewTableData, &QAction::triggered, this, &TDBObjectView::OpenObject);
    // The requested position is in viewport coordinates, so it is mapped to the screen before the
    // popup opens there.
    connect(tree, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FPopup->popup(FTree->viewport()->mapToGlobal(pos)); });
    connect(tree, &QTreeWidget::itemSelectionChanged, this, &TDBObjectView::SelectionChanged);
    connect(tree, &QTreeWidget::itemActivated, this, [this] { emit OpenObject(); });
    // activated fires only when the user picks an item, not when Bind sets the index in code.
    connect(schemaList, &QComboBox::activated, this, &TDBObjectView::SchemaChanged);
    schemaLabel->hide();
    schemaList->hide();
}

// Drop Table and View Table Struct also need a table to be selected.
void TDBObjectView::SetPopupEnabled(bool enabled) {
    actRefresh->setEnabled(enabled);
    actCreateTable->setEnabled(enabled);
    actViewTableData->setEnabled(enabled);
    actDropTable->setEnabled(enabled && !SelectedTable().empty());
    actViewTableStruct->setEnabled(enabled && !SelectedTable().empty());
}

// The order matters: schemas first, because the root's text and Refresh both read the schema box;
// then the tree; then the actions. FFilling keeps SchemaChanged out while the box is being filled.
void TDBObjectView::Bind(TDBObjectFactory* factory) {
    FFactory = factory;
    FDictionary = factory->GetDictionary();
    FFilling = true;
    FSchemaList->clear();
    if (FDictionary->HasSchemas()) {
        std::vector<std::string> schemas;
        std::string current;
        TDBDictionary* dictionary = FDictionary;
        // The two dictionary queries run under RunBusy and hand their results back through the
        // captured locals.
        RunBusy([&] {
            schemas = dictionary->GetSchemas();
            current = dictionary->GetCurrentSchema();
        });
        for (const auto& s : schemas) FSchemaList->addItem(Q(s));
        // MatchFixedString compares without case. If the current schema is not found, the box
        // keeps the first item, which became current when it was added to the empty box.
        int index = FSchemaList->findText(Q(current), Qt::MatchFixedString);
        if (index >= 0) FSchemaList->setCurrentIndex(index);
        FSchemaList->setEnabled(true);
        FSchemaLabel->show();
        FSchemaList->show();
        // The dictionary follows whatever schema the box shows, whether or not it matched the
        // current one.
        FDictionary->CurrentSchema = S(FSchemaList->currentText());
    } else {
        FSchemaLabel->hide();
        FSchemaList->hide();
    }
    FFilling = false;
    FTree->clear();
    const std::string database = factory->Connection()->Database;
    auto* root = new QTreeWidgetItem(FTree, {Q(database)});
    // A SQLite database is a file: its name, with the whole path as the tip.
    if (!FDictionary->HasSchemas() && database.find('/') != std::string::npos) {
        // For example "/data/app.db" shows as "app.db".
        root->setText(0, Q(database.substr(database.rfind('/') + 1)));
        root->setToolTip(0, Q(database));
    }
    // Without a database name (Oracle) the root shows the schema.
    if (root->text(0).isEmpty() || FDictionary->HasSchemas()) root->setText(0, FSchemaList->currentText());
    root->setData(0, kKindRole, nkRoot);
    root->setIcon(0, ThemeIcon("server-database", QStyle::SP_DriveNetIcon));
    FTables = new QTreeWidgetItem(root, {"Tables"});
    FTables->setData(0, kKindRole, nkTables);
    FTables->setIcon(0, ThemeIcon("folder", QStyle::SP_DirIcon));
    FViews = new QTreeWidgetItem(root, {"Views"});
    FViews->setData(0, kKindRole, nkViews);
    FViews->setIcon(0, ThemeIcon("folder", QStyle::SP_DirIcon));
    // Refresh needs FTables and FViews, which exist only from here on.
    Refresh();
    SetPopupEnabled(true);
}

// clear() deletes the folder items, so the two pointers are reset as well. Refresh then returns
// early instead of using deleted items.
void TDBObjectView::Unbind() {
    FTree->clear();
    FTables = FViews = nullptr;
    FSchemaList->clear();
    FSchemaLabel->hide();
    FSchemaList->hide();
    FFactory = nullptr;
    FDictionary = nullptr;
    SetPopupEnabled(false);
}

// An empty string when the view is unbound or the database has no schemas; callers pass it on to
// the dictionary as the schema.
std::string TDBObjectView::Schema() const {
    return FDictionary && FDictionary->HasSchemas() ? S(FSchemaList->currentText()) : "";
}

// Reloads both folders for the current schema, replacing their old children.
void TDBObjectView::Refresh() {
    if (!FDictionary || !FTables) return;
    std::vector<std::string> tables, views;
    std::string schema = Schema();
    TDBDictionary* dictionary = FDictionary;
    RunBusy([&] {
        tables = dictionary->GetTables(schema);
        views = dictionary->GetViews(schema);
    });
    // Thousands of tables: one insert of the whole list, painting held back meanwhile.
    FTree->setUpdatesEnabled(false);
    // Old children are taken out and deleted. The new items are built detached and added in one
    // addChildren call, not one insert per name.
    auto fill = [](QTreeWidgetItem* folder, const std::vector<std::string>& names, int kind, const QIcon& icon) {
        qDeleteAll(folder->takeChildren());
        QList<QTreeWidgetItem*> items;
        items.reserve(static_cast<int>(names.size()));
        for (const auto& n : names) {
            auto* item = new QTreeWidgetItem({Q(n)});
            item->setData(0, kKindRole, kind);
            item->setIcon(0, icon);
            items.append(item);
        }
        folder->addChildren(items);
    };
    fill(FTables, tables, nkTable, SheetIcon());
    fill(FViews, views, nkView, ThemeIcon("document-preview", QStyle::SP_FileDialogDetailedView));
    // Top-level item 0 is the root, which exists because FTables does.
    FTree->topLevelItem(0)->setExpanded(true);
    FTree->setUpdatesEnabled(true);
    FTree->scrollToTop();
    // The previously selected item may have been deleted, so the actions and CurrentTable are
    // brought up to date.
    SelectionChanged();
}

void TDBObjectView::SchemaChanged(int index) {
    // Skips the call during Bind's fill, and when the view is unbound or has no tree.
    if (FFilling || !FDictionary || !FTree->topLevelItem(0)) return;
    QString schema = FSchemaList->itemText(index);
    // With schemas, the root shows the schema name, the same rule that Bind uses.
    FTree->topLevelItem(0)->setText(0, schema);
    FDictionary->CurrentSchema = S(schema);
    Refresh();
}

// A current item is not necessarily selected, so both conditions are checked before the kind is
// read.
std::string TDBObjectView::SelectedTable() const {
    QTreeWidgetItem* item = FTree->currentItem();
    if (!item || !item->isSelected() || item->data(0, kKindRole).toInt() != nkTable) return "";
    return S(item->text(0));
}

// Like SelectedTable, but views count too; the root and the two folders give "".
std::string TDBObjectView::SelectedObject() const {
    QTreeWidgetItem* item = FTree->currentItem();
    if (!item || !item->isSelected()) return "";
    int kind = item->data(0, kKindRole).toInt();
    return kind == nkTable || kind == nkView ? S(item->text(0)) : "";
}

void TDBObjectView::SelectionChanged() {
    std::string table = SelectedTable();
    actDropTable->setEnabled(FDictionary && !table.empty());
    actViewTableStruct->setEnabled(FDictionary && !table.empty());
    // An empty table name is stored as well, so the dictionary never keeps a table that is no
    // longer selected.
    if (FDictionary) FDictionary->CurrentTable = table;
}

void TDBObjectView::CreateTable() {
    if (!FFactory) return;
    // The tree is reloaded only when the dialog reports that a table was created.
    if (RunCreateTableDialog(FWindow, FFactory, Schema())) Refresh();
}

void TDBObjectView::DropTable() {
    std::string table = SelectedTable();
    if (table.empty()) {
        ShowInfo(FWindow, "Please select a table.");
        return;
    }
    if (!AskOkCancel(FWindow, Q("Drop table " + table + "?"))) return;
    // The DROP statement comes from the dictionary for the current schema. It runs through the
    // factory's executor under RunBusy, and the tree is then reloaded.
    std::string sql = FDictionary->GetDropTableSql(Schema(), table);
    TUniSqlExecutor* executor = FFactory->GetSqlExecutor();
    RunBusy([&] { executor->Execute(sql); });
    Refresh();
}

void TDBObjectView::ViewTableStruct() {
    std::string table = SelectedTable();
    if (table.empty()) {
        ShowInfo(FWindow, "Please select a table.");
        return;
    }
    std::unique_ptr<TTableInfo> info;
    std::string schema = Schema();
    TDBDictionary* dictionary = FDictionary;
    RunBusy([&] { info = dictionary->GetTableInfo(schema, table); });
    // The table's structure is read under RunBusy and shown in the read-only form of the
    // create-table dialog.
    ShowTableStructDialog(FWindow, FFactory, *info);
}
