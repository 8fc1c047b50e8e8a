/*
 * Holds a query's rows as text cells for a grid, reading them BatchRows at a time as the view asks
 * through canFetchMore and fetchMore, or all at once through FetchAll. An edit goes into FEdits
 * under its row and column, and data, Text and IsNull show it in place of the fetched cell, which
 * stays as read. ApplyUpdates reads the remaining rows and turns each edited row into one
 * TRowChange holding every old value and the new ones. It passes these to TRowUpdater and copies
 * the edits into the cells only once that returns.
 */
#include "ui/sql/SqlResultModel.h"

#include <QBrush>
#include <QFont>
#include <QPalette>
#include <QApplication>

#include "app/Logger.h"
#include "db/RowUpdater.h"
#include "db/UniQuery.h"
#include "ui/UiUtil.h"

namespace {

// These kinds keep their cell text as hexadecimal and go back to the database as bytes.
bool IsBinary(TFieldType type) {
    return type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftOraBlob;
}

// Reads digit pairs as bytes, so "4aF0" gives 0x4A and 0xF0; a character that is not a hex digit
// counts as 0.
std::string HexToBytes(const std::string& hex) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return 0;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    // The loop stops before a lone last digit: "ABC" yields only the byte from "AB".
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1]));
    return out;
}

}  // namespace

TSqlResultModel::TSqlResultModel(QObject* parent) : QAbstractTableModel(parent) {}

TSqlResultModel::~TSqlResultModel() = default;

void TSqlResultModel::Clear() {
    beginResetModel();
    FQuery = nullptr;
    FFields.clear();
    FRows.clear();
    FEdits.clear();
    FMore = false;
    endResetModel();
}

void TSqlResultModel::Attach(TUniQuery* query) {
    Clear();
    // An inactive query, or one that returns no rows, leaves the model empty after the Clear
    // above.
    if (!query || !query->Active() || !query->IsQuery()) return;
    beginResetModel();
    FQuery = query;
    FFields = query->Cursor()->Fields();
    FMore = !query->Eof();
    endResetModel();
    // The first batch is read here, so the grid has rows without waiting for the view to ask.
    if (FMore) fetchMore({});
}

std::vector<TSqlResultModel::TRow> TSqlResultModel::ReadRows(int count) {
    std::vector<TRow> rows;
    const int n = static_cast<int>(FFields.size());
    TNativeValue native;
    // A negative count reads to the end, as FetchAll needs; the loop also stops when the query is
    // gone.
    for (int r = 0; (count < 0 || r < count) && FQuery && !FQuery->Eof(); ++r) {
        TRow row(n);
        for (int i = 0; i < n; ++i) {
            TField& f = FQuery->Fields(i);
            f.AsNative(native);
            TCell& cell = row[i];
            switch (native.Kind) {
            // continue skips the binary override and AsString, so a NULL cell keeps empty text
            // whatever its field type.
            case TNativeValue::nvNull: cell.Kind = TParamValue::pvNull; continue;
            case TNativeValue::nvInteger: cell.Kind = TParamValue::pvInteger; break;
            case TNativeValue::nvFloat: cell.Kind = TParamValue::pvFloat; break;
            case TNativeValue::nvText: cell.Kind = TParamValue::pvText; break;
            }
            if (IsBinary(FFields[i].DataType)) cell.Kind = TParamValue::pvBytes;
            cell.Text = f.AsString();
        }
        rows.push_back(std::move(row));
        FQuery->Next();
    }
    // FMore stays true only when count rows were read and the query still has more.
    if (!FQuery || FQuery->Eof()) FMore = false;
    return rows;
}

void TSqlResultModel::AddRows(std::vector<TRow>&& rows) {
    if (rows.empty()) return;
    int first = static_cast<int>(FRows.size());
    // Appends after the current last row: 100 rows plus a batch of 100 inserts rows 100 to 199.
    beginInsertRows({}, first, first + static_cast<int>(rows.size()) - 1);
    for (auto& r : rows) FRows.push_back(std::move(r));
    endInsertRows();
}

bool TSqlResultModel::canFetchMore(const QModelIndex& parent) const {
    // Refused while busy, so a scroll during FetchAll or ApplyUpdates does not read the query at
    // the same time.
    return !parent.isValid() && FMore && !IsBusy();
}

void TSqlResultModel::fetchMore(const QModelIndex& parent) {
    if (parent.isValid() || !FMore || IsBusy()) return;
    std::vector<TRow> rows;
    try {
        rows = ReadRows(BatchRows);
    } catch (const std::exception& e) {
        FMore = false;
        GlobalLog().Error(e.what());
        ShowError(nullptr, Q(e.what()));
    }
    AddRows(std::move(rows));
}

void TSqlResultModel::FetchAll() {
    if (!FMore) return;
    std::vector<TRow> rows;
    RunBusy([&] { rows = ReadRows(-1); });
    AddRows(std::move(rows));
}

bool TSqlResultModel::IsNull(int row, int column) const {
    // An edit wins over the fetched cell; an edit holding nullopt means NULL.
    auto it = FEdits.find({row, column});
    if (it != FEdits.end()) return !it->second.has_value();
    return FRows[row][column].Kind == TParamValue::pvNull;
}

QString TSqlResultModel::Text(int row, int column) const {
    auto it = FEdits.find({row, column});
    if (it != FEdits.end()) return it->second ? Q(*it->second) : QString();
    return Q(FRows[row][column].Text);
}

int TSqlResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TSqlResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FFields.size());
}

QVariant TSqlResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(FRows.size())) return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: {
        QString t = Text(index.row(), index.column());
        // A long value shows its first line in the cell; the text viewer shows all.
        if (role == Qt::DisplayRole && t.size() > 2000) t = t.left(2000) + QChar(0x2026);
        return t;
    }
    case Qt::FontRole:
        // Edited cells show in italics until they are posted or cancelled.
        if (FEdits.count({index.row(), index.column()})) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case kNullRole:
        return IsNull(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return IsNumericFieldType(FFields[index.column()].DataType) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                                    : QVariant();
    default:
        return {};
    }
}

bool TSqlResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.row() >= static_cast<int>(FRows.size())) return false;
    QString text = value.toString();
    // An unchanged text is refused, except an empty text on a non-NULL cell: clearing a cell that
    // held an empty string still records NULL.
    if (text == Text(index.row(), index.column()) && !(text.isEmpty() && !IsNull(index.row(), index.column())))
        return false;
    // An emptied cell holds NULL.
    std::optional<std::string> v;
    if (!text.isEmpty()) v = S(text);
    const TCell& old = FRows[index.row()][index.column()];
    // Returning to the fetched value drops the edit: "5" changed to "7" and then back to "5"
    // leaves no change.
    bool same = v ? (old.Kind != TParamValue::pvNull && old.Text == *v) : old.Kind == TParamValue::pvNull;
    if (same)
        FEdits.erase({index.row(), index.column()});
    else
        FEdits[{index.row(), index.column()}] = v;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TSqlResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

QVariant TSqlResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section < static_cast<int>(FFields.size()) ? Q(FFields[section].Name) : QVariant();
    // Rows are numbered from 1.
    return section + 1;  // the record number
}

int TSqlResultModel::ChangedRows() const {
    int n = 0, last = -1;
    // The map is ordered by row and then column, so one row's edits are adjacent: edits at (2,0),
    // (2,3) and (5,1) count 2 rows.
    for (const auto& [key, value] : FEdits)
        if (key.first != last) ++n, last = key.first;
    return n;
}

TParamValue TSqlResultModel::ParamOf(const TCell& cell, const TFieldDef&) const {
    TParamValue p;
    p.Kind = cell.Kind;
    p.Text = cell.Kind == TParamValue::pvBytes ? HexToBytes(cell.Text) : cell.Text;
    return p;
}

void TSqlResultModel::ApplyUpdates(TUniConnection& connection) {
    if (FEdits.empty()) return;
    // Every row is read first, because FQuery is then released for the caller to close.
    FetchAll();
    FQuery = nullptr;  // done with: the caller closes it
    std::vector<TRowChange> changes;
    int last = -1;
    for (const auto& [key, value] : FEdits) {
        if (key.first != last) {
            last = key.first;
            TRowChange change;
            // Old takes each column's fetched value, not its edit, so every column of the row is
            // given as it was read.
            for (size_t i = 0; i < FFields.size(); ++i) change.Old.push_back(ParamOf(FRows[key.first][i], FFields[i]));
            changes.push_back(std::move(change));
        }
        TParamValue v;
        if (value) {
            // A binary field takes its new value as hexadecimal text, as it is shown.
            bool binary = IsBinary(FFields[key.second].DataType);
            v.Kind = binary ? TParamValue::pvBytes : TParamValue::pvText;
            v.Text = binary ? HexToBytes(*value) : *value;
        }
        changes.back().New.emplace_back(key.second, v);
    }
    std::vector<TFieldDef> fields = FFields;
    // If Apply raises, the exception leaves here, before the loop below, so the cells and FEdits
    // stay as they were.
    RunBusy([&] {
        TRowUpdater updater(connection, fields);
        updater.Apply(changes);
    });
    // Written: the new values are the rows' values now.
    for (const auto& [key, value] : FEdits) {
        TCell& cell = FRows[key.first][key.second];
        if (!value) {
            cell.Kind = TParamValue::pvNull;
            cell.Text.clear();
        } else {
            // A binary cell keeps pvBytes, so its new hex text is still read as bytes; other cells
            // become text.
            if (cell.Kind != TParamValue::pvBytes) cell.Kind = TParamValue::pvText;
            cell.Text = *value;
        }
    }
    FEdits.clear();
    // The whole table is signalled because any cell may lose its italics.
    if (!FRows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TSqlResultModel::CancelUpdates() {
    if (FEdits.empty()) return;
    FEdits.clear();
    if (!FRows.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}
