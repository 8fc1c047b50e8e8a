/*
 * Fills grids from a query a page at a time. TQueryModel executes the SQL through RunBusy, records
 * the column names, then copies FetchRows records per call into parallel tables of strings and
 * null flags as the view asks for more. TQueryForm drives one model from an editor and a Run
 * action and reports rows fetched or affected in a status label. TViewDataForm shows a grid with a
 * record count and First/Prior/Next/Last buttons that move the current cell and fetch pages when
 * moving past the loaded rows. Open must precede any fetch; Close returns the model to empty.
 */
#include "ui/QueryForm.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Logger.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "ui/UiUtil.h"

// ---- model ----------------------------------------------------------------------------

TQueryModel::TQueryModel(TUniConnection* connection, QObject* parent)
    : QAbstractTableModel(parent), FConnection(connection) {}

TQueryModel::~TQueryModel() = default;

// Done inside one model reset so views drop every row and column at once; afterwards RecordCount
// is -1 and canFetchMore is false until the next Open.
void TQueryModel::Close() {
    beginResetModel();
    if (FQuery) FQuery->Close();
    FQuery.reset();
    FColumns.clear();
    FRows.clear();
    FNulls.clear();
    FRecordCount = -1;
    FMore = false;
    endResetModel();
}

// The new query is built and executed before it is installed, so if Execute throws the model stays
// empty as Close left it and the exception reaches the caller.
void TQueryModel::Open(const std::string& sql, bool countRecords) {
    Close();
    auto query = std::make_unique<TUniQuery>(FConnection);
    query->SQL = sql;
    query->FetchRows = FetchRows;
    for (const auto& [name, value] : SpecificOptions) query->SpecificOptions[name] = value;
    query->QueryRecCount = countRecords;
    std::int64_t count = -1;
    TUniQuery* q = query.get();
    // Execute and the optional count run on RunBusy's worker thread while the window keeps
    // painting; capturing by reference holds because RunBusy joins before it returns.
    RunBusy([&] {
        q->Execute();
        if (countRecords && q->IsQuery()) {
            // A count that fails turns counting off and shows nothing.
            try {
                count = q->RecordCount();
            } catch (const std::exception& e) {
                GlobalLog().Debug(e.what());
                count = -1;
            }
        }
    });
    // Installing the query, its count and its columns in one reset lets views see the new columns
    // together with an empty row set.
    beginResetModel();
    FQuery = std::move(query);
    FRecordCount = count;
    if (FQuery->IsQuery()) {
        for (int i = 0; i < FQuery->FieldCount(); ++i) FColumns.push_back(Q(FQuery->Fields(i).FieldName()));
        FMore = !FQuery->Eof();
    }
    endResetModel();
    // Loads the first page at once, so a freshly opened grid shows up to FetchRows rows without
    // scrolling.
    if (FMore) fetchMore({});
}

bool TQueryModel::IsQuery() const { return FQuery && FQuery->IsQuery(); }
std::int64_t TQueryModel::RowsAffected() const { return FQuery ? FQuery->RowsAffected() : 0; }

int TQueryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TQueryModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(FRows.size())) return {};
    // Each FNulls row has one entry per field, matching its FRows row, so any column this model
    // reports is in range.
    const bool null = FNulls[index.row()][index.column()];
    // Null cells display as an empty variant; kNullRole lets a delegate tell them apart from empty
    // strings.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return null ? QVariant() : FRows[index.row()][index.column()];
    if (role == kNullRole) return null;
    return {};
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < static_cast<int>(FColumns.size()) ? FColumns[section] : QVariant();
    // Rows are numbered from 1 in the vertical header, so row index 0 shows as 1.
    return section + 1;
}

// Refuses while RunBusy work is running, so a scroll-driven fetch never reads the query during
// Execute.
bool TQueryModel::canFetchMore(const QModelIndex& parent) const { return !parent.isValid() && FMore && !IsBusy(); }

// Reads at most FetchRows records into local vectors, then appends them under a single insert
// notification. With FetchRows 50 and 120 rows pending, three calls add 50, 50 and 20, and the
// third reaches Eof and clears FMore.
void TQueryModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !FMore || !FQuery || IsBusy()) return;
    std::vector<std::vector<QString>> rows;
    std::vector<std::vector<bool>> nulls;
    const int n = FQuery->FieldCount();
    try {
        for (int r = 0; r < FetchRows && !FQuery->Eof(); ++r) {
            std::vector<QString> row(n);
            std::vector<bool> rowNulls(n);
            for (int i = 0; i < n; ++i) {
                TField& f = FQuery->Fields(i);
                rowNulls[i] = f.IsNull();
                if (!rowNulls[i]) row[i] = Q(f.AsString());
            }
            rows.push_back(std::move(row));
            nulls.push_back(std::move(rowNulls));
            FQuery->Next();
        }
    } catch (const std::exception& e) {
        FMore = false;
        GlobalLog().Error(e.what());
        ShowError(nullptr, Q(e.what()));
    }
    if (FQuery->Eof()) FMore = false;
    if (rows.empty()) return;
    // New rows take indices first to first+size-1; 50 loaded plus 50 new gives 50..99.
    int first = static_cast<int>(FRows.size());
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (auto& r : rows) FRows.push_back(std::move(r));
    for (auto& r : nulls) FNulls.push_back(std::move(r));
    endInsertRows();
}

// ---- SQL child window -------------------------------------------------------------------

TQueryForm::TQueryForm(TUniConnection* connection, QWidget* parent) : QWidget(parent) {
    setObjectName("SqlQueryForm");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(this);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* run = toolbar->addAction(ThemeIcon("media-playback-start", QStyle::SP_MediaPlay), tr("Run"));
    run->setObjectName("actRun");
    // WidgetWithChildrenShortcut confines F5 and F8 to this form and its children, so several
    // query windows do not compete for the keys; addAction puts the action on the form so the
    // shortcut is live.
    run->setShortcuts({QKeySequence(Qt::Key_F5), QKeySequence(Qt::Key_F8)});
    run->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    run->setToolTip(tr("Run (F5, F8)"));
    addAction(run);
    layout->addWidget(toolbar);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    FEditor = new QPlainTextEdit(splitter);
    FEditor->setObjectName("memSql");
    FEditor->setAccessibleName("SQL");
    FEditor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FGrid = new QTableView(splitter);
    FGrid->setObjectName("grdData");
    FGrid->setAccessibleName("Rows");
    FGrid->setAlternatingRowColors(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    // When the splitter grows the grid takes three times the editor's share, starting from heights
    // 120 and 400.
    splitter->setStretchFactor(1, 3);
    splitter->setSizes({120, 400});
    layout->addWidget(splitter, 1);
    FStatus = new QLabel(this);
    FStatus->setObjectName("lblStatus");
    FStatus->setContentsMargins(6, 2, 6, 4);
    layout->addWidget(FStatus);
    FModel = new TQueryModel(connection, this);
    FGrid->setModel(FModel);
    ShowNullsInGrid(FGrid);
    connect(run, &QAction::triggered, this, &TQueryForm::Run);
}

void TQueryForm::SetSql(const QString& sql) { FEditor->setPlainText(sql); }
QString TQueryForm::Sql() const { return FEditor->toPlainText(); }

// Opens the editor text without a record count; on failure the status turns red, the error is
// logged and shown, and the grid stays empty because Open closed it first.
void TQueryForm::Run() {
    try {
        FModel->Open(S(Sql()), false);
    } catch (const std::exception& e) {
        SetStatusText(FStatus, Q(e.what()), stError);
        GlobalLog().Error(e.what());
        ShowError(this, Q(e.what()));
        return;
    }
    // Each column fits its loaded contents but is capped at 300 pixels so one long value does not
    // push the rest out of view.
    for (int c = 0; c < FModel->columnCount(); ++c) {
        FGrid->resizeColumnToContents(c);
        if (FGrid->columnWidth(c) > 300) FGrid->setColumnWidth(c, 300);
    }
    // Statements returning rows report the count loaded so far and whether more remain; others
    // report RowsAffected, narrowed to int for the plural form.
    if (FModel->IsQuery())
        SetStatusText(FStatus, tr("%n row(s) fetched", nullptr, FModel->rowCount()) +
                                   (FModel->canFetchMore({}) ? tr(", more as you scroll") : QString()),
                      stNormal);
    else
        SetStatusText(FStatus, tr("%n row(s) affected", nullptr, static_cast<int>(FModel->RowsAffected())), stNormal);
}

// ---- data viewer -------------------------------------------------------------------------

TViewDataForm::TViewDataForm(TUniConnection* connection, QWidget* parent) : QDialog(parent) {
    setObjectName("ViewDataForm");
    setWindowTitle("View Data");
    auto* layout = new QVBoxLayout(this);
    auto* navigator = new QToolBar(this);
    navigator->setObjectName("navData");
    // Words beside the arrows: the style's arrows are dark glyphs that vanish on dark palettes.
    navigator->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    struct TNav {
        const char* Name;
        QString Text;
        QStyle::StandardPixmap Icon;
        const char* Theme;
    };
    // Array order fixes the index Go receives: 0 first, 1 prior, 2 next, 3 last.
    const TNav navs[] = {{"btnFirst", tr("First"), QStyle::SP_MediaSkipBackward, "go-first"},
                         {"btnPrior", tr("Prior"), QStyle::SP_MediaSeekBackward, "go-previous"},
                         {"btnNext", tr("Next"), QStyle::SP_MediaSeekForward, "go-next"},
                         {"btnLast", tr("Last"), QStyle::SP_MediaSkipForward, "go-last"}};
    for (int i = 0; i < 4; ++i) {
        QAction* a = navigator->addAction(ThemeIcon(navs[i].Theme, navs[i].Icon), navs[i].Text);
        a->setObjectName(navs[i].Name);
        connect(a, &QAction::triggered, this, [this, i] { Go(i); });
    }
    navigator->addSeparator();
    FCount = new QLabel(this);
    FCount->setObjectName("lblRecordCount");
    FCount->setContentsMargins(8, 0, 0, 0);
    navigator->addWidget(FCount);
    layout->addWidget(navigator);
    FGrid = new QTableView(this);
    FGrid->setObjectName("grdData");
    FGrid->setAccessibleName("Rows");
    FGrid->setAlternatingRowColors(true);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->verticalHeader()->setDefaultSectionSize(FGrid->fontMetrics().height() + 6);
    layout->addWidget(FGrid, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName("btnClose");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    FModel = new TQueryModel(connection, this);
    FModel->FetchRows = 50;
    FModel->SpecificOptions = {{"FetchAll", "False"}};
    FGrid->setModel(FModel);
    ShowNullsInGrid(FGrid);
    resize(820, 520);
}

TViewDataForm::~TViewDataForm() = default;

void TViewDataForm::OpenData(const std::string& sql, bool canCount) {
    FModel->Open(sql, canCount);
    // The label stays blank when counting was not asked for or failed, since both leave
    // RecordCount at -1.
    FCount->setText(FModel->RecordCount() >= 0 ? QString::number(FModel->RecordCount()) + " Records" : QString());
    for (int c = 0; c < FModel->columnCount(); ++c) {
        FGrid->resizeColumnToContents(c);
        if (FGrid->columnWidth(c) > 200) FGrid->setColumnWidth(c, 200);
    }
}

void TViewDataForm::ShowData(const std::string& sql, bool canCount) {
    OpenData(sql, canCount);
    exec();
    // Closing after the modal loop releases the rows and the query while the dialog object may
    // live on.
    FModel->Close();
}

// Keeps the current column and moves to the target row; with no current cell it starts from row 0,
// column 0.
void TViewDataForm::Go(int where) {
    QModelIndex current = FGrid->currentIndex();
    int column = current.isValid() ? current.column() : 0;
    int row = current.isValid() ? current.row() : 0;
    switch (where) {
        case 0: row = 0; break;
        case 1: row = qMax(0, row - 1); break;
        case 2:
            // Next from the last loaded row fetches another page first; at the true end the row
            // stays on the last one.
            if (row + 1 >= FModel->rowCount() && FModel->canFetchMore({})) FModel->fetchMore({});
            row = qMin(FModel->rowCount() - 1, row + 1);
            break;
        case 3:
            while (FModel->canFetchMore({})) FModel->fetchMore({});
            row = FModel->rowCount() - 1;
            break;
    }
    // An empty result gives row -1 and leaves the selection as it was.
    if (row < 0) return;
    FGrid->setCurrentIndex(FModel->index(row, column));
    FGrid->scrollTo(FModel->index(row, column));
}
