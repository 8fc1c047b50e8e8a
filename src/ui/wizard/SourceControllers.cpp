/*
 * Implements the source parts of the wizard pages: a single table chosen by schema, a SQL query, a
 * data grid that wraps either of them, and the schema's table list with tick boxes for a set. Each
 * UI package binds to a page form by looking its controls up by name. Each controller registers
 * its control events with its view, fills its lists from the connected source dictionary, and
 * moves values between controls and its option object in LoadSessionOptions and
 * SaveSessionOptions. Filling runs inside TDetachedEvents, so changes made by the code are not
 * reported, while user changes end in the view's DoChange. Validate shows a warning and puts the
 * focus on the control at fault.
 */
#include "ui/wizard/SourceControllers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

#include "db/DBDictionary.h"
#include "db/UniConnection.h"
#include "session/GlobalFactories.h"
#include "session/QuerySourceOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/TableSourceOptions.h"
#include "ui/UiUtil.h"
#include "ui/wizard/SessionWindowFactory.h"

namespace {
// The dictionary of a connected source database, else none (lists stay empty).
TDBDictionary* ConnectedDictionary() {
    TDBDictionary* d = SourceDictionary();
    TUniConnection* c = SourceConnection();
    // Both the dictionary and the connection must exist and be connected. Otherwise the callers
    // get null and leave their lists empty.
    return d && c && c->Connected() ? d : nullptr;
}

TSessionWindowFactory Factory() {
    // Each call wraps the global core factory, and throws while it has not been created.
    if (!SessionObjectFactory) throw Exception("TConvertSessionObjectFactory not create.");
    return TSessionWindowFactory(*SessionObjectFactory);
}

// A message about a control, then the focus on it.
bool Refuse(QWidget* control, const std::string& message) {
    // It returns false so that Validate can end with `return Refuse(...)`.
    ShowMessage(control->window(), QMessageBox::Warning, Q(message));
    control->setFocus();
    return false;
}

// "label" + name in double quotes + " not exists."
void ReportMissing(QWidget* control, const std::string& what, const std::string& name) {
    // Example: what "Source DB Table: " and name "Orders" give `Source DB Table: "Orders" not
    // exists.`
    ShowMessage(control->window(), QMessageBox::Warning, Q(what + "\"" + name + "\" not exists."));
}

void SetItems(QComboBox* list, const std::vector<std::string>& names) {
    // Clearing drops the current choice. Callers that need it back, such as FillTables, restore it
    // themselves.
    list->clear();
    for (const auto& n : names) list->addItem(Q(n));
}

// The form layout row of a field: hidden with its label, so the rows below move up.
void SetRowVisible(QWidget* field, bool visible) {
    QWidget* parent = field->parentWidget();
    // Every form layout under the field's parent is searched. getWidgetPosition leaves row at -1
    // when the field is not in that layout.
    for (QFormLayout* form : parent ? parent->findChildren<QFormLayout*>() : QList<QFormLayout*>()) {
        int row = -1;
        QFormLayout::ItemRole role;
        form->getWidgetPosition(field, &row, &role);
        if (row >= 0) {
            form->setRowVisible(row, visible);
            return;
        }
    }
    // If no form layout holds the field, only the field is hidden and any label stays visible.
    field->setVisible(visible);
}
}  // namespace

void FillDataGrid(QTableWidget* grid, const std::vector<std::string>& names,
                  const std::vector<std::vector<std::string>>& rows) {
    // An empty name list or row list still gives one column or one row, so the grid shows a single
    // blank cell and not nothing.
    const int columns = names.empty() ? 1 : static_cast<int>(names.size());
    const int count = rows.empty() ? 1 : static_cast<int>(rows.size());
    grid->clear();
    grid->setColumnCount(columns);
    grid->setRowCount(count);
    QFontMetrics metrics(grid->font());
    // One character of the grid's font; cells get a little room around their text.
    const int unit = qMax(grid->font().pointSize(), metrics.averageCharWidth());
    const int padding = 2 * metrics.averageCharWidth();
    QStringList headers;
    for (int c = 0; c < columns; ++c) {
        QString name = c < static_cast<int>(names.size()) ? Q(names[c]) : QString();
        headers << name;
        // A column without a header name gets a fixed 64 pixels.
        grid->setColumnWidth(c, name.isEmpty() ? 64 : unit * name.size() + padding);
    }
    grid->setHorizontalHeaderLabels(headers);
    QStringList numbers;
    // Rows are numbered from 1 in the vertical header.
    for (int r = 0; r < count; ++r) numbers << QString::number(r + 1);
    grid->setVerticalHeaderLabels(numbers);
    // This loops over the real rows, not count, so with no rows the single row stays blank. Short
    // rows leave their extra cells empty, and values beyond the column count are dropped.
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < columns && c < static_cast<int>(rows[r].size()); ++c) {
            QString value = Q(rows[r][c]);
            grid->setItem(r, c, new QTableWidgetItem(value));
            int width = grid->columnWidth(c);
            // A column grows to fit its widest value but never beyond 200. Example: with unit 9,
            // "Alexander" asks for 9*9+14 = 95. A header wider than 200 is cut back to 200 by the
            // first value in its column.
            if (width <= 200)
                grid->setColumnWidth(c, qMax(width, qMin(200, unit * static_cast<int>(value.size()) + padding)));
            else
                grid->setColumnWidth(c, 200);
        }
}

// ---- Table part ---------------------------------------------------------------------

void TTableSourceUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    // The names must match the object names of the controls on the table page form.
    lblSourceSchema = FindControl<QLabel>(form, "lblSourceSchema");
    cbbSourceSchema = FindControl<QComboBox>(form, "cbbSourceSchema");
    chkShowViews = FindControl<QCheckBox>(form, "chkShowViews");
    lblSourceTable = FindControl<QLabel>(form, "lblSourceTable");
    cbbSourceTable = FindControl<QComboBox>(form, "cbbSourceTable");
}

TTableSourceOptions* TTableSourceController::Options() const { return dynamic_cast<TTableSourceOptions*>(FModel); }
TTableSourceUIPackage* TTableSourceController::Package() const {
    // static_cast assumes the bound package is always a TTableSourceUIPackage. Options, by
    // contrast, gives null for any other model.
    return static_cast<TTableSourceUIPackage*>(FUIPackage);
}

bool TTableSourceController::Choose(QComboBox* list, const std::string& name) {
    // An exact, case-sensitive match is tried first, and a case-insensitive one only when that
    // fails. Example: with "dbo" and "DBO" listed, "DBO" picks the second and "Dbo" the first.
    int index = list->findText(Q(name), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) index = list->findText(Q(name), Qt::MatchFixedString);  // any letter case
    // With no match the index is -1, which clears the selection, and false is returned.
    list->setCurrentIndex(index);
    return index >= 0;
}

void TTableSourceController::InitUI() {
    TTableSourceUIPackage* p = Package();
    TDataConvertView* view = EnsureView();
    // Schema and "Show Views" changes both refill the table list through SchemaChanged. A table
    // change takes the view's handling with no extra step.
    view->RegisterEvent(p->cbbSourceSchema, &QComboBox::currentIndexChanged, [this](QObject* s) { SchemaChanged(s); });
    view->RegisterEvent(p->chkShowViews, &QCheckBox::toggled, [this](QObject* s) { SchemaChanged(s); });
    view->RegisterEvent(p->cbbSourceTable, &QComboBox::currentIndexChanged);
    // A page that serves one item of a set shows what the set chose.
    auto* options = Options();
    // Only a 1-to-1 page, or one without options, lets the user choose. A page serving one item of
    // a set gets disabled controls.
    bool ownChoice = !options || options->SetType == "SetType1To1";
    for (QWidget* w : {static_cast<QWidget*>(p->cbbSourceSchema), static_cast<QWidget*>(p->chkShowViews),
                       static_cast<QWidget*>(p->cbbSourceTable)})
        w->setEnabled(ownChoice);
    // Detached until InitUI returns, so filling and choosing below report no change.
    TDetachedEvents detached(view);
    FillSchemas();
    TDBDictionary* d = ConnectedDictionary();
    std::string schema = options ? options->SchemaOptions().SourceSchema : "";
    // With no saved schema, the dictionary's current schema is used: its stored value first, else
    // what GetCurrentSchema returns.
    if (schema.empty() && d) schema = d->CurrentSchema.empty() ? d->GetCurrentSchema() : d->CurrentSchema;
    Choose(p->cbbSourceSchema, schema);
    FillTables();
    // After the tables are filled no table is chosen. LoadSessionOptions or the user picks one.
    p->cbbSourceTable->setCurrentIndex(-1);
}

void TTableSourceController::FillSchemas() {
    TTableSourceUIPackage* p = Package();
    TDBDictionary* d = ConnectedDictionary();
    bool hasSchemas = d && d->HasSchemas();
    SetItems(p->cbbSourceSchema, hasSchemas ? d->GetSchemas() : std::vector<std::string>{});
    // The row is hidden only for a connected database without schemas. When there is no connection
    // the row stays visible, with an empty list.
    SetRowVisible(p->cbbSourceSchema, !d || hasSchemas);
}

void TTableSourceController::FillTables() {
    TTableSourceUIPackage* p = Package();
    // The current table is remembered so that it can be chosen again after the refill, by exact
    // name only. If it is gone from the list, nothing is chosen.
    QString chosen = p->cbbSourceTable->currentText();
    std::vector<std::string> names;
    if (TDBDictionary* d = ConnectedDictionary()) {
        std::string schema = S(p->cbbSourceSchema->currentText());
        names = d->GetTables(schema);
        // Views are appended after the tables, and only while "Show Views" is ticked.
        if (p->chkShowViews->isChecked())
            for (const auto& v : d->GetViews(schema)) names.push_back(v);
    }
    SetItems(p->cbbSourceTable, names);
    p->cbbSourceTable->setCurrentIndex(p->cbbSourceTable->findText(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TTableSourceController::SchemaChanged(QObject* sender) {
    {
        // The inner block ends the detachment before DoChange, so refilling stays silent but the
        // schema change itself is reported once.
        TDetachedEvents detached(FView.get());
        FillTables();
    }
    if (FView) FView->DoChange(sender);
}

void TTableSourceController::LoadSessionOptions() {
    TTableSourceOptions* o = Options();
    TTableSourceUIPackage* p = Package();
    if (!o) return;
    const std::string& schema = o->SchemaOptions().SourceSchema;
    // The schemas are filled here only if the list is still empty, for a load that comes before
    // InitUI has filled it.
    if (p->cbbSourceSchema->count() == 0) FillSchemas();
    // A missing schema is reported only when a name was saved and the list has entries. An
    // unconnected source, or one without schemas, stays silent.
    if (!Choose(p->cbbSourceSchema, schema) && !schema.empty() && p->cbbSourceSchema->count() > 0)
        ReportMissing(p->cbbSourceSchema, "Source DB Schema: ", schema);
    // The box is ticked before FillTables so that views are listed when the saved table is one.
    p->chkShowViews->setChecked(o->SchemaOptions().ShowViews);
    FillTables();
    const std::string& table = o->TableOptions().SourceTable;
    // Unlike the schema, a missing table is reported whenever a name was saved, even when the list
    // is empty.
    if (!Choose(p->cbbSourceTable, table) && !table.empty())
        ReportMissing(p->cbbSourceTable, "Source DB Table: ", table);
}

void TTableSourceController::SaveSessionOptions() {
    TTableSourceOptions* o = Options();
    TTableSourceUIPackage* p = Package();
    if (!o) return;
    o->SetSchema(S(p->cbbSourceSchema->currentText()));
    // ShowViews is written to both the schema and the table options so that the two agree.
    o->SchemaOptions().ShowViews = p->chkShowViews->isChecked();
    o->TableOptions().ShowViews = p->chkShowViews->isChecked();
    o->SetItemName(S(p->cbbSourceTable->currentText()));
}

bool TTableSourceController::Validate() {
    TTableSourceUIPackage* p = Package();
    // A schema is required only when the list offers any. A table is always required.
    if (p->cbbSourceSchema->count() > 0 && p->cbbSourceSchema->currentText().isEmpty())
        return Refuse(p->cbbSourceSchema, "choice or input schema name");
    if (p->cbbSourceTable->currentText().isEmpty()) return Refuse(p->cbbSourceTable, "choice or input table name");
    return true;
}

// ---- Query part ---------------------------------------------------------------------

void TQuerySourceUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    edtSql = FindControl<QPlainTextEdit>(form, "edtSql");
    btnGetFields = FindControl<QPushButton>(form, "btnGetFields");
    chkWordWrap = FindControl<QCheckBox>(form, "chkWordWrap");
}

TQuerySourceOptions* TQuerySourceController::Options() const { return dynamic_cast<TQuerySourceOptions*>(FModel); }
TQuerySourceUIPackage* TQuerySourceController::Package() const {
    return static_cast<TQuerySourceUIPackage*>(FUIPackage);
}

void TQuerySourceController::InitUI() {
    TQuerySourceUIPackage* p = Package();
    TDataConvertView* view = EnsureView();
    // Typing only keeps the text: the query runs when "Show Data" asks for it (and when
    // the page is left), not at every key.
    view->RegisterEvent(p->edtSql, &QPlainTextEdit::textChanged, [this](QObject*) { SaveSessionOptions(); });
    view->RegisterEvent(p->btnGetFields, &QPushButton::clicked, [this](QObject* sender) {
        // An empty query is refused before DoChange, so no query runs for it.
        if (Validate() && FView) FView->DoChange(sender);
    });
    QPlainTextEdit* editor = p->edtSql;
    // Word wrap is wired directly and not through the view, so toggling it reports no change. The
    // line below applies the box's current state once.
    QObject::connect(p->chkWordWrap, &QCheckBox::toggled, editor, [editor](bool on) {
        editor->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });
    editor->setLineWrapMode(p->chkWordWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    editor->setFont(mono);
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu is built fresh on each request. Cut and Copy are enabled only with a selection, and
    // Paste only when the editor can paste.
    QObject::connect(editor, &QWidget::customContextMenuRequested, editor, [editor](const QPoint& pos) {
        QMenu menu(editor);
        menu.addAction("Cut", editor, &QPlainTextEdit::cut)->setEnabled(editor->textCursor().hasSelection());
        menu.addAction("Copy", editor, &QPlainTextEdit::copy)->setEnabled(editor->textCursor().hasSelection());
        menu.addAction("Paste", editor, &QPlainTextEdit::paste)->setEnabled(editor->canPaste());
        menu.addAction("Select All", editor, &QPlainTextEdit::selectAll);
        menu.exec(editor->mapToGlobal(pos));
    });
}

void TQuerySourceController::LoadSessionOptions() {
    if (TQuerySourceOptions* o = Options()) {
        QString sql = Q(o->Sql());
        // Stored CR LF line breaks become the editor's LF.
        sql.replace("\r\n", "\n");
        Package()->edtSql->setPlainText(sql);
    }
}

void TQuerySourceController::SaveSessionOptions() {
    if (TQuerySourceOptions* o = Options()) {
        // Session files keep line breaks as CR LF.
        QString sql = Package()->edtSql->toPlainText();
        // Everything is made LF first so that existing CR LF pairs do not turn into CR CR LF.
        // Example: "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
        sql.replace("\r\n", "\n");
        sql.replace("\n", "\r\n");
        o->Sql() = S(sql);
    }
}

bool TQuerySourceController::Validate() {
    // A query of only whitespace counts as empty.
    if (Package()->edtSql->toPlainText().trimmed().isEmpty()) return Refuse(Package()->edtSql, "Please input query.");
    return true;
}

// ---- Data grid ----------------------------------------------------------------------

void TShowDataSourceUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    grdData = FindControl<QTableWidget>(form, "grdData");
    // The origin package binds to the same form and finds its own table or query controls there.
    Origin()->Bind(form);
}

TPartUIPackage* TShowDataSourceUIPackage::Origin() {
    // The origin is created on first use. ItemType() here is the origin type chosen by the window
    // factory.
    if (!FOrigin) FOrigin = Factory().NewSourceUIPackage(ItemType());
    return FOrigin.get();
}

void TShowDataSourceController::CreateParts() {
    // This guard creates the origin only once, whether SetModel or InitUIForSubControllers comes
    // first.
    if (FOrigin) return;
    FOrigin = Factory().NewSourceController(ItemType());
    FOrigin->SetConvertType(ConvertType());
    // The origin's change has read the source's columns and first rows (its model's
    // AfterLoad): show them, then pass the change on.
    FOrigin->OnChange = [this](QObject* sender) {
        RefreshData();
        if (OnChange) OnChange(sender);
    };
    AddSubController(FOrigin.get());
}

void TShowDataSourceController::SetModel(TDataConvertModel* model) {
    TSourceController::SetModel(model);
    CreateParts();
    // The origin shares this controller's model, so the FieldNames and SampleRows that RefreshData
    // reads are the ones its loading fills.
    FOrigin->SetModel(model);
}

void TShowDataSourceController::InitUIForSubControllers() {
    CreateParts();
    auto* package = dynamic_cast<TShowDataSourceUIPackage*>(FUIPackage);
    // If the package is not a ShowData package, the origin gets the package as it is and no grid
    // is managed.
    FOrigin->SetUIPackage(package ? package->Origin() : FUIPackage);
    if (!package) return;
    // The grid starts as a single blank cell until the source is read.
    FillDataGrid(package->grdData, {}, {});
    // Reading the source takes a moment (a query runs): a busy cursor meanwhile, and a
    // source that can not be read leaves an empty grid behind its message.
    if (TDataConvertView* view = FOrigin->View()) {
        TSourceController* origin = FOrigin.get();
        QTableWidget* grid = package->grdData;
        // This replaces the origin view's handler. Every path pairs setOverrideCursor with
        // restoreOverrideCursor. On failure the grid is emptied and the exception is rethrown so
        // that its message still reaches the user.
        view->OnChange = [origin, grid](QObject* sender) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            try {
                origin->DoChange(sender);
            } catch (...) {
                QApplication::restoreOverrideCursor();
                FillDataGrid(grid, {}, {});
                throw;
            }
            QApplication::restoreOverrideCursor();
        };
    }
}

void TShowDataSourceController::RefreshData() {
    auto* source = dynamic_cast<TSourceOptions*>(FModel);
    auto* package = dynamic_cast<TShowDataSourceUIPackage*>(FUIPackage);
    // Nothing happens when the model is not a TSourceOptions or the package is not a ShowData
    // package.
    if (!source || !package) return;
    FillDataGrid(package->grdData, source->FieldNames, source->SampleRows);
}

// ---- Schema choice (table-set page) ----------------------------------------------------

void TSchemaChoiceUIPackage::Bind(QWidget* form) {
    TPartUIPackage::Bind(form);
    lblSourceSchema = FindControl<QLabel>(form, "lblSourceSchema");
    cbbSourceSchema = FindControl<QComboBox>(form, "cbbSourceSchema");
    chkShowViews = FindControl<QCheckBox>(form, "chkShowViews");
    grdTableList = FindControl<QTableWidget>(form, "grdTableList");
    btnSelectAll = FindControl<QPushButton>(form, "btnSelectAll");
    btnSelectNone = FindControl<QPushButton>(form, "btnSelectNone");
}

TSchemaChoiceOptions* TSchemaChoiceController::Options() const { return dynamic_cast<TSchemaChoiceOptions*>(FModel); }
TSchemaChoiceUIPackage* TSchemaChoiceController::Package() const {
    return static_cast<TSchemaChoiceUIPackage*>(FUIPackage);
}

void TSchemaChoiceController::InitUI() {
    TSchemaChoiceUIPackage* p = Package();
    TDataConvertView* view = EnsureView();
    view->RegisterEvent(p->cbbSourceSchema, &QComboBox::currentIndexChanged, [this](QObject* s) { ListChanged(s); });
    view->RegisterEvent(p->chkShowViews, &QCheckBox::toggled, [this](QObject* s) { ListChanged(s); });
    view->RegisterEvent(p->grdTableList, &QTableWidget::itemChanged);
    // Select All and Select None tick every row silently, then report one change.
    view->RegisterEvent(p->btnSelectAll, &QPushButton::clicked, [this](QObject* s) {
        TickAll(true);
        if (FView) FView->DoChange(s);
    });
    view->RegisterEvent(p->btnSelectNone, &QPushButton::clicked, [this](QObject* s) {
        TickAll(false);
        if (FView) FView->DoChange(s);
    });
    // Column 0 holds only the tick box, so it is sized to its contents.
    p->grdTableList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    TDetachedEvents detached(view);
    TDBDictionary* d = ConnectedDictionary();
    bool hasSchemas = d && d->HasSchemas();
    SetItems(p->cbbSourceSchema, hasSchemas ? d->GetSchemas() : std::vector<std::string>{});
    SetRowVisible(p->cbbSourceSchema, !d || hasSchemas);
    if (TSchemaChoiceOptions* o = Options()) {
        // Only a case-insensitive match is tried here. With no match the index is -1 and the
        // current text is empty.
        p->cbbSourceSchema->setCurrentIndex(
            p->cbbSourceSchema->findText(Q(o->SchemaOptions().SourceSchema), Qt::MatchFixedString));
        p->chkShowViews->setChecked(o->SchemaOptions().ShowViews);
        // The list's spelling is written back: a saved "dbo" that matched "DBO" becomes "DBO", and
        // no match leaves it empty.
        o->SchemaOptions().SourceSchema = S(p->cbbSourceSchema->currentText());
        o->SchemaOptions().FillTableNames();
        // On first display every table is ticked.
        FillGrid(o->SchemaOptions().TableNames, {}, true);
    }
}

void TSchemaChoiceController::FillGrid(const std::vector<std::string>& names, const std::vector<std::string>& ticked,
                                       bool tickAll) {
    QTableWidget* grid = Package()->grdTableList;
    TDetachedEvents detached(FView.get());
    ToggleChecksOnWholeCell(grid, 0);
    // Setting the row count to 0 first drops the old items before the new rows are made.
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(names.size()));
    for (int r = 0; r < static_cast<int>(names.size()); ++r) {
        bool on = tickAll;
        // The ticked names match exactly and case-sensitively. Example: a ticked "Orders" leaves a
        // row "orders" unticked.
        for (const auto& t : ticked) on = on || t == names[r];  // the names as written
        auto* include = new QTableWidgetItem();
        include->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        include->setCheckState(on ? Qt::Checked : Qt::Unchecked);
        grid->setItem(r, 0, include);
        auto* name = new QTableWidgetItem(Q(names[r]));
        // The name cell lacks ItemIsEditable, so only the tick box can change.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        grid->setItem(r, 1, name);
    }
}

void TSchemaChoiceController::TickAll(bool ticked) {
    QTableWidget* grid = Package()->grdTableList;
    // Detached, so changing each row's tick state reports nothing. The caller sends one change
    // afterwards.
    TDetachedEvents detached(FView.get());
    for (int r = 0; r < grid->rowCount(); ++r)
        if (auto* item = grid->item(r, 0)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QStringList TSchemaChoiceController::TickedNames() const {
    QStringList names;
    QTableWidget* grid = Package()->grdTableList;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0) && grid->item(r, 0)->checkState() == Qt::Checked && grid->item(r, 1))
            names << grid->item(r, 1)->text();
    return names;
}

void TSchemaChoiceController::ListChanged(QObject* sender) {
    if (TSchemaChoiceOptions* o = Options()) {
        TSchemaChoiceUIPackage* p = Package();
        o->SchemaOptions().SourceSchema = S(p->cbbSourceSchema->currentText());
        o->SchemaOptions().ShowViews = p->chkShowViews->isChecked();
        o->SchemaOptions().FillTableNames();
        // A new schema, or "Show Views" toggled, reloads the names and ticks every one, so earlier
        // ticks are lost.
        FillGrid(o->SchemaOptions().TableNames, {}, true);
    }
    if (FView) FView->DoChange(sender);
}

void TSchemaChoiceController::LoadSessionOptions() {
    TSchemaChoiceOptions* o = Options();
    if (!o) return;
    TSchemaChoiceUIPackage* p = Package();
    const std::string& schema = o->SchemaOptions().SourceSchema;
    // As in Choose: an exact match first, then a case-insensitive one.
    int index = p->cbbSourceSchema->findText(Q(schema), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0) index = p->cbbSourceSchema->findText(Q(schema), Qt::MatchFixedString);
    p->cbbSourceSchema->setCurrentIndex(index);
    if (index < 0 && !schema.empty() && p->cbbSourceSchema->count() > 0)
        ReportMissing(p->cbbSourceSchema, "Source DB Schema: ", schema);
    p->chkShowViews->setChecked(o->SchemaOptions().ShowViews);
    o->SchemaOptions().FillTableNames();
    // On load only the saved selection is ticked, not every name.
    FillGrid(o->SchemaOptions().TableNames, o->ItemsOptions().SelectedItems, false);
}

void TSchemaChoiceController::SaveSessionOptions() {
    TSchemaChoiceOptions* o = Options();
    if (!o) return;
    TSchemaChoiceUIPackage* p = Package();
    // The schema is overwritten only when the list offers schemas, so a saved schema survives an
    // unconnected source.
    if (p->cbbSourceSchema->count() > 0) o->SchemaOptions().SourceSchema = S(p->cbbSourceSchema->currentText());
    o->SchemaOptions().ShowViews = p->chkShowViews->isChecked();
    // The chosen items keep their order (a loaded session's decides the order of the
    // sheets written); newly ticked ones follow in the list's order.
    const QStringList ticked = TickedNames();
    std::vector<std::string>& items = o->ItemsOptions().SelectedItems;
    std::vector<std::string> chosen;
    // Saved names that are still ticked keep their order, and duplicates are dropped.
    for (const auto& name : items)
        if (ticked.contains(Q(name)) && std::find(chosen.begin(), chosen.end(), name) == chosen.end()) chosen.push_back(name);
    // Example: saved {"B","A"} and ticked {"A","B","C"} in list order give {"B","A","C"}. Saved
    // names that are no longer ticked are removed.
    for (const QString& name : ticked)
        if (std::find(chosen.begin(), chosen.end(), S(name)) == chosen.end()) chosen.push_back(S(name));
    items = std::move(chosen);
}

bool TSchemaChoiceController::Validate() {
    // At least one item must be ticked.
    if (TickedNames().isEmpty()) return Refuse(Package()->grdTableList, "Please select items.");
    return true;
}

REGISTER_CLASS(TTableSourceUIPackage);
REGISTER_CLASS(TTableSourceController);
REGISTER_CLASS(TQuerySourceUIPackage);
REGISTER_CLASS(TQuerySourceController);
REGISTER_CLASS(TShowDataSourceUIPackage);
REGISTER_CLASS(TShowDataSourceController);
REGISTER_CLASS(TSchemaChoiceUIPackage);
REGISTER_CLASS(TSchemaChoiceController);
