#pragma once
// Changed rows of a query's result written back to the table their fields come from: one
// UPDATE per row with every value bound as a parameter, all rows in one transaction.
#include <string>
#include <utility>
#include <vector>

#include "db/FieldTypes.h"
#include "db/UniProvider.h"

class TUniConnection;

struct TRowChange {
    std::vector<TParamValue> Old;                  // every field of the row as it was read
    std::vector<std::pair<int, TParamValue>> New;  // field index and its new value
};

class TRowUpdater {
public:
    // The fields of the result; where the provider knows only its keys of a field's table
    // they are named here.
    TRowUpdater(TUniConnection& connection, std::vector<TFieldDef> fields);
    // Writes every change or none: the first failure rolls all back and is raised. A row
    // must be found exactly once by its old values.
    void Apply(const std::vector<TRowChange>& changes);
    // The statement for one row and its parameters, in marker order.
    std::string UpdateSql(const TRowChange& change, std::vector<TParamValue>& params) const;

private:
    TUniConnection& FConnection;  // borrowed
    std::vector<TFieldDef> FFields;
};
