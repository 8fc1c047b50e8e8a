#pragma once
// The column map of the spreadsheet target pages: which source columns are written, under
// which names, with which date format, NullIf text and numeric mark (grid "grdFields",
// "Select All", "Select None", and on the set page the switch "cbMapColumns").
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "ui/pages/TargetPageRules.h"
#include "ui/wizard/ControllerRoles.h"
#include "ui/wizard/UIPackage.h"

class QAbstractButton;
class QCheckBox;
class QTableWidget;
class TFileDateFormatMatcher;

class TFieldMapUIPackage : public TPartUIPackage {
public:
    void Bind(QWidget* form) override;
    QTableWidget* Grid = nullptr;
    QAbstractButton* SelectAll = nullptr;
    QAbstractButton* SelectNone = nullptr;
    QCheckBox* MapColumns = nullptr;  // only on the set page
};

// Calls back when a widget is shown (the map is read when the user sees it).
class TShowWatcher : public QObject {
public:
    TShowWatcher(QWidget* widget, std::function<void()> onShow);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> FOnShow;
};

class TColumnMapView : public TDataConvertView {
public:
    // Grid columns.
    enum { colInclude, colSource, colDest, colDateFormat, colNullIf, colNumeric, colCount };
    explicit TColumnMapView(TFieldMapUIPackage& package);

    // The drop-down entries of "Date Format": "Not A Date" and the parser's formats; the
    // column is hidden when the parser knows none.
    void SetDateFormats(const std::vector<std::string>& formats);
    void ShowRows(const TColumnMapRows& rows);
    TColumnMapRows Rows() const;
    void SetAllIncluded(bool included);
    bool HasSwitch() const { return FPackage.MapColumns != nullptr; }
    bool MapColumns() const;
    void SetMapColumns(bool on);
    bool Validate() override;
    // Runs before the rows are checked (a changed source is read first).
    std::function<void()> BeforeValidate;

private:
    TFieldMapUIPackage& FPackage;
    QStringList FFormats;
};

class TFileColumnMapController : public TFieldMapController {
public:
    void InitUI() override;
    void LoadSessionOptions() override;
    void SaveSessionOptions() override;
    void RefreshFromSource() override;

    TColumnMapView* MapView() const { return static_cast<TColumnMapView*>(View()); }
    // Reads the source's columns and sample rows when it changed since the grid was filled.
    void FillIfStale();

private:
    const TFileDateFormatMatcher* Matcher() const;
    std::string SourceKey() const;
    std::string FFilledFor;  // the source the grid shows
    bool FFilled = false;
    std::unique_ptr<TShowWatcher> FWatcher;
};
