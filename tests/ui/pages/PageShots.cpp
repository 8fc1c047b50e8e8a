/*
 * Builds the three spreadsheet target pages on fresh sessions, fills their controls with demo
 * values, shows each at 980 by 700 and hands it to save under a fixed name. ShootTargetPages first
 * points the global session and convert factories at local ones and restores the caller's
 * factories at the end, so every session made inside comes from the local session factory. The
 * convert factory shares the connection of SourceDBObjectFactory. Each block makes its own
 * session, page, packages and controllers. It binds the packages to the page before handing them
 * to a controller, and only then sets widget values.
 */
#include "ui/pages/PageShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <cstdlib>

#include "db/DBObjectFactory.h"
#include "engine/DBConvertObjectFactory.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/ConvertTypeOptions.h"
#include "session/GlobalFactories.h"
#include "session/ItemMapOptions.h"
#include "session/SourceSetChoiceOptions.h"
#include "session/TableSourceOptions.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/pages/ExcelDestSetContainController.h"
#include "ui/pages/FileColumnMapController.h"
#include "ui/pages/FileDestController.h"
#include "ui/pages/ItemMapController.h"
#include "ui/pages/TargetPages.h"

namespace {
// Step lists passed to SetSteps with the index of the page shown: the single page is step 1 of
// kOneToOne, the set page step 1 and the item map step 2 of kManyToMany.
const std::vector<TWizardStep> kOneToOne = {
    {"Source", "Open Source"}, {"Target", "Set Target"}, {"Summary", "Summary"}, {"Convert", "Convert Data"}};
const std::vector<TWizardStep> kManyToMany = {{"Open Source", "Open Source Set"},
                                              {"Target", "Set Target Set"},
                                              {"Map", "Map Items"},
                                              {"Summary", "Summary"},
                                              {"Convert", "Convert Data"}};

// Asks whichever SessionObjectFactory is current, so it must be called after the swap in
// ShootTargetPages for the session to come from the local factory.
std::unique_ptr<TConvertSession> NewSession(const char* convertType) {
    return SessionObjectFactory->NewSession(TConvertTypeOptions::FromConvertType(convertType));
}
}  // namespace

void ShootTargetPages(const std::string& homeFolder, const std::function<void(QWidget*, const QString&)>& save) {
    // The pages' folders (Documents, export_tables) are the tour's home's.
    const std::string documents = homeFolder + "/Documents";
    // The local factories live on the stack for the whole function, and the globals point at them
    // until the restore at the end; every session below ends inside its own block, before that
    // restore.
    TTablomirSessionObjectFactory sessions;
    TDBConvertObjectFactory convert;
    // The connection is taken from the source database factory as it stands, so a source database
    // must already be logged on when this runs.
    convert.SetConnection(SourceDBObjectFactory->Connection());
    // Kept so the caller's factories are put back after the three pages.
    TConvertSessionObjectFactory* savedSessions = SessionObjectFactory;
    TDBConvertObjectFactory* savedConvert = SourceConvertObjectFactory;
    SessionObjectFactory = &sessions;
    SourceConvertObjectFactory = &convert;

    {
        // One table added as a sheet to last month's report.
        const std::string book = documents + "/monthly-report.xlsx";
        // Prepares the workbook before the page sees its path: the script gets the path as its
        // first argument, creates the Documents folder if missing and writes sheets Summary, Notes
        // and Data.
        testsupport::RunPython("import sys, os, openpyxl\nos.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)\n"
                               "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Summary'; ws['A1'] = 'Month'\n"
                               "wb.create_sheet('Notes'); d = wb.create_sheet('Data'); d['A1'] = 'id'; wb.save(sys.argv[1])\n",
                               {book});
        auto session = NewSession("TableToExcel");
        // The cast relies on a TableToExcel session's source being table options; orders is set
        // both as table and as item name, the name the dest controller suggests file and sheet
        // from.
        auto* source = dynamic_cast<TTableSourceOptions*>(session->SourceSetOptions()->Source());
        source->TableOptions().SourceTable = "orders";
        source->SetItemName("orders");
        TSaveExcelDlg page;
        // Marks the page as step 1, Target, of the one-to-one list.
        page.SetSteps(kOneToOne, 1);
        page.setWindowTitle("Target");
        TFileDestUIPackage package;
        TFieldMapUIPackage fields;
        package.SetItemType("Excel");
        package.Bind(&page);
        // Both packages are bound before either is given to a controller, the same order the page
        // tests keep.
        fields.Bind(&page);
        TFileDestController dest;
        dest.SetItemType("Excel");
        // The file controller and the column map controller both work on the same dest options of
        // the session.
        dest.SetModel(session->DestSetOptions()->DestOptions());
        dest.SetUIPackage(&package);
        TFileColumnMapController map;
        map.SetSourceOptions(source);
        map.SetDestOptions(session->DestSetOptions()->DestOptions());
        map.SetUIPackage(&fields);
        // Lets the controller suggest file and sheet from the orders source; the lines below then
        // overwrite the file name with the prepared workbook.
        dest.RefreshFromSource(session->SourceSetOptions());
        package.FileName->setText(QString::fromStdString(book));
        // With replace off the page adds to the existing workbook and lists its sheets; the sheet
        // box then gets a new name typed in.
        page.findChild<QCheckBox*>("chkReplaceExistFile")->setChecked(false);
        page.findChild<QComboBox*>("cbbSheetName")->setEditText("Orders March");
        page.resize(980, 700);
        page.show();
        auto* grid = page.findChild<QTableWidget*>("grdFields");
        // Row 1 gets a new target name and row 2 is excluded, so the picture shows an edited map;
        // both rows must exist in the orders column map by now.
        grid->item(1, TColumnMapView::colDest)->setText("customer");
        grid->item(2, TColumnMapView::colInclude)->setCheckState(Qt::Unchecked);
        save(&page, "wizard-target-single");
    }
    {
        // Every table of a set into one workbook, the columns of similar tables mapped.
        auto session = NewSession("TableSetToExcelSet");
        // The set source takes the two sales tables as its selection, and ConfigItem(0) is called
        // before set->Source() is handed to the column map controller.
        auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
        dynamic_cast<TSchemaChoiceOptions*>(set->Choice())->ItemsOptions().SelectedItems = {"sales_2023", "sales_2024"};
        set->ConfigItem(0);
        TSaveExcelSetEnhanceDlg page;
        page.SetSteps(kManyToMany, 1);
        page.setWindowTitle("Target");
        TExcelDestSetContainUIPackage package;
        TFieldMapUIPackage fields;
        package.Bind(&page);
        fields.Bind(&page);
        TExcelDestSetContainController contain;
        // The contain controller works on the contain options reached through the N-item dest set;
        // the cast relies on a TableSetToExcelSet session having one.
        contain.SetModel(dynamic_cast<TNItemDestSetOptions*>(session->DestSetOptions())->Contain());
        contain.SetUIPackage(&package);
        TFileColumnMapController map;
        map.SetSourceOptions(set->Source());
        map.SetDestOptions(session->DestSetOptions()->DestOptions());
        map.SetUIPackage(&fields);
        // The layout radio, file name and format radio are set before show, the map-columns box
        // after it.
        page.findChild<QRadioButton*>("rbOneTableOneSheet")->setChecked(true);
        page.findChild<QLineEdit*>("edtFileName")->setText(QString::fromStdString(documents + "/sales.xls"));
        page.findChild<QRadioButton*>("rbXlsx")->setChecked(true);
        page.resize(980, 700);
        page.show();
        page.findChild<QCheckBox*>("cbMapColumns")->setChecked(true);
        save(&page, "wizard-target-set");
    }
    {
        // The item map page needs only a session whose selection lists the five tables.
        auto session = NewSession("TableSetToExcelSet");
        auto* set = dynamic_cast<TNItemSourceSetOptions*>(session->SourceSetOptions());
        dynamic_cast<TSchemaChoiceOptions*>(set->Choice())->ItemsOptions().SelectedItems = {
            "customers", "orders", "products", "sales_2023", "sales_2024"};
        TItemMapDlg page;
        page.SetSteps(kManyToMany, 2);
        page.setWindowTitle("Map");
        TItemMapUIPackage package;
        package.Bind(&page);
        TNToNItemMapController controller;
        // Convert type and model are set before the UI package, and RefreshFromSource comes last
        // so the grid is filled from the session's selection.
        controller.SetConvertType(session->ConvertTypeOptions());
        controller.SetModel(session->ItemMapOptions());
        controller.SetUIPackage(&package);
        controller.RefreshFromSource();
        page.resize(980, 700);
        page.show();
        save(&page, "wizard-item-map");
    }
    // Puts back the caller's factories; the local ones end with this function.
    SessionObjectFactory = savedSessions;
    SourceConvertObjectFactory = savedConvert;
}
