/*
 * Drives four wizards through their pages against the database the source factory is connected to:
 * one table, one query, similar tables into one sheet, and tables each into a sheet of their own.
 * At each step the current page is resized and handed to `save` with a name for the step, and the
 * caller decides what to do with it. While it runs, the global session and convert factories point
 * at local ones, with the convert factory on the source database's connection, and the previous
 * ones are put back at the end. Each wizard is built from a convert type, shown from its first
 * page and moved on with its Next button; controls are looked up by object name on the page that
 * is current at that moment.
 */
#include "ui/wizard/WizardShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "engine/DBConvertObjectFactory.h"
#include "db/DBObjectFactory.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "ui/UiTestSupport.h"
#include "ui/UiUtil.h"
#include "ui/wizard/ConvertWizard.h"
#include "ui/wizard/SessionWindowFactory.h"

using namespace uitest;

namespace {
// Only the current page is searched, so a control can be found only after the Next that shows its
// page.
template <class T>
T* Control(TConvertWizard* w, const char* name) {
    return FindControl<T>(w->CurrentPage(), name);
}
// Events are processed after the click so the next page is current before its controls are looked
// up.
void Next(TConvertWizard* w) {
    QTest::mouseClick(w->CurrentPage()->NextButton(), Qt::LeftButton);
    ProcessEvents(2);
}
void Choose(QComboBox* list, const char* text) { list->setCurrentIndex(list->findText(text)); }
// Ticks exactly the rows whose name in column 1 is listed and unticks every other row.
void Tick(QTableWidget* grid, const QStringList& names) {
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->item(r, 0)->setCheckState(names.contains(grid->item(r, 1)->text()) ? Qt::Checked : Qt::Unchecked);
}
}  // namespace

void ShootWizards(const std::string& folder, const std::function<void(QWidget*, const QString&)>& save) {
    TTablomirSessionObjectFactory sessions;
    TDBConvertObjectFactory convert;
    // The convert factory uses the source factory's connection, so the shots show the database
    // that is already open.
    convert.SetConnection(SourceDBObjectFactory->Connection());
    // The global factories are saved so they can be put back once the last wizard is done; the
    // wizards built below run while the globals point at the local factories.
    TConvertSessionObjectFactory* savedSessions = SessionObjectFactory;
    TDBConvertObjectFactory* savedConvert = SourceConvertObjectFactory;
    SessionObjectFactory = &sessions;
    SourceConvertObjectFactory = &convert;
    TSessionWindowFactory factory(sessions);
    // Every shot is taken at 900 by 620, after events are processed so the page is laid out and
    // painted.
    auto shoot = [&](TConvertWizard* w, const QString& name) {
        w->CurrentPage()->resize(900, 620);
        ProcessEvents(3);
        save(w->CurrentPage(), name);
    };
    const QString out = QString::fromStdString(folder);

    {  // One table.
        auto w = factory.NewWizard(TConvertTypeOptions::FromConvertType("TableToExcel"));
        w->ShowFirstPage();
        Choose(Control<QComboBox>(w.get(), "cbbSourceTable"), "orders");
        shoot(w.get(), "wizard-table-1-source");
        Next(w.get());
        Control<QLineEdit>(w.get(), "edtFileName")->setText(out + "/orders.xlsx");
        Control<QComboBox>(w.get(), "cbbSheetName")->setCurrentText("Orders");
        // The third field is unticked on the target page, so the shot shows a field left out.
        Control<QTableWidget>(w.get(), "grdFields")->item(2, 0)->setCheckState(Qt::Unchecked);
        shoot(w.get(), "wizard-table-2-target");
        Next(w.get());
        // The summary is set to convert part of the rows, 100 of them.
        Choose(Control<QComboBox>(w.get(), "cbbConvertRows"), "Part");
        Control<QSpinBox>(w.get(), "edtConvertRows")->setValue(100);
        shoot(w.get(), "wizard-table-3-summary");
        Next(w.get());
        shoot(w.get(), "wizard-table-4-run");
        w->CloseOthers(nullptr);
    }
    {  // One query.
        auto w = factory.NewWizard(TConvertTypeOptions::FromConvertType("QueryToExcel"));
        w->ShowFirstPage();
        Control<QPlainTextEdit>(w.get(), "edtSql")->setPlainText(
            "select c.name as customer, c.city, count(o.id) as orders, sum(o.amount) as total\n"
            "from customers c left join orders o on o.customer_id = c.id\n"
            "group by c.id, c.name, c.city\norder by total desc");
        // The query is run so the source shot shows its rows in the grid.
        QTest::mouseClick(Control<QPushButton>(w.get(), "btnGetFields"), Qt::LeftButton);
        shoot(w.get(), "wizard-query-1-source");
        Next(w.get());
        Control<QLineEdit>(w.get(), "edtFileName")->setText(out + "/customers.xlsx");
        Control<QComboBox>(w.get(), "cbbSheetName")->setCurrentText("Top customers");
        shoot(w.get(), "wizard-query-2-target");
        Next(w.get());
        // The query tour ends at the summary page, with no run shot.
        shoot(w.get(), "wizard-query-3-summary");
        w->CloseOthers(nullptr);
    }
    {  // Similar tables into one sheet.
        auto w = factory.NewWizard(TConvertTypeOptions::FromConvertType("TableSetToExcel"));
        w->ShowFirstPage();
        // Only the two sales tables are ticked, so only they go into the one sheet.
        Tick(Control<QTableWidget>(w.get(), "grdTableList"), {"sales_2023", "sales_2024"});
        shoot(w.get(), "wizard-similar-1-source-set");
        Next(w.get());
        Control<QLineEdit>(w.get(), "edtFileName")->setText(out + "/sales.xlsx");
        Control<QComboBox>(w.get(), "cbbSheetName")->setCurrentText("Sales");
        shoot(w.get(), "wizard-similar-2-target");
        Next(w.get());
        shoot(w.get(), "wizard-similar-3-summary");
        Next(w.get());
        shoot(w.get(), "wizard-similar-4-run");
        w->CloseOthers(nullptr);
    }
    {  // Tables each into a sheet of its own.
        auto w = factory.NewWizard(TConvertTypeOptions::FromConvertType("TableSetToExcelSet"));
        w->ShowFirstPage();
        Tick(Control<QTableWidget>(w.get(), "grdTableList"), {"customers", "products", "orders"});
        shoot(w.get(), "wizard-tables-1-source-set");
        Next(w.get());
        Control<QRadioButton>(w.get(), "rbXlsx")->setChecked(true);
        // One sheet per table in a single workbook; this wizard has a map page after the
        // destination page.
        Control<QRadioButton>(w.get(), "rbOneTableOneSheet")->setChecked(true);
        Control<QLineEdit>(w.get(), "edtFileName")->setText(out + "/shop.xlsx");
        shoot(w.get(), "wizard-tables-2-target-set");
        Next(w.get());
        shoot(w.get(), "wizard-tables-3-map");
        Next(w.get());
        shoot(w.get(), "wizard-tables-4-summary");
        Next(w.get());
        shoot(w.get(), "wizard-tables-5-run");
        w->CloseOthers(nullptr);
    }
    SessionObjectFactory = savedSessions;
    SourceConvertObjectFactory = savedConvert;
}
