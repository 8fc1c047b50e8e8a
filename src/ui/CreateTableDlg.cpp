/*
 * A dialog that edits or shows a table definition: a columns grid, an indexes grid, a global
 * data-type choice, a schema choice when the database has schemas, and a page that previews the
 * SQL. A table creator chosen by database type supplies type lists, proposed names and types,
 * checks and statements, and runs the creation. Definition reads the grids into a table
 * definition, which ViewSql previews and Save checks and executes. In view-only mode, ShowTable
 * fills plain text cells instead of drop-downs and OK just closes.
 */
#include "ui/CreateTableDlg.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "app/Logger.h"
#include "base/StrUtil.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/DBTypes.h"
#include "db/TableCreator.h"
#include "db/TableInfo.h"
#include "ui/UiUtil.h"
#include "ui_CreateTableDlg.h"

namespace {
// Column indices of the two grids, in the same order as the header labels set in the constructor.
enum TColumnField { cfName, cfType, cfDefault, cfNotNull, cfPrimaryKey, cfAutoIncrement };
enum TIndexField { ifName, ifColumns, ifKind };
// The first entry of the global type box, so index 0 means every row keeps its own proposed type.
const char* kAutoDetect = "Auto Detect";

// Checkable but without editable text; the grid owns the item once it is set.
QTableWidgetItem* CheckItem(bool checked) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

// An empty cell counts as unchecked.
bool Checked(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item && item->checkState() == Qt::Checked;
}

QString Text(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    // An empty cell gives empty text.
    return item ? item->text() : QString();
}

// Check boxes in the grid: Fusion draws their outline from the window colour, which on a dark
// palette is as dark as the cell. There the outline comes from the text colour instead.
class TCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem o(option);
        // A Base lightness below 128 of 255 treats the palette as dark.
        if (o.palette.color(QPalette::Base).lightness() < 128) {
            QColor edge = o.palette.color(QPalette::Text);
            // The text colour is made fully opaque, then darker(110) dims it a little for the
            // outline.
            edge.setAlphaF(1.0);
            o.palette.setColor(QPalette::Window, edge.darker(110));
        }
        QStyledItemDelegate::paint(painter, o, index);
    }
};

bool Flag(const TNameValueList& list, const std::string& name) {
    // A catalogue flag counts as set for "-1", "1" or text matching "true" by SameText; a missing
    // or any other value is false.
    std::string v = list.Value(name);
    return v == "-1" || v == "1" || SameText(v, "true");
}
}  // namespace

TCreateTableDlg::TCreateTableDlg(TDBObjectFactory* factory, bool viewOnly, QWidget* parent)
    : QDialog(parent), FUi(std::make_unique<Ui::CreateTableDlg>()), FFactory(factory), FViewOnly(viewOnly) {
    FUi->setupUi(this);
    NameFieldsByLabels(this);
    // The creator class is looked up by a name built from the database type, then given the
    // factory's executor and dictionary, which later checks and creation use.
    FCreator = TRttiUtil::CreateAs<TTableCreator>(DBClassName(factory->GetDBType(), "TableCreator"));
    FCreator->Executor = factory->GetSqlExecutor();
    FCreator->Dictionary = factory->GetDictionary();
    FUi->buttonBox->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
    FUi->buttonBox->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");

    FUi->grdColumns->setColumnCount(6);
    FUi->grdColumns->setHorizontalHeaderLabels({"Field Name", "Data Type", "Default ", "Not Null", "Primary Key", "Auto Increament"});
    FUi->grdIndexes->setColumnCount(3);
    FUi->grdIndexes->setHorizontalHeaderLabels({"Index Name", "Columns", "Index Type"});
    for (QTableWidget* grid : {FUi->grdColumns, FUi->grdIndexes}) {
        // The row height is the font height plus 12 pixels, leaving room for the drop-downs placed
        // in cells.
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 12);
        grid->horizontalHeader()->setStretchLastSection(false);
    }
    FUi->grdColumns->horizontalHeader()->setSectionResizeMode(cfName, QHeaderView::Stretch);
    // One delegate, owned by the dialog, serves all three check columns.
    auto* checks = new TCheckDelegate(this);
    for (int c : {cfNotNull, cfPrimaryKey, cfAutoIncrement}) {
        FUi->grdColumns->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        FUi->grdColumns->setItemDelegateForColumn(c, checks);
    }
    FUi->grdColumns->setColumnWidth(cfType, 220);
    FUi->grdColumns->setColumnWidth(cfDefault, 120);
    FUi->grdIndexes->horizontalHeader()->setSectionResizeMode(ifColumns, QHeaderView::Stretch);
    FUi->grdIndexes->setColumnWidth(ifName, 220);
    FUi->grdIndexes->setColumnWidth(ifKind, 140);

    FUi->cbbFieldType->addItem(kAutoDetect);
    for (const auto& t : FCreator->GetTypeModes()) FUi->cbbFieldType->addItem(Q(t));

    // Without schemas, the schema row is hidden and Definition sends an empty schema.
    FHasSchemas = FCreator->Dictionary->HasSchemas();
    FUi->formTable->setRowVisible(FUi->cbbSchema, FHasSchemas);
    if (FHasSchemas) {
        std::vector<std::string> schemas;
        TDBDictionary* dictionary = FCreator->Dictionary;
        // The schema query runs inside RunBusy and fills the vector through the capture before the
        // box is filled.
        RunBusy([&] { schemas = dictionary->GetSchemas(); });
        for (const auto& s : schemas) FUi->cbbSchema->addItem(Q(s));
    }

    auto* viewMenu = new QMenu(FUi->btnViewForm);
    QAction* viewSql = viewMenu->addAction("View SQL");
    viewSql->setObjectName("actViewSql");
    QAction* viewForm = viewMenu->addAction("View Form");
    viewForm->setObjectName("actViewForm");
    FUi->btnViewForm->setMenu(viewMenu);
    connect(viewSql, &QAction::triggered, this, [this] { ViewSql(true); });
    connect(viewForm, &QAction::triggered, this, [this] { ViewSql(false); });
    // The button itself toggles: from the form page it shows SQL, and from the SQL page it shows
    // the form.
    connect(FUi->btnViewForm, &QToolButton::clicked, this, [this] { ViewSql(FUi->stkPages->currentIndex() == 0); });

    connect(FUi->btnInsertColumn, &QPushButton::clicked, this, [this] { InsertColumn(); });
    connect(FUi->btnDeleteColumn, &QPushButton::clicked, this, &TCreateTableDlg::DeleteColumn);
    connect(FUi->btnInsertIndex, &QPushButton::clicked, this, [this] { InsertIndex(); });
    connect(FUi->btnDeleteIndex, &QPushButton::clicked, this, &TCreateTableDlg::DeleteIndex);
    // Every cell edit reaches NotNullChanged, which is why InsertColumn and ShowTable block the
    // grid's signals while they fill rows.
    connect(FUi->grdColumns, &QTableWidget::cellChanged, this, &TCreateTableDlg::NotNullChanged);
    connect(FUi->cbbFieldType, &QComboBox::activated, this, &TCreateTableDlg::FieldTypeChanged);
    connect(FUi->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // In view-only mode OK closes at once; otherwise the dialog stays open when Save reports
    // failure.
    connect(FUi->buttonBox, &QDialogButtonBox::accepted, this, [this] {
        if (FViewOnly)
            accept();
        else if (Save())
            accept();
    });

    // View-only mode hides the edit buttons and Cancel and makes every field read-only, leaving OK
    // to close.
    if (viewOnly) {
        setWindowTitle("View Table Struct");
        for (QWidget* w : std::initializer_list<QWidget*>{FUi->btnInsertColumn, FUi->btnDeleteColumn, FUi->btnInsertIndex,
                                                           FUi->btnDeleteIndex})
            w->hide();
        FUi->buttonBox->button(QDialogButtonBox::Cancel)->hide();
        FUi->edtTableName->setReadOnly(true);
        FUi->cbbSchema->setEnabled(false);
        FUi->cbbFieldType->setEnabled(false);
        FUi->grdColumns->setEditTriggers(QAbstractItemView::NoEditTriggers);
        FUi->grdIndexes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    }
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::SetSchema(const std::string& schema) {
    // MatchFixedString compares without regard to case; an unknown schema leaves the current
    // choice.
    int index = FUi->cbbSchema->findText(Q(schema), Qt::MatchFixedString);
    if (index >= 0) FUi->cbbSchema->setCurrentIndex(index);
}

QComboBox* TCreateTableDlg::TypeBox(int row) const {
    // Null for view-only rows, whose type is a plain text item.
    return qobject_cast<QComboBox*>(FUi->grdColumns->cellWidget(row, cfType));
}

int TCreateTableDlg::InsertColumn(const QString& name, const QString& type) {
    QTableWidget* grid = FUi->grdColumns;
    // New rows go below the current row, or at the end when no row is current.
    int row = grid->currentRow() < 0 ? grid->rowCount() : grid->currentRow() + 1;
    QSignalBlocker block(grid);
    grid->insertRow(row);
    // A given name goes through the creator's ProposeName; an empty one stays empty, so ShowTable
    // can set the catalogue name itself.
    grid->setItem(row, cfName, new QTableWidgetItem(name.isEmpty() ? QString() : Q(FCreator->ProposeName(S(name)))));
    // Without a type, the creator's default type is used.
    QString proposed = type.isEmpty() ? Q(FCreator->DefaultType()) : type;
    if (FViewOnly) {
        // Read-only: the type as text (a disabled drop-down would grey it out).
        grid->setItem(row, cfType, new QTableWidgetItem(proposed));
        grid->setItem(row, cfDefault, new QTableWidgetItem);
        for (int c : {cfNotNull, cfPrimaryKey, cfAutoIncrement}) grid->setItem(row, c, CheckItem(false));
        return row;
    }
    auto* box = new QComboBox(grid);
    box->setEditable(true);
    box->setAccessibleName("Data Type");
    for (const auto& t : FCreator->GetTypeList()) box->addItem(Q(t));
    box->setCurrentText(proposed);
    // Stored so that choosing Auto Detect later restores this row's own type.
    box->setProperty("proposed", proposed);
    box->setEnabled(!FViewOnly);
    grid->setCellWidget(row, cfType, box);
    grid->setItem(row, cfDefault, new QTableWidgetItem);
    for (int c : {cfNotNull, cfPrimaryKey, cfAutoIncrement}) grid->setItem(row, c, CheckItem(false));
    // A global type other than Auto Detect also overrides the proposed type for new rows.
    if (FUi->cbbFieldType->currentIndex() > 0) box->setCurrentText(FUi->cbbFieldType->currentText());
    grid->setCurrentCell(row, cfName);
    return row;
}

int TCreateTableDlg::InsertIndex(const QString& name, const QString& columns, const QString& kind) {
    QTableWidget* grid = FUi->grdIndexes;
    int row = grid->currentRow() < 0 ? grid->rowCount() : grid->currentRow() + 1;
    // Placed like a column row; no signal blocking is needed because nothing listens to this
    // grid's edits.
    grid->insertRow(row);
    grid->setItem(row, ifName, new QTableWidgetItem(name));
    grid->setItem(row, ifColumns, new QTableWidgetItem(columns));
    if (FViewOnly) {
        grid->setItem(row, ifKind, new QTableWidgetItem(kind));
        return row;
    }
    auto* box = new QComboBox(grid);
    box->addItems({"UNIQUE", "NON_UNIQUE"});
    box->setAccessibleName("Index Type");
    // The box is not editable, so a kind other than the two listed leaves the first entry
    // selected.
    box->setCurrentText(kind);
    box->setEnabled(!FViewOnly);
    grid->setCellWidget(row, ifKind, box);
    grid->setCurrentCell(row, ifName);
    return row;
}

void TCreateTableDlg::DeleteColumn() {
    int row = FUi->grdColumns->currentRow();
    if (row < 0) {
        ShowInfo(this, "Please select the COLUMN you want to delete.");
        return;
    }
    FUi->grdColumns->removeRow(row);
}

void TCreateTableDlg::DeleteIndex() {
    int row = FUi->grdIndexes->currentRow();
    if (row < 0) {
        ShowInfo(this, "Please select the INDEX you want to delete.");
        return;
    }
    FUi->grdIndexes->removeRow(row);
}

void TCreateTableDlg::NotNullChanged(int row, int column) {
    // Acts only when a row's Not Null box ends up unchecked; checking it again does not restore
    // the key or auto-increment marks.
    if (column != cfNotNull || Checked(FUi->grdColumns, row, cfNotNull)) return;
    // Without "Not Null" a column can be neither key nor numbered by the server.
    QSignalBlocker block(FUi->grdColumns);
    FUi->grdColumns->item(row, cfPrimaryKey)->setCheckState(Qt::Unchecked);
    FUi->grdColumns->item(row, cfAutoIncrement)->setCheckState(Qt::Unchecked);
}

void TCreateTableDlg::FieldTypeChanged(int index) {
    for (int row = 0; row < FUi->grdColumns->rowCount(); ++row) {
        QComboBox* box = TypeBox(row);
        if (!box) continue;
        // Index 0 (Auto Detect) returns each row to its stored proposed type; any other index puts
        // that type on every row that has a drop-down.
        box->setCurrentText(index == 0 ? box->property("proposed").toString() : FUi->cbbFieldType->itemText(index));
    }
}

void TCreateTableDlg::ShowTable(const TTableInfo& info) {
    SetSchema(info.Schema);
    FUi->edtTableName->setText(Q(info.TableName));
    QSignalBlocker block(FUi->grdColumns);
    FUi->grdColumns->setRowCount(0);
    FUi->grdColumns->setCurrentCell(-1, -1);
    for (const auto& column : info.Columns) {
        // Making the last row current makes InsertColumn append: with 2 rows, row 1 becomes
        // current and the new row is 2; for the first column, row -1 leaves no row current, so it
        // goes at 0.
        FUi->grdColumns->setCurrentCell(FUi->grdColumns->rowCount() - 1, 0);
        // An empty name skips ProposeName, so the catalogue name set below stays unchanged, while
        // the catalogue type passes through ProposeType.
        int row = InsertColumn({}, Q(FCreator->ProposeType(info.ColumnTypes.Value(column))));
        FUi->grdColumns->item(row, cfName)->setText(Q(column));
        FUi->grdColumns->item(row, cfDefault)->setText(Q(info.Defaults.Value(column)));
        // A key column is not null whether or not the catalogue says so.
        const bool notNull = Flag(info.NotNull, column) || Flag(info.PrimaryKey, column);
        FUi->grdColumns->item(row, cfNotNull)->setCheckState(notNull ? Qt::Checked : Qt::Unchecked);
        FUi->grdColumns->item(row, cfPrimaryKey)->setCheckState(Flag(info.PrimaryKey, column) ? Qt::Checked : Qt::Unchecked);
        FUi->grdColumns->item(row, cfAutoIncrement)
            ->setCheckState(Flag(info.AutoIncrement, column) ? Qt::Checked : Qt::Unchecked);
    }
    FUi->grdIndexes->setRowCount(0);
    for (const auto& [name, columns] : info.IndexColumns) {
        FUi->grdIndexes->setCurrentCell(FUi->grdIndexes->rowCount() - 1, 0);
        InsertIndex(Q(name), Q(columns), Q(info.IndexKinds.Value(name)));
    }
    // No cell is left current after filling.
    for (QTableWidget* grid : {FUi->grdColumns, FUi->grdIndexes}) grid->setCurrentCell(-1, -1);
}

TTableDef TCreateTableDlg::Definition() const {
    TTableDef def;
    // Names, index columns and types are trimmed, but defaults are kept as typed; each row's type
    // comes from its drop-down or, in view-only rows, from its text item.
    def.Schema = FHasSchemas ? S(FUi->cbbSchema->currentText()) : "";
    def.Name = S(FUi->edtTableName->text().trimmed());
    const QTableWidget* c = FUi->grdColumns;
    for (int row = 0; row < c->rowCount(); ++row) {
        TColumnDef column;
        column.Name = S(Text(c, row, cfName).trimmed());
        column.Type = TypeBox(row) ? S(TypeBox(row)->currentText().trimmed()) : S(Text(c, row, cfType).trimmed());
        column.Default = S(Text(c, row, cfDefault));
        column.NotNull = Checked(c, row, cfNotNull);
        column.PrimaryKey = Checked(c, row, cfPrimaryKey);
        column.AutoIncrement = Checked(c, row, cfAutoIncrement);
        def.Columns.push_back(column);
    }
    const QTableWidget* x = FUi->grdIndexes;
    for (int row = 0; row < x->rowCount(); ++row) {
        TIndexDef index;
        index.Name = S(Text(x, row, ifName).trimmed());
        index.Columns = S(Text(x, row, ifColumns).trimmed());
        auto* kind = qobject_cast<QComboBox*>(x->cellWidget(row, ifKind));
        index.Kind = kind ? S(kind->currentText()) : S(Text(x, row, ifKind));
        def.Indexes.push_back(index);
    }
    return def;
}

void TCreateTableDlg::Focus(int place, int row, int field) {
    // Switches back to the form page first, because a check names a form field; a negative row
    // focuses the grid without moving its current cell.
    ViewSql(false);
    if (place == TTableCheck::tpTableName) {
        FUi->edtTableName->setFocus();
        return;
    }
    QTableWidget* grid = place == TTableCheck::tpIndex ? FUi->grdIndexes : FUi->grdColumns;
    FUi->tabs->setCurrentWidget(place == TTableCheck::tpIndex ? FUi->tabIndexes : FUi->tabColumns);
    if (row >= 0) grid->setCurrentCell(row, field);
    grid->setFocus();
}

void TCreateTableDlg::ViewSql(bool sql) {
    if (sql) {
        TTableDef def = Definition();
        std::string text;
        // Each statement ends with a semicolon and a blank line; CRLF becomes LF for the text
        // editor.
        for (const auto& s : FCreator->BuildSql(def)) text += s + ";\r\n\r\n";
        FUi->memSql->setPlainText(Q(text).replace("\r\n", "\n"));
    }
    FUi->stkPages->setCurrentIndex(sql ? 1 : 0);
    // The button names the page it would switch to.
    FUi->btnViewForm->setText(sql ? tr("View &Form") : tr("View &SQL"));
}

bool TCreateTableDlg::Save() {
    TTableDef def = Definition();
    // The creator checks the definition before any SQL runs; on failure the message is shown, the
    // named field gets focus, and false keeps the dialog open.
    TTableCheck check = FCreator->Check(def);
    if (!check.Ok()) {
        ShowMessage(this, QMessageBox::Warning, Q(check.Message));
        // A key the type cannot carry has been taken off the row.
        if (check.Place == TTableCheck::tpColumn && check.Row >= 0 && !def.Columns[check.Row].PrimaryKey)
            FUi->grdColumns->item(check.Row, cfPrimaryKey)->setCheckState(Qt::Unchecked);
        Focus(check.Place, check.Row, check.Field);
        return false;
    }
    // The statements are built again here only to show them in the result message.
    std::vector<std::string> statements = FCreator->BuildSql(def);
    std::string text;
    for (const auto& s : statements) text += s + ";\r\n";
    std::string error;
    TTableCreator* creator = FCreator.get();
    // Creation runs inside RunBusy; a std::exception from it is logged and becomes the failure
    // message instead of leaving the dialog.
    try {
        RunBusy([&] { creator->Create(def); });
    } catch (const std::exception& e) {
        error = e.what();
        GlobalLog().Error(error);
    }
    // The message always lists the statements, and on failure the error text is added after them.
    QString message = (error.empty() ? "Table created." : "Table create failed.") + QString("\n\n") + Q(text).replace("\r\n", "\n");
    if (!error.empty()) message += "\n" + Q(error);
    ShowMessage(this, error.empty() ? QMessageBox::Information : QMessageBox::Critical, message, QMessageBox::Ok, {},
                "Sql Message");
    return error.empty();
}

bool RunCreateTableDialog(QWidget* parent, TDBObjectFactory* factory, const std::string& schema) {
    // Starts with one blank column and returns true only when Save succeeded and the dialog was
    // accepted.
    TCreateTableDlg dialog(factory, false, parent);
    dialog.SetSchema(schema);
    dialog.InsertColumn();
    return dialog.exec() == QDialog::Accepted;
}

void ShowTableStructDialog(QWidget* parent, TDBObjectFactory* factory, const TTableInfo& info) {
    // View-only, so the dialog's result is not used.
    TCreateTableDlg dialog(factory, true, parent);
    dialog.ShowTable(info);
    dialog.exec();
}
