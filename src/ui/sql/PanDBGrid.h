#pragma once
// The result grid of the SQL window: record numbers in the row header (the column widens
// as longer numbers are drawn and never narrows), selection of a column, a row, a cell or
// everything, and copying and pasting in those terms.
#include <QHeaderView>
#include <QTableView>

class TPanDBGrid;
class TSqlResultModel;

struct TDBGridSelectOptions {
    enum TMode { smNothing = 0, smColumn = 1, smRow = 2, smCell = 3, smAll = 4 };
    TPanDBGrid* Grid = nullptr;
    int Mode = smNothing;
    int Column = -1;  // the selected column, -1 for none
    int Row = -1;     // the selected row, -1 for none
};

// The row header: each row's record number at the left, in a width that only grows.
class TRecNoHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TRecNoHeader(TPanDBGrid* grid);
    int WidestWidth() const { return FWidest; }
    // The width a record number needs: its digits times the font's point size, plus 11.
    int WidthFor(qint64 recNo) const;
    void Reset() { FWidest = 30; }
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TPanDBGrid* FGrid;
    mutable int FWidest = 30;
};

class TPanDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TPanDBGrid(QWidget* parent = nullptr);
    TDBGridSelectOptions SelectOptions;
    TRecNoHeader* RecNoHeader() const { return FHeader; }
    TSqlResultModel* ResultModel() const;

    void SelectColumn(int column);
    void SelectCurrentRow();
    void SelectCell(const QModelIndex& index);
    void SelectEverything();
    void ResetSelection();
    // The text Copy puts on the clipboard for the selection ("" when nothing is selected or
    // there are no rows); reads every row first for a column or everything.
    QString CopyText();
    void Copy();
    // The clipboard's text into the selected field of the current row.
    void Paste();
    // Lays the grid out again (the row header grew).
    void Relayout() { updateGeometries(); }

signals:
    // A cell was clicked (the window opens the text viewer for long and binary values).
    void CellClicked(const QModelIndex& index);

private:
    TRecNoHeader* FHeader;
};
