#pragma once
// The item map page of sessions with one target per table (grid "grdTables": Include,
// Source Item with its "..." viewer button, Destination Item, Fields, Result, Rows; "Select
// All", "Select None"), its controller and the column controllers that shape the grid for
// the source and destination kinds.
#include <string>
#include <vector>

#include "ui/pages/TargetPageRules.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class QAbstractButton;
class QTableWidget;
class TNToNItemMapOptions;

class TItemMapUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QTableWidget* Grid = nullptr;
    QAbstractButton* SelectAll = nullptr;
    QAbstractButton* SelectNone = nullptr;
};

class TItemMapView : public TDataConvertView {
public:
    enum { colInclude, colSourceItem, colDestItem, colFields, colResult, colRows, colCount };
    explicit TItemMapView(TItemMapUIPackage& package);

    void ShowRows(const TItemMapRows& rows);
    TItemMapRows Rows() const;
    void SetAllIncluded(bool included);
    // "please select items" when no row is included.
    bool Validate() override;
    // Hides a column and gives half its width to "Source Item", the other half to the next
    // column to its right.
    void HideColumn(int column);
    // What the "..." button of a row does (nothing by default).
    std::function<void(const std::string& item)> OnViewItem;
    TItemMapUIPackage& Package() { return FPackage; }

private:
    void SetSourceCell(int row, const std::string& name);
    TItemMapUIPackage& FPackage;
};

// Many tables, one target each: the map's included items in grid order.
class TNToNItemMapController : public TItemMapController {
public:
    void SetModel(TDataConvertModel* model) override;
    void InitUI() override;
    void InitUIForSubControllers() override;
    void LoadSessionOptions() override;
    void SaveSessionOptions() override;
    // The items chosen on the table-set page fill the grid, each included.
    void RefreshFromSource() override;

    TNToNItemMapOptions* Options() const;
    TItemMapView* MapView() const { return static_cast<TItemMapView*>(View()); }

private:
    void CreateColumnControllers();
    bool FColumnsMade = false;
};

// The base of the controllers of the item map's columns: they shape the page's grid.
class TItemMapColumnController : public TDataConvertController {
public:
    TItemMapView* MapView() const;
    TNToNItemMapOptions* Options() const;
    void SetMapController(TNToNItemMapController* map) { FMap = map; }

protected:
    TNToNItemMapController* FMap = nullptr;
};

// Tables: every listed item is included (no "Include" column, no select buttons), and the
// "..." button opens the table in the data viewer.
class TTableItemMapSourceColumnController : public TItemMapColumnController {
public:
    void InitUI() override;
};

// Spreadsheet destinations name no destination item and no fields: both columns hidden.
class TFileItemMapDestColumnController : public TItemMapColumnController {
public:
    bool HideDestItem = true;
    bool HideFields = true;
    void InitUI() override;
};

class TNullItemMapFiledsConfigColumnController : public TItemMapColumnController {};
