#pragma once
// Rows of a query in a grid: the model that fetches them as the grid scrolls, the SQL child
// window of the main window, and the data viewer ("View Data").
#include <QAbstractTableModel>
#include <QDialog>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QTableView;
class TUniConnection;
class TUniQuery;

// The rows of one query, fetched FetchRows at a time when the view asks for more.
class TQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TQueryModel(TUniConnection* connection, QObject* parent = nullptr);
    ~TQueryModel() override;
    // Closes, sets the SQL and opens it (busy, the window painting); raises on failure.
    // countRecords asks the server for the row count first.
    void Open(const std::string& sql, bool countRecords);
    void Close();
    // The count of the open query; -1 when it was not counted.
    std::int64_t RecordCount() const { return FRecordCount; }
    bool IsQuery() const;
    std::int64_t RowsAffected() const;
    int FetchRows = 50;
    // Provider options of the query ("FetchAll").
    std::vector<std::pair<std::string, std::string>> SpecificOptions;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    TUniConnection* FConnection;  // borrowed
    std::unique_ptr<TUniQuery> FQuery;
    std::vector<QString> FColumns;
    std::vector<std::vector<QString>> FRows;
    std::vector<std::vector<bool>> FNulls;
    std::int64_t FRecordCount = -1;
    bool FMore = false;
};

// A SQL child window: the statement, Run (F5/F8), the grid and a status line.
class TQueryForm : public QWidget {
    Q_OBJECT
public:
    explicit TQueryForm(TUniConnection* connection, QWidget* parent = nullptr);
    void SetSql(const QString& sql);
    QString Sql() const;
    void Run();
    TQueryModel* Model() const { return FModel; }

private:
    QPlainTextEdit* FEditor;
    QTableView* FGrid;
    QLabel* FStatus;
    TQueryModel* FModel;
};

// "View Data": navigator, record count, grid and Close, on the source connection with
// "FetchAll" off and 50 rows per fetch.
class TViewDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TViewDataForm(TUniConnection* connection, QWidget* parent = nullptr);
    ~TViewDataForm() override;
    // Opens the text, fills the grid and shows the dialog modally; the query is closed after.
    void ShowData(const std::string& sql, bool canCount);
    // The same steps without the modal loop (the caller shows the dialog).
    void OpenData(const std::string& sql, bool canCount);
    TQueryModel* Model() const { return FModel; }

private:
    void Go(int row);
    QTableView* FGrid;
    QLabel* FCount;
    TQueryModel* FModel;
};
