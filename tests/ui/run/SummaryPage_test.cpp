// The summary page: the "From : " / "To : " text, the row selection and the miscellaneous
// options with their controllers, as a user sets them and as a session loads them.
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

#include "db/DBLogon.h"
#include "db/DBObjectFactory.h"
#include "db/NameValueList.h"
#include "engine/DBConvertObjectFactory.h"
#include "platform/Folders.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "session/GlobalFactories.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/run/ConvertMiscController.h"
#include "ui/run/ConvertRowsSelectController.h"
#include "ui/run/SimpleSummaryDlg.h"

using namespace testsupport;
using namespace uitest;

namespace {
// The summary page with the row selection and miscellaneous parts bound to it.
struct TSummary {
    // The page is declared first so it exists when both packages bind to its widgets.
    TSimpleSummaryDlg page;
    TConvertRowsSelectUIPackage rowsPackage;
    TConvertMiscUIPackage miscPackage;
    TConvertRowsSelectController rows;
    TConvertMiscController misc;
    TConvertRowsSelectOptions rowsOptions;
    TConvertMiscOptions miscOptions;
    // Counts OnChange calls from both controllers; tests reset it before loads.
    int changes = 0;
    TSummary() {
        rowsPackage.Bind(&page);
        miscPackage.Bind(&page);
        // The models are set before the UI packages, and OnChange is hooked last, so nothing done
        // while wiring is counted.
        rows.SetModel(&rowsOptions);
        misc.SetModel(&miscOptions);
        rows.SetUIPackage(&rowsPackage);
        misc.SetUIPackage(&miscPackage);
        rows.OnChange = [this](QObject*) { ++changes; };
        misc.OnChange = [this](QObject*) { ++changes; };
        // The page is shown because isVisible is false for any widget whose window is hidden, and
        // the tests read the controllers' show and hide through it.
        page.show();
    }
    QComboBox* List() { return rowsPackage.cbbConvertRows; }
    bool BoxesShown() {
        return rowsPackage.edtConvertRows->isVisible() && rowsPackage.edtSkipRows->isVisible() &&
               rowsPackage.lblSkipRows->isVisible();
    }
};
}  // namespace

TEST(SummaryPage, FromAndToOfATableExport) {
    TempDir dir;
    MakeSqliteFile(dir.File("s.db"), "create table orders (n integer);");
    TDBObjectFactory db("SQLite");
    TNameValueList values;
    values.Add("database", dir.File("s.db"));
    db.GetLogon()->LogonFromParams(values);
    TTablomirSessionObjectFactory sessions;
    SourceDBObjectFactory = &db;
    SessionObjectFactory = &sessions;
    WriteFile(dir.File("s.uld"), "[Unload]\r\nConvertType=TableToExcel\r\nSourceType=Table\r\nDestType=Excel\r\n"
                                 "SourceTable=orders\r\nDestFile=" + dir.File("orders.xlsx") + "\r\nSheetName=Data\r\n");
    auto session = sessions.OpenSession(dir.File("s.uld"));
    TSimpleSummaryDlg page;
    page.LoadSession(session.get());
    QString text = page.findChild<QPlainTextEdit*>("memSummary")->toPlainText();
    // Describe joins its two lines with CRLF, but the text box reads them back joined by "\n", so
    // the expected text swaps the first CRLF for LF.
    std::string described = session->Describe();
    size_t br = described.find("\r\n");
    ASSERT_NE(br, std::string::npos);
    EXPECT_EQ(text.toStdString(), described.substr(0, br) + "\n" + described.substr(br + 2));
    QStringList lines = text.split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("From : ") && lines[0].contains("orders")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("To : ") && lines[1].contains("orders.xlsx")) << lines[1].toStdString();
    EXPECT_TRUE(page.findChild<QPlainTextEdit*>("memSummary")->isReadOnly());
    SourceDBObjectFactory = nullptr;
    SessionObjectFactory = nullptr;
}

TEST(SummaryPage, RowSelectionToAndFromTheOptions) {
    TSummary s;
    // On creation: "All", the range boxes hidden.
    EXPECT_EQ(s.List()->currentText(), "All");
    EXPECT_FALSE(s.rowsPackage.edtConvertRows->isVisible() || s.rowsPackage.edtSkipRows->isVisible() ||
                 s.rowsPackage.lblSkipRows->isVisible());
    // The user chooses "Part": the boxes show, every change marks the page changed.
    s.List()->setCurrentIndex(1);
    EXPECT_TRUE(s.BoxesShown());
    s.rowsPackage.edtConvertRows->setValue(7);
    s.rowsPackage.edtSkipRows->setValue(5);
    EXPECT_EQ(s.changes, 3);
    EXPECT_EQ(s.rowsOptions.LoadRowsType, "Part");
    EXPECT_EQ(s.rowsOptions.LoadRows, 7);
    EXPECT_EQ(s.rowsOptions.SkipRows, 5);
    // "All" keeps the rows to skip and stores no rows to load.
    s.List()->setCurrentIndex(0);
    EXPECT_FALSE(s.rowsPackage.edtConvertRows->isVisible());
    // Saving under "All" writes LoadRows as 0 but keeps SkipRows at 5 from the box.
    s.rows.SaveSessionOptions();
    EXPECT_EQ(s.rowsOptions.LoadRowsType, "All");
    EXPECT_EQ(s.rowsOptions.LoadRows, 0);
    EXPECT_EQ(s.rowsOptions.SkipRows, 5);

    struct TCase {
        const char* Type;
        int Load, Skip;
        const char* Shown;
        bool Boxes;
    };
    // Lowercase "part" still selects "Part", so the type is matched without case. "All" with Skip
    // 9 hides the boxes but still fills them.
    const TCase cases[] = {{"part", 10, 3, "Part", true}, {"All", 0, 9, "All", false}, {"Part", 1, 0, "Part", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        s.changes = 0;
        s.rowsOptions.LoadRowsType = c.Type;
        s.rowsOptions.LoadRows = c.Load;
        s.rowsOptions.SkipRows = c.Skip;
        // LoadAll copies the options into the widgets without firing OnChange.
        s.rows.LoadAll();
        EXPECT_EQ(s.List()->currentText().toStdString(), c.Shown);
        EXPECT_EQ(s.BoxesShown(), c.Boxes);
        EXPECT_EQ(s.rowsPackage.edtConvertRows->value(), c.Load);
        EXPECT_EQ(s.rowsPackage.edtSkipRows->value(), c.Skip);
        EXPECT_EQ(s.changes, 0);  // loading is no user input
    }
}

TEST(SummaryPage, MiscellaneousErrorLimitAndLogFile) {
    TempDir dir;
    TSummary s;
    // A new session proposes today's log file in the application-data folder.
    std::string today = GetAppDataFolder("Sheetmere") + QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log";
    EXPECT_EQ(s.miscPackage.edtLogFile->text().toStdString(), today);
    EXPECT_TRUE(s.miscPackage.edtLogFile->isReadOnly());
    EXPECT_EQ(s.miscPackage.edtErrorsToAllow->minimum(), 0);
    // Saving an untouched page stores the proposed log name in the options.
    s.misc.SaveSessionOptions();
    EXPECT_EQ(s.miscOptions.LogFile, today);

    s.miscOptions.ErrorsToAllow = 3;
    s.miscOptions.LogFile = dir.File("run.log");
    s.misc.LoadAll();
    EXPECT_EQ(s.miscPackage.edtErrorsToAllow->value(), 3);
    EXPECT_EQ(s.changes, 0);

    // An existing log file keeps its content; a name that cannot be created is refused.
    WriteFile(dir.File("old.log"), "kept\n");
    Messages().Clear();
    // Setting the text checks the file at once: an existing file is left unchanged and the option
    // follows immediately.
    s.miscPackage.edtLogFile->setText(QString::fromStdString(dir.File("old.log")));
    EXPECT_TRUE(Messages().Texts.empty());
    EXPECT_EQ(ReadFile(dir.File("old.log")), "kept\n");
    EXPECT_EQ(s.miscOptions.LogFile, dir.File("old.log"));
    std::string bad = dir.File("no/such/folder/x.log");
    // A path in a missing folder gives the message with the system error text and clears the
    // field.
    s.miscPackage.edtLogFile->setText(QString::fromStdString(bad));
    EXPECT_EQ(Messages().Last().toStdString(),
              "Can not create log file \"" + bad + "\": No such file or directory, please select another file.");
    EXPECT_TRUE(s.miscPackage.edtLogFile->text().isEmpty());
    s.misc.SaveSessionOptions();
    EXPECT_EQ(s.miscOptions.LogFile, dir.File("old.log"));  // the option keeps the previous name
    // The spin box writes to the model directly, without SaveSessionOptions.
    s.miscPackage.edtErrorsToAllow->setValue(12);
    EXPECT_EQ(s.miscOptions.ErrorsToAllow, 12);
}
