#pragma once
// The rows of a SQL window's query for its grid: fetched as the grid scrolls, changed in
// place (cached) and written back to the database together when the user posts them.
#include <QAbstractTableModel>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "db/FieldTypes.h"
#include "db/UniProvider.h"

class TUniConnection;
class TUniQuery;

class TSqlResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TSqlResultModel(QObject* parent = nullptr);
    ~TSqlResultModel() override;
    // Shows the rows of an open query (borrowed; the model reads it until Clear or until
    // every row is fetched). The first batch is read at once.
    void Attach(TUniQuery* query);
    void Clear();
    int BatchRows = 100;  // rows read per fetchMore

    bool AllFetched() const { return !FMore; }
    // Reads the rest of the rows (busy, the window painting).
    void FetchAll();
    const TFieldDef& Field(int column) const { return FFields[column]; }
    const std::vector<TFieldDef>& Fields() const { return FFields; }
    bool IsNull(int row, int column) const;
    QString Text(int row, int column) const;  // as shown: a changed value, "" for NULL

    // Cached changes: held here until Post writes them all or Cancel drops them.
    bool HasChanges() const { return !FEdits.empty(); }
    int ChangedRows() const;
    // Writes every changed row back in one transaction (raises; nothing is written then
    // and the changes stay). Every row is fetched first: the query must be done with.
    void ApplyUpdates(TUniConnection& connection);
    void CancelUpdates();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct TCell {
        std::string Text;  // a binary value's bytes in hexadecimal
        TParamValue::TKind Kind = TParamValue::pvNull;
    };
    using TRow = std::vector<TCell>;
    // Reads up to count rows from the query (no widget is touched: it may run on a worker).
    std::vector<TRow> ReadRows(int count);
    void AddRows(std::vector<TRow>&& rows);
    TParamValue ParamOf(const TCell& cell, const TFieldDef& field) const;

    TUniQuery* FQuery = nullptr;  // borrowed
    std::vector<TFieldDef> FFields;
    std::vector<TRow> FRows;
    bool FMore = false;
    // row, column -> new value (nullopt: NULL)
    std::map<std::pair<int, int>, std::optional<std::string>> FEdits;
};
