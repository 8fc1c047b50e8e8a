// The SQL window driven as a user drives it, against a SQLite file and the test
// PostgreSQL server: queries, scripts, definitions, counting, copying, editing and errors.
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <cstdlib>

#include "db/DBObjectFactory.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "platform/Registry.h"
#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"
#include "ui/UiUtil.h"
#include "ui/sql/PanDBGrid.h"
#include "ui/sql/SqlForm.h"
#include "ui/sql/SqlMruList.h"
#include "ui/sql/SqlResultModel.h"

using namespace uitest;

namespace {

// The two back ends each parameterized test runs against; the instantiation below turns them into
// the "SQLite" and "PostgreSQL" name suffixes.
enum TDb { dbSqlite, dbPostgres };

// Each test gets its own connection, a three-row table and a new SQL window. SQLite gets a new
// file in the temp directory each time, so "items" needs no cleanup. On the shared PostgreSQL
// server the table name carries the process id and TearDown drops it.
class SqlFormTest : public ::testing::TestWithParam<TDb> {
protected:
    void SetUp() override {
        Messages().Clear();
        if (GetParam() == dbSqlite) {
            factory = std::make_unique<TDBObjectFactory>("SQLite");
            testsupport::MakeSqliteFile(dir.File("shop.db"), "select 1;");
            factory->Connection()->ProviderName = "SQLite";
            factory->Connection()->Database = dir.File("shop.db");
            table = "items";
        } else {
            const testsupport::TPgServer pg = testsupport::PostgresServer();
            // GTEST_SKIP returns from SetUp here, so factory stays null; TearDown's null check
            // relies on that.
            if (!pg.Found()) GTEST_SKIP() << "no PostgreSQL test server";
            factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
            TUniConnection* c = factory->Connection();
            c->ProviderName = "PostgreSQL";
            c->Server = pg.Host;
            // The port is kept as a string; atoi yields 0 for text that is not a number.
            c->Port = std::atoi(pg.Port.c_str());
            c->Database = pg.Db;
            c->Username = pg.User;
            c->Password = pg.Password;
            table = "sqlwin_items_" + std::to_string(getpid());
        }
        // Both helpers below use this connection, so it must be open before the table is made.
        factory->Connection()->Connect();
        const bool pg = GetParam() == dbPostgres;
        // The data column is bytea on PostgreSQL and blob on SQLite; only the text viewer test
        // fills it.
        Exec("create table " + table + " (id integer primary key, name varchar(40), qty integer, note text, data " +
             (pg ? "bytea" : "blob") + ")");
        Exec("insert into " + table + " values (1, 'Anna', 5, null, null)");
        Exec("insert into " + table + " values (2, 'Bert', 7, null, null)");
        // Row 3 has a NULL qty. Later checks rely on it: the copied row ends in an empty cell, and
        // an update of every row makes max(qty) 1.
        Exec("insert into " + table + " values (3, 'Cora', null, null, null)");
        // The form borrows the fixture's factory. TearDown destroys the form before the drop runs,
        // and the form is also destroyed before the factory it uses.
        form = std::make_unique<TSqlForm>(factory.get());
        form->resize(900, 600);
    }
    void TearDown() override {
        form.reset();
        if (factory && GetParam() == dbPostgres) Exec("drop table if exists " + table + ", " + table + "_big");
    }
    // Goes around the form, so setup and cleanup leave its grid, status and info panel untouched;
    // a script object lets one call hold several statements.
    void Exec(const std::string& sql) {
        TUniScript s(factory->Connection());
        s.SQL = sql;
        s.Execute();
    }
    std::string Value(const std::string& sql) {
        TUniQuery q(factory->Connection());
        q.SQL = sql;
        q.Open();
        std::string v = q.Eof() ? "<none>" : q.Fields(0).IsNull() ? "<null>" : q.Fields(0).AsString();
        return v;
    }
    QString T(const std::string& text) { return QString::fromStdString(text); }
    // Replaces the whole editor text, so no earlier selection survives and the full text runs.
    void Run(const std::string& sql) {
        form->SetSqlText(T(sql));
        form->Run();
    }
    // Asks the form for its model on every call, because a run can leave a different model behind;
    // the tests fetch m again after each Run for the same reason.
    QString Cell(int row, int column) { return form->Model()->Text(row, column); }
    QLabel* PostError() { return form->findChild<QLabel*>("lblPostError"); }

    testsupport::TempDir dir;
    std::unique_ptr<TDBObjectFactory> factory;
    std::unique_ptr<TSqlForm> form;
    std::string table;
};

// Matches only the timing number, allowing decimal points or commas and exponents, so the check
// does not depend on how the number is formatted.
const QRegularExpression kSeconds("^[0-9.,eE-]+$");

TEST_P(SqlFormTest, RunsQueriesAndScripts) {
    // Blanks and upper case: a query; the grid shows its rows and the status its count.
    Run("  \n SELECT id, name FROM " + table + " ORDER BY id");
    // A query shows the grid, so the information panel stays hidden.
    EXPECT_FALSE(form->InfoShown());
    ASSERT_EQ(form->Model()->rowCount(), 3);
    EXPECT_EQ(Cell(2, 1), "Cora");
    // The status holds two parts split by two spaces: the record count, then the time.
    QStringList status = form->StatusText().split("  ");
    ASSERT_EQ(status.size(), 2) << form->StatusText().toStdString();
    EXPECT_EQ(status[0], "3 record(s)");
    EXPECT_TRUE(status[1].endsWith(" second(s)"));

    // Only the selection runs when there is one.
    std::string text = "update " + table + " set qty = 0;\nselect name from " + table + " where id = 2";
    form->SetSqlText(T(text));
    // Selects from the start of the second line onward, so only the select runs; the qty read
    // below shows the update on the first line did not.
    form->Editor()->setSelection(1, 0, 1, static_cast<int>(text.size()));
    form->Run();
    ASSERT_EQ(form->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "Bert");
    EXPECT_EQ(Value("select qty from " + table + " where id = 1"), "5");

    // Anything else is a script: affected rows and seconds in the information panel.
    Run("update " + table + " set qty = 1;\nupdate " + table + " set qty = 2 where id < 3;");
    EXPECT_TRUE(form->InfoShown());
    EXPECT_FALSE(form->InfoIsError());
    QStringList lines = form->InfoText().split('\n');
    ASSERT_EQ(lines.size(), 2) << form->InfoText().toStdString();
    // Worked number: the first update touches all 3 rows and the second touches ids 1 and 2, so
    // the total is 3 + 2 = 5.
    EXPECT_EQ(lines[0], "5 Affected");
    EXPECT_TRUE(lines[1].endsWith(" seconds. "));
    // chopped(10) removes the 10 characters of " seconds. ", so what remains must be the number
    // alone.
    EXPECT_TRUE(kSeconds.match(lines[1].chopped(10)).hasMatch()) << lines[1].toStdString();
    // A script run leaves the status bar empty.
    EXPECT_EQ(form->StatusText(), "");

    // A text starting with WITH runs as a script; its rows still fill the grid.
    Run("with a as (select name from " + table + " where id = 3) select name from a");
    EXPECT_FALSE(form->InfoShown());
    ASSERT_EQ(form->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "Cora");
}

// Each insert adds 500 rows, so four inserts give 2000. Progress is shown only at whole thousands:
// 1000 and 2000 appear, but 1500 does not.
TEST_P(SqlFormTest, ShowsAffectedRowsEveryThousand) {
    Exec("create table " + table + "_big (n integer)");
    // Both forms produce the numbers 1 to 500: a generated series on PostgreSQL and a recursive
    // CTE on SQLite.
    const std::string insert = GetParam() == dbPostgres
        ? "insert into " + table + "_big select generate_series(1, 500);\n"
        : "insert into " + table + "_big with recursive c(n) as (select 1 union all select n + 1 from c where n < 500) "
          "select n from c;\n";
    QStringList seen;
    auto* info = form->findChild<QPlainTextEdit*>("memInfo");
    // Keeps every text the panel passes through, because the final text replaces the
    // "Executing..." progress lines.
    QObject::connect(info, &QPlainTextEdit::textChanged, [&] { seen << info->toPlainText(); });
    Run(insert + insert + insert + insert);
    EXPECT_TRUE(seen.contains("Executing... 1000 Affected"));
    EXPECT_TRUE(seen.contains("Executing... 2000 Affected"));
    EXPECT_FALSE(seen.contains("Executing... 1500 Affected"));
    EXPECT_TRUE(form->InfoText().startsWith("2000 Affected\n")) << form->InfoText().toStdString();
}

TEST_P(SqlFormTest, DefinitionsAndPlaceholders) {
    // DEFINE with blanks around "=", then the use: runs with 2 in its place.
    Run("DEFINE n = 2\nselect name from " + table + " where id = &&n");
    ASSERT_EQ(form->Model()->rowCount(), 1) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(0, 0), "Bert");

    // What no definition gives is asked for.
    QString prompt;
    // Answers the modal dialog named "Set Value" that the run opens: it records the prompt, types
    // 3 and accepts.
    OnModal([&](QWidget* d) {
        prompt = d->findChild<QLabel*>()->text();
        d->findChild<QLineEdit*>()->setText("3");
        static_cast<QDialog*>(d)->accept();
    }, "Set Value");
    Run("select name from " + table + " where id = &&k");
    EXPECT_EQ(prompt, "Enter value for \"k\"");
    ASSERT_EQ(form->Model()->rowCount(), 1);
    // The typed 3 selects row 3.
    EXPECT_EQ(Cell(0, 0), "Cora");
}

TEST_P(SqlFormTest, ACountThatFailsRunsAgainWithoutCounting) {
    // The statement opens, but wrapped in a count its comment after ";" breaks it.
    Run("select id from " + table + " order by id; -- every item");
    // The fallback hides the counting failure completely: no panel and no red.
    EXPECT_FALSE(form->InfoShown()) << form->InfoText().toStdString();
    EXPECT_FALSE(form->InfoIsError());
    EXPECT_EQ(form->Model()->rowCount(), 3);
    // Counting is switched off for the rerun, so the status carries only the time.
    EXPECT_FALSE(form->CountingOn());
    EXPECT_FALSE(form->StatusText().contains("record(s)"));
    EXPECT_TRUE(form->StatusText().endsWith(" second(s)"));
    // The next run counts again.
    Run("select id from " + table);
    EXPECT_TRUE(form->StatusText().startsWith("3 record(s)  "));
}

TEST_P(SqlFormTest, ErrorsShowInRed) {
    Run("select * from no_such_table");
    EXPECT_TRUE(form->InfoShown());
    EXPECT_TRUE(form->InfoIsError());
    QStringList lines = form->InfoText().split('\n');
    // Error text comes first and the affected count sits on the line before the last.
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("no_such_table")) << lines[0].toStdString();
    EXPECT_EQ(lines[lines.size() - 2], "0 Affected");
    auto* info = form->findChild<QPlainTextEdit*>("memInfo");
    // QColor gives hue 0 for red. Black is achromatic and gives -1, which is why the later check
    // uses "not 0".
    EXPECT_EQ(info->palette().color(QPalette::Text).hue(), 0);

    // A failing statement stops the script: what came before it stays done, nothing after.
    Run("update " + table + " set qty = 1;\nupdate no_such_table set x = 1;\nupdate " + table + " set qty = 2;");
    EXPECT_TRUE(form->InfoIsError());
    lines = form->InfoText().split('\n');
    ASSERT_GE(lines.size(), 4) << form->InfoText().toStdString();
    EXPECT_TRUE(lines[0].contains("no_such_table"));
    // A blank line separates the error text from the count.
    EXPECT_EQ(lines[lines.size() - 3], "");
    EXPECT_EQ(lines[lines.size() - 2], "3 Affected");
    EXPECT_EQ(Value("select max(qty) from " + table), "1");

    // A good run is black again.
    Run("update " + table + " set qty = 3");
    EXPECT_FALSE(form->InfoIsError());
    EXPECT_NE(info->palette().color(QPalette::Text).hue(), 0);
}

TEST_P(SqlFormTest, CopiesInTheFormsOfTheSelection) {
    Run("select id, name, qty from " + table + " where id >= 2 order by id");
    TPanDBGrid* grid = form->Grid();
    // The current cell is row 1 (Cora), column 0.
    grid->setCurrentIndex(form->Model()->index(1, 0));
    struct Case { const char* what; std::function<void()> select; QString text; };
    // Each kind of selection copies in its own format. Everything copies with the header row,
    // tab-separated and ending each line in CRLF. A column copies its header and then its values.
    // A row copies without header or line end. A cell copies only its text. With nothing selected
    // the clipboard is left alone, so it still holds "before".
    const Case cases[] = {
        {"nothing", [&] { grid->ResetSelection(); }, "before"},
        {"all", [&] { grid->SelectEverything(); }, "id\tname\tqty\r\n2\tBert\t7\r\n3\tCora\t\r\n"},
        {"column", [&] { emit grid->horizontalHeader()->sectionClicked(1); }, "name\r\nBert\r\nCora\r\n"},
        {"row", [&] { emit grid->verticalHeader()->sectionClicked(0); }, "2\tBert\t7"},
        {"cell", [&] { emit grid->clicked(form->Model()->index(1, 1)); }, "Cora"},
    };
    for (const auto& c : cases) {
        // Reset for every case, so "before" proves that copying with nothing selected changed
        // nothing.
        QApplication::clipboard()->setText("before");
        c.select();
        form->findChild<QAction*>("actCopy")->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), c.text) << c.what;
    }
    // Copying a column or everything keeps the current row.
    grid->setCurrentIndex(form->Model()->index(1, 2));
    grid->SelectEverything();
    grid->Copy();
    EXPECT_EQ(grid->currentIndex().row(), 1);

    // Paste sets the selected field of the current row (a held change).
    emit grid->clicked(form->Model()->index(0, 1));
    QApplication::clipboard()->setText("Bertha");
    form->findChild<QAction*>("actPaste")->trigger();
    EXPECT_EQ(Cell(0, 1), "Bertha");
    EXPECT_TRUE(form->Model()->HasChanges());
}

TEST_P(SqlFormTest, EditsAreHeldUntilPostedAndWrittenWhole) {
    Run("select id, name, qty from " + table + " order by id");
    TSqlResultModel* m = form->Model();
    auto* post = form->findChild<QAction*>("btnPost");
    // Post stays disabled until the model holds a change.
    EXPECT_FALSE(post->isEnabled());
    // Quotes, a semicolon and a comment marker; reading it back unchanged shows it was stored as
    // one value.
    const QString hostile = "Bea's \"x\"; drop table t --";
    ASSERT_TRUE(m->setData(m->index(1, 1), hostile));
    ASSERT_TRUE(m->setData(m->index(1, 2), QString()));  // emptied: NULL
    EXPECT_TRUE(post->isEnabled());
    EXPECT_EQ(Value("select name from " + table + " where id = 2"), "Bert");  // held, not written
    post->trigger();
    // On failure the post error label's text is printed with the assertion.
    EXPECT_FALSE(m->HasChanges()) << PostError()->text().toStdString();
    EXPECT_EQ(PostError()->text(), "");
    EXPECT_EQ(Value("select name from " + table + " where id = 2"), S(hostile));
    EXPECT_EQ(Value("select qty from " + table + " where id = 2"), "<null>");

    // A post with a failing row writes nothing, shows the error in red and keeps the changes.
    Run("select id, name, qty from " + table + " order by id");
    m = form->Model();
    ASSERT_TRUE(m->setData(m->index(0, 1), "Annabel"));
    // Row 3 now carries row 1's key, so its write fails; the Annabel change is not stored either,
    // as the reads below show.
    ASSERT_TRUE(m->setData(m->index(2, 0), "1"));  // the key of the first row
    post->trigger();
    EXPECT_TRUE(m->HasChanges());
    EXPECT_FALSE(PostError()->text().isEmpty());
    EXPECT_EQ(PostError()->palette().color(QPalette::WindowText).hue(), 0);
    EXPECT_TRUE(form->InfoIsError());
    EXPECT_FALSE(form->InfoShown());  // the grid stays in front with its changes
    EXPECT_EQ(Value("select name from " + table + " where id = 1"), "Anna");
    // Row 3 still exists under its old key.
    EXPECT_EQ(Value("select count(*) from " + table + " where id = 3"), "1");
    // Cancel drops them.
    form->findChild<QAction*>("btnCancel")->trigger();
    EXPECT_FALSE(m->HasChanges());
    // Cancel also puts the grid back to the stored value.
    EXPECT_EQ(Cell(0, 1), "Anna");
}

TEST_P(SqlFormTest, TextViewerShowsLongTextAndBytes) {
    // 150 characters, long enough that the click opens the viewer.
    Exec("update " + table + " set note = '" + std::string(150, 'x') + "' where id = 1");
    Exec(GetParam() == dbPostgres ? "update " + table + " set data = '\\xdeadbeef'::bytea where id = 2"
                                  : "update " + table + " set data = x'deadbeef' where id = 2");
    Run("select note, data from " + table + " order by id");
    emit form->Grid()->clicked(form->Model()->index(1, 0));  // NULL: nothing to show
    // Until something is shown there is no viewer at all.
    EXPECT_EQ(form->TextViewer(), nullptr);
    emit form->Grid()->clicked(form->Model()->index(0, 0));
    ASSERT_NE(form->TextViewer(), nullptr);
    EXPECT_TRUE(form->TextViewer()->isVisible());
    EXPECT_EQ(form->TextViewer()->windowTitle(), "Text");
    auto* text = form->TextViewer()->findChild<QPlainTextEdit*>("memText");
    EXPECT_EQ(text->toPlainText(), QString(150, 'x'));
    // The same viewer is reused: the edit found earlier now shows the blob as upper-case hex.
    emit form->Grid()->clicked(form->Model()->index(1, 1));
    EXPECT_EQ(text->toPlainText(), "DEADBEEF");
}

INSTANTIATE_TEST_SUITE_P(Databases, SqlFormTest, ::testing::Values(dbSqlite, dbPostgres),
                         [](const auto& info) { return info.param == dbSqlite ? "SQLite" : "PostgreSQL"; });

// Only SQLite below: what is the window's own work, the same on every database.
class SqlFormSqliteTest : public SqlFormTest {};

TEST_P(SqlFormSqliteTest, RowsComeAsTheGridScrollsAndRecordNumbersOnlyWiden) {
    // 5000 rows, more than the first read brings in.
    Run("select n from (with recursive c(n) as (select 1 union all select n + 1 from c where n < 5000) "
        "select n from c)");
    TSqlResultModel* m = form->Model();
    EXPECT_LT(m->rowCount(), 5000);  // not every row read to open
    EXPECT_TRUE(m->canFetchMore({}));
    TPanDBGrid* grid = form->Grid();
    // Showing the grid and grabbing it forces a paint; only painted rows are measured for the
    // record-number width.
    form->show();
    ProcessEvents();
    grid->grab();
    ProcessEvents();
    // The width measured while only the first rows are painted.
    const int narrow = grid->RecNoHeader()->WidestWidth();
    EXPECT_GE(narrow, 30);
    while (m->canFetchMore({})) m->fetchMore({});
    ASSERT_EQ(m->rowCount(), 5000);
    grid->scrollToBottom();
    ProcessEvents();
    grid->grab();
    ProcessEvents();
    const int wide = grid->RecNoHeader()->WidestWidth();
    // At the bottom the widest number is 5000, so the header is exactly as wide as 5000 needs.
    EXPECT_EQ(wide, grid->RecNoHeader()->WidthFor(5000));
    EXPECT_GT(wide, narrow);
    EXPECT_GE(grid->verticalHeader()->width(), wide);
    grid->scrollToTop();
    ProcessEvents();
    grid->grab();
    ProcessEvents();
    // After scrolling back to small numbers the width does not shrink.
    EXPECT_EQ(grid->RecNoHeader()->WidestWidth(), wide);
    EXPECT_GE(grid->verticalHeader()->width(), wide);
}

TEST_P(SqlFormSqliteTest, OpensSavesAndRemembersFiles) {
    const QString file = T(dir.File("report.sql"));
    form->SetSqlText("select * from items");
    ASSERT_TRUE(form->SaveFile(file));
    // Saving reports itself through the message log, naming the file in quotes.
    EXPECT_EQ(Messages().Last(), "Sql File \"" + file + "\" Saved");
    form->ClearText();
    EXPECT_EQ(form->SqlText(), "");
    // Save is disabled while the editor is empty.
    EXPECT_FALSE(form->findChild<QAction*>("actSaveSql")->isEnabled());
    ASSERT_TRUE(form->LoadFile(file));
    EXPECT_EQ(form->SqlText(), "select * from items");
    // A new list object already has the loaded file first.
    EXPECT_EQ(TSqlMruList().Items().front(), S(file));
    form->findChild<QAction*>("actWordWrap")->trigger();
    EXPECT_EQ(form->Editor()->wrapMode(), QsciScintilla::WrapWord);
    // F8 and F5 run.
    EXPECT_TRUE(form->findChild<QAction*>("actRun")->shortcuts().contains(QKeySequence(Qt::Key_F8)));
    EXPECT_TRUE(form->findChild<QAction*>("actRun")->shortcuts().contains(QKeySequence(Qt::Key_F5)));
    // Stop is disabled while nothing is running.
    EXPECT_FALSE(form->findChild<QAction*>("actStop")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Window, SqlFormSqliteTest, ::testing::Values(dbSqlite),
                         [](const auto&) { return std::string("SQLite"); });

}  // namespace
