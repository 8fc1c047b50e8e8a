/*
 * A table view for query results together with its vertical header. TRecNoHeader shows each row's
 * record number; whenever paintSection meets a number wider than the widest so far, it grows the
 * stored width and asks the grid to lay itself out again. TPanDBGrid keeps a selection mode in
 * SelectOptions, and clicks on column titles, record numbers, cells and the corner set that mode.
 * CopyText reads the mode to build tab- and CRLF-separated text for Copy, and Paste writes the
 * clipboard into one field of the current row.
 */
#include "ui/sql/PanDBGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QPainter>
#include <QTimer>

#include "ui/sql/SqlResultModel.h"
#include "ui/UiUtil.h"

TRecNoHeader::TRecNoHeader(TPanDBGrid* grid) : QHeaderView(Qt::Vertical, grid), FGrid(grid) {
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setSectionsClickable(true);
    setHighlightSections(true);
}

int TRecNoHeader::WidthFor(qint64 recNo) const {
    // For example, 1234 in a 9-point font needs 4 * 9 + 11 = 47 pixels.
    int digits = static_cast<int>(QString::number(recNo).size());
    int points = QFontInfo(font()).pointSize();
    // pointSize is -1 for a font sized in pixels, so 9 is used instead.
    if (points <= 0) points = 9;
    return digits * points + 11;
}

QSize TRecNoHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    // The hint's width is always the widest width seen so far, whatever the base class suggests.
    s.setWidth(FWidest);
    return s;
}

void TRecNoHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    // Rows count from 0 and record numbers from 1, so row 99 needs room for "100".
    int need = WidthFor(logicalIndex + 1);
    if (need > FWidest) {
        // FWidest is mutable so that this const paint method can raise it.
        FWidest = need;
        // Not while painting: the grid lays itself out once this paint is done.
        QTimer::singleShot(0, FGrid, [grid = FGrid] { grid->Relayout(); });
    }
}

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
    // The options point back to this grid.
    SelectOptions.Grid = this;
    FHeader = new TRecNoHeader(this);
    setVerticalHeader(FHeader);
    setAlternatingRowColors(true);
    ShowNullsInGrid(this);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    // Each row is the font's height plus 6 pixels.
    FHeader->setDefaultSectionSize(fontMetrics().height() + 6);
    // Clicking a title, a record number, a cell or the corner chooses what Copy takes.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TPanDBGrid::SelectColumn);
    connect(FHeader, &QHeaderView::sectionClicked, this, [this](int row) {
        // The current column is kept. When there is no current index, column() is -1 and becomes
        // 0.
        setCurrentIndex(model()->index(row, qMax(0, currentIndex().column())));
        SelectCurrentRow();
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        SelectCell(index);
        emit CellClicked(index);
    });
    // The corner button is found as the first QAbstractButton child; without one, the corner click
    // selects nothing.
    if (auto* corner = findChild<QAbstractButton*>())
        connect(corner, &QAbstractButton::clicked, this, &TPanDBGrid::SelectEverything);
}

TSqlResultModel* TPanDBGrid::ResultModel() const {
    return qobject_cast<TSqlResultModel*>(model());
}

void TPanDBGrid::ResetSelection() {
    SelectOptions.Mode = TDBGridSelectOptions::smNothing;
    SelectOptions.Column = -1;
    SelectOptions.Row = -1;
    // The header width drops back to 30, and updateGeometries lays the grid out with the narrower
    // header.
    FHeader->Reset();
    updateGeometries();
}

void TPanDBGrid::SelectColumn(int column) {
    SelectOptions.Mode = TDBGridSelectOptions::smColumn;
    SelectOptions.Column = column;
    SelectOptions.Row = -1;
    QModelIndex current = currentIndex();
    selectColumn(column);
    // The current row stays current.
    if (current.isValid())
        selectionModel()->setCurrentIndex(model()->index(current.row(), column), QItemSelectionModel::NoUpdate);
}

void TPanDBGrid::SelectCurrentRow() {
    QModelIndex current = currentIndex();
    // Without a current cell, the mode and the selection stay as they were.
    if (!current.isValid()) return;
    SelectOptions.Mode = TDBGridSelectOptions::smRow;
    SelectOptions.Row = current.row();
    SelectOptions.Column = -1;
    selectRow(current.row());
}

void TPanDBGrid::SelectCell(const QModelIndex& index) {
    if (!index.isValid()) return;
    SelectOptions.Mode = TDBGridSelectOptions::smCell;
    SelectOptions.Column = index.column();
    SelectOptions.Row = index.row();
    setCurrentIndex(index);
    // ClearAndSelect leaves exactly this one cell selected.
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
}

void TPanDBGrid::SelectEverything() {
    SelectOptions.Mode = TDBGridSelectOptions::smAll;
    SelectOptions.Column = -1;
    SelectOptions.Row = -1;
    selectAll();
}

QString TPanDBGrid::CopyText() {
    TSqlResultModel* m = ResultModel();
    // With no model or no rows, the result is empty in every mode.
    if (!m || m->rowCount() == 0) return {};
    const QString tab = "\t", crlf = "\r\n";
    QModelIndex current = currentIndex();
    // Row and cell copies use the current row, or row 0 when there is none.
    const int row = current.isValid() ? current.row() : 0;
    QString out;
    switch (SelectOptions.Mode) {
    case TDBGridSelectOptions::smColumn: {
        int c = SelectOptions.Column;
        if (c < 0 || c >= m->columnCount()) return {};
        // Every row is fetched first so the column is copied whole, not just the rows loaded so
        // far.
        m->FetchAll();
        out = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() + crlf;
        // The output is the column's title and then one value per line, each line ending in CRLF.
        for (int r = 0; r < m->rowCount(); ++r) out += m->Text(r, c) + crlf;
        break;
    }
    case TDBGridSelectOptions::smRow:
        // The row is copied as tab-separated values with no line ending.
        for (int c = 0; c < m->columnCount(); ++c) out += (c ? tab : QString()) + m->Text(row, c);
        break;
    case TDBGridSelectOptions::smCell: {
        // The selected column is used, or the current column when none is set.
        int c = SelectOptions.Column >= 0 ? SelectOptions.Column : current.column();
        if (c < 0) return {};
        out = m->Text(row, c);
        break;
    }
    case TDBGridSelectOptions::smAll:
        m->FetchAll();
        // The output is one title line and then one line per row, with tabs between fields and
        // CRLF after each line.
        for (int c = 0; c < m->columnCount(); ++c)
            out += (c ? tab : QString()) + m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        out += crlf;
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < m->columnCount(); ++c) out += (c ? tab : QString()) + m->Text(r, c);
            out += crlf;
        }
        break;
    default:
        // smNothing, or any other mode value, copies nothing.
        return {};
    }
    return out;
}

void TPanDBGrid::Copy() {
    TSqlResultModel* m = ResultModel();
    if (!m || m->rowCount() == 0 || SelectOptions.Mode == TDBGridSelectOptions::smNothing) return;
    // Fetching every row can take time, so a wait cursor shows and repainting stops until the text
    // is built.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setUpdatesEnabled(false);
    QString text = CopyText();
    setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    QApplication::clipboard()->setText(text);
}

void TPanDBGrid::Paste() {
    TSqlResultModel* m = ResultModel();
    QModelIndex current = currentIndex();
    if (!m || !current.isValid()) return;
    // The clipboard goes into the selected column of the current row, or into the current cell
    // when no column is set.
    int column = SelectOptions.Column >= 0 ? SelectOptions.Column : current.column();
    m->setData(m->index(current.row(), column), QApplication::clipboard()->text(), Qt::EditRole);
}
