/*
 * Edits the column map of a spreadsheet target in a six-column grid and fills that grid from the
 * source only when the source has changed. TFieldMapUIPackage finds the grid, the two select
 * buttons and the optional map switch on the form. TColumnMapView builds the grid, writes
 * TColumnMapRows into it, reads them back and checks them. The controller reads the source
 * structure on three occasions: when the form is shown (through TShowWatcher), before validation
 * (through BeforeValidate) and on save. FFilled and FFilledFor record which source text the grid
 * was last filled for, so an unchanged source never replaces the user's edits. InitUI must run
 * first, since every fill path returns early while MapView() is null.
 */
#include "ui/pages/FileColumnMapController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLayout>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "engine/DateFormatParser.h"
#include "session/FileDestOptions.h"
#include "session/SourceOptions.h"
#include "ui/UiUtil.h"

REGISTER_CLASS(TFieldMapUIPackage);
REGISTER_CLASS(TFileColumnMapController);

namespace {
// "Date Format" is chosen from a drop-down list.
class TDateFormatDelegate : public QStyledItemDelegate {
public:
    // Holds its own copy of the drop-down entries, so a later SetDateFormats call does not alter
    // editors that this delegate creates.
    TDateFormatDelegate(const QStringList& formats, QObject* parent) : QStyledItemDelegate(parent), FFormats(formats) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->addItems(FFormats);
        return box;
    }
    // An empty cell means no date format, so the editor opens on the kNotADate entry instead of on
    // nothing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        QString text = index.data(Qt::EditRole).toString();
        if (text.isEmpty()) text = kNotADate;
        int i = box->findText(text);
        if (i < 0) {
            box->addItem(text);  // a format the list does not know, kept as the session has it
            i = box->count() - 1;
        }
        box->setCurrentIndex(i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        QString text = static_cast<QComboBox*>(editor)->currentText();
        // Picking kNotADate stores an empty string, so the model never holds that entry's text and
        // Rows() returns an empty DateFormat for it.
        model->setData(index, text == kNotADate ? QString() : text, Qt::EditRole);
    }

private:
    QStringList FFormats;
};

// A checkbox cell that can be ticked and selected but has no editable text.
QTableWidgetItem* CheckItem(bool checked) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// Only the source column passes editable as false; the destination name, date format and NullIf
// cells can be typed into.
QTableWidgetItem* TextItem(const std::string& text, bool editable) {
    auto* item = new QTableWidgetItem(Q(text));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable) flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}
}  // namespace

// The switch is looked up with findChild rather than FindControl, so a form without it leaves
// MapColumns null, and HasSwitch() and MapColumns() depend on that null.
void TFieldMapUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    Grid = FindControl<QTableWidget>(form, "grdFields");
    SelectAll = FindControl<QAbstractButton>(form, "btnSelectAllFields");
    SelectNone = FindControl<QAbstractButton>(form, "btnSelectNoneFields");
    // The switch is on the set page only.
    MapColumns = form->findChild<QCheckBox*>("cbMapColumns");
}

// Installs itself as an event filter on the widget, and the controller keeps the watcher alive in
// FWatcher.
TShowWatcher::TShowWatcher(QWidget* widget, std::function<void()> onShow) : FOnShow(std::move(onShow)) {
    widget->installEventFilter(this);
}

// Fires on every Show event, not just the first one, and returns false so the widget still
// receives and handles the event.
bool TShowWatcher::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Show && FOnShow) FOnShow();
    return false;
}

TColumnMapView::TColumnMapView(TFieldMapUIPackage& package) : FPackage(package) {
    QTableWidget* grid = package.Grid;
    grid->setColumnCount(colCount);
    grid->setHorizontalHeaderLabels({"Include", "Source Column", "Destination Column", "Date Format", "NullIf", "IsNumeric"});
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The numeric mark belongs to the page for sets of tables.
    grid->setColumnHidden(colNumeric, !HasSwitch());
    // Registered without a handler of its own, so check or text edits in the grid go through
    // RegisterEvent's default path.
    RegisterEvent(grid, &QTableWidget::itemChanged);
    RegisterEvent(package.SelectAll, &QAbstractButton::clicked, [this](QObject* sender) {
        SetAllIncluded(true);
        DoChange(sender);
    });
    RegisterEvent(package.SelectNone, &QAbstractButton::clicked, [this](QObject* sender) {
        SetAllIncluded(false);
        DoChange(sender);
    });
    if (package.MapColumns) {
        // On the set page the map starts switched off, which hides the grid and the select buttons
        // until the user ticks the switch.
        SetMapColumns(false);
        RegisterEvent(package.MapColumns, &QCheckBox::toggled, [this](QObject* sender) {
            // Reads the box's new state back through MapColumns() and reapplies it, so the
            // visibility of the grid and buttons follows the tick.
            SetMapColumns(MapColumns());
            DoChange(sender);
        });
    }
}

// For example, formats {"a","b"} give the list kNotADate, DisplayFormat("a"), DisplayFormat("b").
// An empty vector leaves only kNotADate and hides the column. The delegate is parented to the
// grid, which deletes it.
void TColumnMapView::SetDateFormats(const std::vector<std::string>& formats) {
    FFormats = QStringList{kNotADate};
    for (const auto& f : formats) FFormats << Q(TDateFormatParser::DisplayFormat(f));
    FPackage.Grid->setItemDelegateForColumn(colDateFormat, new TDateFormatDelegate(FFormats, FPackage.Grid));
    FPackage.Grid->setColumnHidden(colDateFormat, formats.empty());
}

void TColumnMapView::ShowRows(const TColumnMapRows& rows) {
    QTableWidget* grid = FPackage.Grid;
    for (int column : {colInclude, colNumeric}) ToggleChecksOnWholeCell(grid, column);
    // Clearing to zero rows first throws away every old item, so each row is rebuilt from the new
    // data and no stale checks or text remain.
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const TColumnMapRow& row = rows[static_cast<size_t>(r)];
        grid->setItem(r, colInclude, CheckItem(row.Include));
        grid->setItem(r, colSource, TextItem(row.SourceColumn, false));
        grid->setItem(r, colDest, TextItem(row.DestColumn, true));
        grid->setItem(r, colDateFormat, TextItem(row.DateFormat, true));
        grid->setItem(r, colNullIf, TextItem(row.NullIf, true));
        grid->setItem(r, colNumeric, CheckItem(row.IsNumeric));
    }
    grid->resizeColumnsToContents();
    // Room to type a longer name or pick a longer format than the proposals.
    for (int c : {colDest, colDateFormat})
        grid->setColumnWidth(c, std::max(grid->columnWidth(c), grid->fontMetrics().horizontalAdvance("yyyy-mm-dd hh24:mi:ss") + 24));
}

// A cell with no item reads as empty text or unchecked, so a partly built grid still yields one
// row per grid row.
TColumnMapRows TColumnMapView::Rows() const {
    QTableWidget* grid = FPackage.Grid;
    TColumnMapRows rows;
    auto text = [grid](int r, int c) { return grid->item(r, c) ? S(grid->item(r, c)->text()) : std::string(); };
    auto checked = [grid](int r, int c) { return grid->item(r, c) && grid->item(r, c)->checkState() == Qt::Checked; };
    for (int r = 0; r < grid->rowCount(); ++r) {
        TColumnMapRow row;
        row.Include = checked(r, colInclude);
        row.SourceColumn = text(r, colSource);
        row.DestColumn = text(r, colDest);
        row.DateFormat = text(r, colDateFormat);
        row.NullIf = text(r, colNullIf);
        row.IsNumeric = checked(r, colNumeric);
        rows.push_back(std::move(row));
    }
    return rows;
}

void TColumnMapView::SetAllIncluded(bool included) {
    QTableWidget* grid = FPackage.Grid;
    // Blocking signals stops itemChanged from firing once per row. The callers then send a single
    // DoChange, and the earlier blocking state is restored afterwards.
    const bool blocked = grid->blockSignals(true);  // one change for the whole grid
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, colInclude)) grid->item(r, colInclude)->setCheckState(included ? Qt::Checked : Qt::Unchecked);
    grid->blockSignals(blocked);
    // Redraws by hand because the blocked signals also held back the grid's own repaint of the
    // changed checks.
    grid->viewport()->update();
}

// With no switch (the single-table page) columns are always mapped.
bool TColumnMapView::MapColumns() const { return !FPackage.MapColumns || FPackage.MapColumns->isChecked(); }

void TColumnMapView::SetMapColumns(bool on) {
    if (!FPackage.MapColumns) return;
    FPackage.MapColumns->setChecked(on);
    FPackage.Grid->setVisible(on);
    FPackage.SelectAll->setVisible(on);
    FPackage.SelectNone->setVisible(on);
    // A shown grid takes the room that the page's bottom spacer holds while it is hidden.
    if (QLayout* layout = FPackage.Grid->parentWidget() ? FPackage.Grid->parentWidget()->layout() : nullptr) {
        for (int i = 0; i < layout->count(); ++i) {
            QSpacerItem* spacer = layout->itemAt(i)->spacerItem();
            // A vertically expanding spacer is the one to collapse. A zero-height spacer is one
            // that an earlier call already set to 0×0 Fixed, and it must match again so switching
            // off can expand it back.
            if (spacer && (spacer->expandingDirections() & Qt::Vertical || spacer->sizeHint().height() == 0))
                spacer->changeSize(0, 0, QSizePolicy::Minimum, on ? QSizePolicy::Fixed : QSizePolicy::Expanding);
        }
        // Makes the layout recompute right away, so the changed spacer policy takes effect without
        // waiting for a resize.
        layout->invalidate();
    }
}

// With the switch off nothing is checked. Otherwise a stale grid is filled first, so the rows
// checked are those of the current source. ValidateColumnMap returns a message and the failing row
// index, or -1 when no row is named.
bool TColumnMapView::Validate() {
    if (!MapColumns()) return true;
    if (BeforeValidate) BeforeValidate();
    int bad = -1;
    std::string message = ValidateColumnMap(Rows(), bad);
    if (message.empty()) return true;
    ShowMessage(FPackage.Form(), QMessageBox::Warning, Q(message));
    FPackage.Grid->setFocus();
    if (bad >= 0) FPackage.Grid->setCurrentCell(bad, colDest);
    return false;
}

// ---- Controller ---------------------------------------------------------------------

void TFileColumnMapController::InitUI() {
    auto* package = dynamic_cast<TFieldMapUIPackage*>(UIPackage());
    // The view needs the grid and buttons of TFieldMapUIPackage, so any other package type stops
    // page setup.
    if (!package) throw Exception("TFileColumnMapController needs a TFieldMapUIPackage");
    FView = std::make_unique<TColumnMapView>(*package);
    TDateFormatParser parser;
    MapView()->SetDateFormats(parser.FormatList());
    // A changed source is read when the user sees the map, not on every key typed into a query.
    FWatcher = std::make_unique<TShowWatcher>(package->Form(), [this] { FillIfStale(); });
    // Checks run against the current source even when the page was never shown after a source
    // change.
    MapView()->BeforeValidate = [this] { FillIfStale(); };
}

// Null when the destination is not file options, and the rows are then built without a date format
// matcher.
const TFileDateFormatMatcher* TFileColumnMapController::Matcher() const {
    auto* dest = dynamic_cast<TFileDestOptions*>(FDest);
    return dest ? dest->DateFormatMatcher() : nullptr;
}

// The source text acts as the staleness key: the grid counts as current only while this string
// equals FFilledFor.
std::string TFileColumnMapController::SourceKey() const { return FSource ? FSource->GetSourceText() : ""; }

// Returns early when there is no source or view, or when the grid was already filled for the same
// source text. The wait cursor covers the possibly slow ReadStructureForView. The key is taken
// after the read, and the rows come from FillColumnMap with the destination's matcher.
void TFileColumnMapController::FillIfStale() {
    if (!FSource || !MapView() || (FFilled && FFilledFor == SourceKey())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FSource->ReadStructureForView();
    QApplication::restoreOverrideCursor();
    FFilled = true;
    FFilledFor = SourceKey();
    TDetachedEvents detached(View());
    MapView()->ShowRows(FillColumnMap(*FSource, Matcher()));
}

// For example, if the user edits the query on an earlier page, SourceKey() differs, so FFilled is
// cleared. A visible form fills at once; a hidden one waits for TShowWatcher to call FillIfStale
// when it is shown.
void TFileColumnMapController::RefreshFromSource() {
    if (!FSource || !MapView()) return;
    // Moving back and forth over an unchanged source keeps what the user set in the grid.
    if (FFilled && FFilledFor == SourceKey()) return;
    FFilled = false;
    if (UIPackage() && UIPackage()->Form() && UIPackage()->Form()->isVisible()) FillIfStale();
}

void TFileColumnMapController::LoadSessionOptions() {
    if (!FSource || !FDest || !MapView()) return;
    TDetachedEvents detached(View());
    MapView()->SetMapColumns(FSource->MapColumns);
    // On the set page with the switch off the grid is left as it is and FFilled is not set, so a
    // later show or save still reads the source.
    if (MapView()->HasSwitch() && !FSource->MapColumns) return;
    // ColumnMapFromOptions needs the source's field names, so they are read when the session has
    // none yet.
    if (FSource->FieldNames.empty()) FSource->ReadStructureForView();
    MapView()->ShowRows(ColumnMapFromOptions(*FSource, *FDest, Matcher()));
    // Marks the loaded map as current for this source, so the next show does not overwrite it with
    // a freshly proposed map.
    FFilled = true;
    FFilledFor = SourceKey();
}

void TFileColumnMapController::SaveSessionOptions() {
    if (!FSource || !FDest || !MapView()) return;
    FSource->MapColumns = MapView()->MapColumns();
    if (!FSource->MapColumns) return;
    // Fills the grid first when the source changed, so the stored map matches the current source
    // columns and not an older one.
    FillIfStale();
    StoreColumnMap(MapView()->Rows(), *FSource, *FDest);
}
