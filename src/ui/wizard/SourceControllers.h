#pragma once
// The source pages' parts: the table part (schema, "Show Views", table), the query part
// (SQL editor, "Show Data"), the data grid around either (grdData, the first ten rows),
// and the schema choice of the table-set page (schema, "Show Views", ticked tables).
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TQuerySourceOptions;
class TSchemaChoiceOptions;
class TTableSourceOptions;

// Fills the data grid: one column per name, one row per sample row (one empty row when there
// are none), numbered from 1; column widths follow the names and values, at most 200.
void FillDataGrid(QTableWidget* grid, const std::vector<std::string>& names,
                  const std::vector<std::vector<std::string>>& rows);

class TTableSourceUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QLabel* lblSourceSchema = nullptr;
    QComboBox* cbbSourceSchema = nullptr;
    QCheckBox* chkShowViews = nullptr;
    QLabel* lblSourceTable = nullptr;
    QComboBox* cbbSourceTable = nullptr;
};

class TTableSourceController : public TSourceController {
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void InitUI() override;
    bool Validate() override;

private:
    TTableSourceOptions* Options() const;
    TTableSourceUIPackage* Package() const;
    void FillSchemas();
    // Lists the schema's tables (and views), keeping the chosen name when it is still there.
    void FillTables();
    void SchemaChanged(QObject* sender);
    // Chooses a name in a list; false when the list lacks it.
    static bool Choose(QComboBox* list, const std::string& name);
};

class TQuerySourceUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QPlainTextEdit* edtSql = nullptr;
    QPushButton* btnGetFields = nullptr;
    QCheckBox* chkWordWrap = nullptr;
};

class TQuerySourceController : public TSourceController {
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void InitUI() override;
    bool Validate() override;

private:
    TQuerySourceOptions* Options() const;
    TQuerySourceUIPackage* Package() const;
};

// The grid and the part of the item type's origin (table or query) that it shows.
class TShowDataSourceUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    TPartUIPackage* Origin();
    QTableWidget* grdData = nullptr;

private:
    std::unique_ptr<TPartUIPackage> FOrigin;
};

class TShowDataSourceController : public TSourceController {
public:
    void SetModel(TDataConvertModel* model) override;
    void InitUIForSubControllers() override;
    TSourceController* OriginController() const { return FOrigin.get(); }
    // Shows the source's columns and first rows as its last read found them.
    void RefreshData();

private:
    void CreateParts();
    std::unique_ptr<TSourceController> FOrigin;
};

class TSchemaChoiceUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QLabel* lblSourceSchema = nullptr;
    QComboBox* cbbSourceSchema = nullptr;
    QCheckBox* chkShowViews = nullptr;
    QTableWidget* grdTableList = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
};

class TSchemaChoiceController : public TDataConvertController {
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void InitUI() override;
    bool Validate() override;
    // The ticked names in grid order.
    QStringList TickedNames() const;

private:
    TSchemaChoiceOptions* Options() const;
    TSchemaChoiceUIPackage* Package() const;
    // The schema or the tick changed: the options list the tables again, all ticked.
    void ListChanged(QObject* sender);
    void FillGrid(const std::vector<std::string>& names, const std::vector<std::string>& ticked, bool tickAll);
    void TickAll(bool ticked);
};
