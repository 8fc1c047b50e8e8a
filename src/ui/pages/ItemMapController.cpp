/*
 * Shows the items of a many-to-many session in a grid with an include check and a "..." view
 * button per source item. TItemMapView builds the grid, stores each item's name in its cell for
 * reading back, and hides columns by giving their width to the neighbouring columns.
 * TNToNItemMapController rebuilds the rows from the source set's choice and moves them to and from
 * the item options. It also creates three column sub-controllers: a source one, a destination one
 * and a fields one. Each receives this controller through SetMapController and shapes the shared
 * grid, for example by hiding the include column or binding the view button.
 */
#include "ui/pages/ItemMapController.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>

#include "db/DBHelper.h"
#include "db/DBObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "session/ItemMapOptions.h"
#include "session/SourceOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/SourceSetOptions.h"
#include "ui/QueryForm.h"
#include "ui/UiUtil.h"
#include "ui/wizard/SessionWindowFactory.h"

REGISTER_CLASS(TItemMapUIPackage);
REGISTER_CLASS(TNToNItemMapController);
REGISTER_CLASS(TTableItemMapSourceColumnController);
REGISTER_CLASS(TFileItemMapDestColumnController);
REGISTER_CLASS(TNullItemMapFiledsConfigColumnController);

void TItemMapUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    Grid = FindControl<QTableWidget>(form, "grdTables");
    SelectAll = FindControl<QAbstractButton>(form, "btnSelectAll");
    SelectNone = FindControl<QAbstractButton>(form, "btnSelectNone");
}

TItemMapView::TItemMapView(TItemMapUIPackage& package) : FPackage(package) {
    QTableWidget* grid = package.Grid;
    grid->setColumnCount(colCount);
    grid->setHorizontalHeaderLabels({"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"});
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Fixed starting widths that HideColumn later spreads out when it hides the destination or
    // fields column.
    grid->setColumnWidth(colInclude, 70);
    grid->setColumnWidth(colSourceItem, 260);
    grid->setColumnWidth(colDestItem, 200);
    grid->setColumnWidth(colFields, 200);
    // Per-item results are shown on the run page.
    grid->setColumnHidden(colResult, true);
    grid->setColumnHidden(colRows, true);
    RegisterEvent(grid, &QTableWidget::itemChanged);
    RegisterEvent(package.SelectAll, &QAbstractButton::clicked, [this](QObject* sender) {
        SetAllIncluded(true);
        DoChange(sender);
    });
    RegisterEvent(package.SelectNone, &QAbstractButton::clicked, [this](QObject* sender) {
        SetAllIncluded(false);
        DoChange(sender);
    });
}

// The item's UserRole keeps the exact name so Rows() can read it back. The label in the cell
// widget is what the user sees. OnViewItem is looked up at click time, so a handler set later by a
// column controller still takes effect.
void TItemMapView::SetSourceCell(int row, const std::string& name) {
    QTableWidget* grid = FPackage.Grid;
    // The name is drawn by the cell's label; the item keeps it for reading back.
    auto* item = new QTableWidgetItem;
    item->setData(Qt::UserRole, Q(name));
    item->setData(Qt::AccessibleTextRole, Q(name));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, colSourceItem, item);
    // The cell shows the name with its "..." button.
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(4, 0, 0, 0);
    auto* label = new QLabel(Q(name), cell);
    auto* button = new QToolButton(cell);
    button->setText("...");
    button->setObjectName("btnViewItem");
    button->setAccessibleName(Q("View Data " + name));
    button->setToolTip("View Data");
    layout->addWidget(label, 1);
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, [this, name] {
        if (OnViewItem) OnViewItem(name);
    });
    grid->setCellWidget(row, colSourceItem, cell);
}

void TItemMapView::ShowRows(const TItemMapRows& rows) {
    QTableWidget* grid = FPackage.Grid;
    ToggleChecksOnWholeCell(grid, colInclude);
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TItemMapRow& row = rows[static_cast<size_t>(r)];
        // The destination, fields, result and rows cells get empty, non-editable items, so every
        // column has an item to show.
        auto* include = new QTableWidgetItem;
        include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        include->setCheckState(row.Include ? Qt::Checked : Qt::Unchecked);
        grid->setItem(r, colInclude, include);
        SetSourceCell(r, row.SourceItem);
        for (int c : {colDestItem, colFields, colResult, colRows}) {
            auto* item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid->setItem(r, c, item);
        }
    }
}

TItemMapRows TItemMapView::Rows() const {
    QTableWidget* grid = FPackage.Grid;
    TItemMapRows rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        TItemMapRow row;
        // Without the "Include" column every listed item is included.
        row.Include = grid->isColumnHidden(colInclude) ||
                      (grid->item(r, colInclude) && grid->item(r, colInclude)->checkState() == Qt::Checked);
        // Reads UserRole and not text(), because the visible name is held by the label widget and
        // the item has no display text.
        row.SourceItem = grid->item(r, colSourceItem) ? S(grid->item(r, colSourceItem)->data(Qt::UserRole).toString()) : "";
        rows.push_back(std::move(row));
    }
    return rows;
}

void TItemMapView::SetAllIncluded(bool included) {
    QTableWidget* grid = FPackage.Grid;
    // Signals are blocked so the check changes fire no per-row itemChanged; the callers report one
    // change afterwards.
    const bool blocked = grid->blockSignals(true);
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, colInclude)) grid->item(r, colInclude)->setCheckState(included ? Qt::Checked : Qt::Unchecked);
    grid->blockSignals(blocked);
    grid->viewport()->update();
}

// Passes once any row is included. With the include column hidden, every row counts as included,
// so only an empty grid fails.
bool TItemMapView::Validate() {
    for (const auto& row : Rows())
        if (row.Include) return true;
    ShowMessage(FPackage.Form(), QMessageBox::Warning, "please select items");
    FPackage.Grid->setFocus();
    return false;
}

// A column that is already hidden returns at once, so its width is never given away twice. For
// example, width 201 gives lround(100.5) = 101 to the source column and 100 to the next column.
// When the hidden column is the last one, only the source column's share is added.
void TItemMapView::HideColumn(int column) {
    QTableWidget* grid = FPackage.Grid;
    if (grid->isColumnHidden(column)) return;
    const int width = grid->columnWidth(column);
    const int half = static_cast<int>(std::lround(width / 2.0));
    grid->setColumnHidden(column, true);
    grid->setColumnWidth(colSourceItem, grid->columnWidth(colSourceItem) + half);
    if (column + 1 < grid->columnCount())
        grid->setColumnWidth(column + 1, grid->columnWidth(column + 1) + (width - half));
}

// ---- Controller ---------------------------------------------------------------------

TNToNItemMapOptions* TNToNItemMapController::Options() const { return dynamic_cast<TNToNItemMapOptions*>(Model()); }

// The column controllers are created before the model is passed on, so each of them receives it.
void TNToNItemMapController::SetModel(TDataConvertModel* model) {
    TItemMapController::SetModel(model);
    CreateColumnControllers();
    for (auto* c : SubControllers()) c->SetModel(model);
}

void TNToNItemMapController::CreateColumnControllers() {
    // Without a factory the flag stays false, so a later call can still create the columns.
    if (FColumnsMade || !SessionObjectFactory) return;
    FColumnsMade = true;
    TSessionWindowFactory factory(*SessionObjectFactory);
    // When no convert type is set, the source column controller for "TableSet" is used.
    const std::string sourceType = ConvertType() ? ConvertType()->SourceType : "TableSet";
    std::unique_ptr<TDataConvertController> columns[] = {factory.NewItemMapSourceColumnController(sourceType),
                                                         factory.NewItemMapDestColumnController(),
                                                         factory.NewItemMapFieldsConfigColumnController()};
    for (auto& made : columns) {
        // Only controllers of the column type get this controller and its grid; the others are
        // adopted without it.
        if (auto* column = dynamic_cast<TItemMapColumnController*>(made.get())) column->SetMapController(this);
        made->SetConvertType(ConvertType());
        AdoptSubController(std::move(made));
    }
}

void TNToNItemMapController::InitUI() {
    auto* package = dynamic_cast<TItemMapUIPackage*>(UIPackage());
    if (!package) throw Exception("TNToNItemMapController needs a TItemMapUIPackage");
    FView = std::make_unique<TItemMapView>(*package);
}

void TNToNItemMapController::InitUIForSubControllers() {
    // Creates the column controllers if SetModel has not yet done so, and every sub-controller
    // then shares this page's package.
    CreateColumnControllers();
    for (auto* c : SubControllers()) c->SetUIPackage(UIPackage());
}

void TNToNItemMapController::RefreshFromSource() {
    TNToNItemMapOptions* options = Options();
    auto* set = options ? dynamic_cast<TNItemSourceSetOptions*>(options->SourceSet()) : nullptr;
    if (!set || !set->Choice() || !MapView()) return;
    TItemMapRows rows;
    // Every item of the choice starts out included.
    for (const auto& name : set->Choice()->GetItems()) rows.push_back({true, name});
    // The same choice keeps what the user unticked on this page.
    TItemMapRows shown = MapView()->Rows();
    bool same = shown.size() == rows.size();
    for (size_t i = 0; same && i < rows.size(); ++i) same = shown[i].SourceItem == rows[i].SourceItem;
    // Compares names in order, so only a different list, length or order rebuilds the grid and
    // resets every check.
    if (same) return;
    TDetachedEvents detached(View());
    MapView()->ShowRows(rows);
}

void TNToNItemMapController::LoadSessionOptions() {
    TNToNItemMapOptions* options = Options();
    if (!options || !MapView()) return;
    TDetachedEvents detached(View());
    // ItemMapFromOptions receives the rows already shown, the session's items and the include-all
    // flag, and its result replaces the grid.
    MapView()->ShowRows(
        ItemMapFromOptions(MapView()->Rows(), options->Items(), options->SourceColumnOptions()->IncludeAllSourceItems));
}

void TNToNItemMapController::SaveSessionOptions() {
    TNToNItemMapOptions* options = Options();
    if (!options || !MapView()) return;
    bool all = false;
    // ItemMapToOptions sets the include-all flag itself, and that flag is stored with the item
    // list.
    options->Items() = ItemMapToOptions(MapView()->Rows(), all);
    options->SourceColumnOptions()->IncludeAllSourceItems = all;
}

// ---- Column controllers -------------------------------------------------------------

TItemMapView* TItemMapColumnController::MapView() const { return FMap ? FMap->MapView() : nullptr; }

TNToNItemMapOptions* TItemMapColumnController::Options() const { return dynamic_cast<TNToNItemMapOptions*>(Model()); }

void TTableItemMapSourceColumnController::InitUI() {
    TItemMapView* view = MapView();
    if (!view) return;
    // A table source lists every item as included: with the column hidden, Rows() reports each row
    // as included, and the select buttons have no use.
    view->Package().Grid->setColumnHidden(TItemMapView::colInclude, true);
    view->Package().SelectAll->setVisible(false);
    view->Package().SelectNone->setVisible(false);
    // The view button opens a "select * from" viewer on the table. The schema is taken from a
    // schema choice and is empty otherwise. Any std::exception from the viewer is shown as an
    // error and not raised further.
    view->OnViewItem = [this](const std::string& table) {
        TDBObjectFactory* db = SourceDBObjectFactory;
        if (!db) return;
        std::string schema;
        auto* set = Options() ? dynamic_cast<TNItemSourceSetOptions*>(Options()->SourceSet()) : nullptr;
        if (auto* choice = set ? dynamic_cast<TSchemaChoiceOptions*>(set->Choice()) : nullptr)
            schema = choice->SchemaOptions().SourceSchema;
        std::unique_ptr<TDBHelper> helper = NewSourceDBHelper();
        const std::string sql = "select * from " + helper->QualifyName(schema, table);
        try {
            TViewDataForm viewer(db->Connection(), MapView()->Package().Form());
            viewer.ShowData(sql, helper->CanCountRecords(sql));
        } catch (const std::exception& e) {
            ShowError(MapView()->Package().Form(), Q(e.what()));
        }
    };
}

void TFileItemMapDestColumnController::InitUI() {
    TItemMapView* view = MapView();
    if (!view) return;
    // Each flag hides its column through HideColumn, which hands the column's width to the source
    // column and to the column after it.
    if (HideDestItem) view->HideColumn(TItemMapView::colDestItem);
    if (HideFields) view->HideColumn(TItemMapView::colFields);
}
