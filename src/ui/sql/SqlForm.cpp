/*
 * An SQL tab built from an editor with SQL highlighting and a stack that shows either an
 * information panel or the result grid. Run takes the selected text, or all of it, resolves
 * placeholders and then either runs the statements through FScript or opens a query in FQuery. A
 * query that fails is retried once on an invalid expression, and again without record counting
 * when the count fails. FScript uses FQuery as its data set, so rows from either path end up in
 * FQuery. Run then attaches FQuery to the TSqlResultModel shown in TPanDBGrid. Edits made in the
 * grid are held in the model until Post applies them or Cancel drops them. The form also loads and
 * saves .sql files and keeps the recent-file list.
 */
#include "ui/sql/SqlForm.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Logger.h"
#include "db/DBDictionary.h"
#include "db/DBObjectFactory.h"
#include "db/DefinedValuesParser.h"
#include "db/SqlRunText.h"
#include "db/UniConnection.h"
#include "db/UniQuery.h"
#include "db/UniScript.h"
#include "ui/UiUtil.h"
#include "ui/sql/PanDBGrid.h"
#include "ui/sql/SqlMruList.h"
#include "ui/sql/SqlResultModel.h"
#include "ui_SqlForm.h"

namespace {

// Run removes the first info line when it starts with this text. That covers both the initial line
// and the "Executing... N Affected" progress lines.
const char* const kExecuting = "Executing...";

// Red with the lightness of the text colour: readable on light and dark backgrounds.
QColor ErrorColor(const QColor& text) {
    // Hue 0 with saturation 200. Dark text (lightness below 128) gives lightness 80, and light
    // text gives 170.
    return QColor::fromHsl(0, 200, text.lightness() < 128 ? 80 : 170);
}

// Values of these field types always open the text viewer when clicked.
bool IsBinary(TFieldType type) {
    return type == ftBytes || type == ftVarBytes || type == ftBlob || type == ftOraBlob;
}

// Values of these types open the viewer only when they are long or span several lines.
bool IsMemo(TFieldType type) {
    return type == ftMemo || type == ftWideMemo || type == ftOraClob;
}

}  // namespace

TSqlForm::TSqlForm(TDBObjectFactory* factory, QWidget* parent)
    : QMainWindow(parent), FUi(std::make_unique<Ui::SqlForm>()), FFactory(factory) {
    FUi->setupUi(this);
    // Shown inside the main window's tab: no frame of its own.
    setWindowFlags(Qt::Widget);
    // With no factory, both the query and the script get a null connection.
    TUniConnection* connection = factory ? factory->Connection() : nullptr;
    FQuery = std::make_unique<TUniQuery>(connection);
    FQuery->SpecificOptions["FetchAll"] = "False";  // rows come as the grid needs them
    FQuery->TrimFixedChar = false;
    FQuery->QueryRecCount = true;
    // Rows are fetched 100 at a time.
    FQuery->FetchRows = 100;
    FScript = std::make_unique<TUniScript>(connection);
    // FScript uses FQuery as its data set, so a query run as a script leaves its rows in FQuery
    // for Run to show.
    FScript->DataSet = FQuery.get();
    FModel = new TSqlResultModel(this);
    Grid()->setModel(FModel);

    FUi->actOpenSql->setIcon(ThemeIcon("document-open", QStyle::SP_DialogOpenButton));
    FUi->actSaveSql->setIcon(ThemeIcon("document-save", QStyle::SP_DialogSaveButton));
    FUi->actClear->setIcon(ThemeIcon("edit-clear", QStyle::SP_DialogResetButton));
    FUi->actRun->setIcon(ThemeIcon("media-playback-start", QStyle::SP_MediaPlay));
    FUi->actStop->setIcon(ThemeIcon("media-playback-stop", QStyle::SP_MediaStop));
    FUi->actWordWrap->setIcon(ThemeIcon("format-text-wrap", QStyle::SP_ArrowForward));
    // Run has two shortcuts, F8 and F5.
    FUi->actRun->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    FUi->actRun->setToolTip("Execute (F8, F5)");
    FUi->actSaveSql->setShortcut(QKeySequence::Save);
    for (QAction* a : {FUi->actOpenSql, FUi->actSaveSql, FUi->actClear, FUi->actRun, FUi->actStop, FUi->actWordWrap}) {
        // These shortcuts fire only while focus is inside this form, so several SQL tabs do not
        // compete for the same keys.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    connect(FUi->actOpenSql, &QAction::triggered, this, &TSqlForm::OpenSqlFile);
    connect(FUi->actSaveSql, &QAction::triggered, this, &TSqlForm::SaveSql);
    connect(FUi->actClear, &QAction::triggered, this, &TSqlForm::ClearText);
    connect(FUi->actRun, &QAction::triggered, this, &TSqlForm::Run);
    connect(FUi->actWordWrap, &QAction::toggled, this, [this](bool on) {
        Editor()->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    });
    // The recent files drop down from the open button.
    if (auto* open = qobject_cast<QToolButton*>(FUi->tbSql->widgetForAction(FUi->actOpenSql))) {
        auto* recent = new QMenu(open);
        recent->setObjectName("mnuRecentSql");
        open->setMenu(recent);
        // Clicking the button opens a file, and its arrow drops down the recent list.
        open->setPopupMode(QToolButton::MenuButtonPopup);
        // The menu is rebuilt each time it opens, so it shows the list as it stands now.
        connect(recent, &QMenu::aboutToShow, this, &TSqlForm::FillRecentMenu);
    }
    FStatus = new QLabel(this);
    FStatus->setObjectName("lblStatus");
    statusBar()->addWidget(FStatus, 1);
    statusBar()->setSizeGripEnabled(false);

    BuildEditor();
    BuildGridActions();
    FUi->splSql->setStretchFactor(0, 2);
    FUi->splSql->setStretchFactor(1, 3);
    FUi->splSql->setSizes({180, 320});
    // The grid panel is in front until a run shows information.
    ShowGridPanel();
}

TSqlForm::~TSqlForm() {
    // The model is emptied before the query it was attached to is closed, in the same order as in
    // closeEvent and OpenQuery.
    FModel->Clear();
    FQuery->Close();
}

QsciScintilla* TSqlForm::Editor() const { return FUi->memSql; }
TPanDBGrid* TSqlForm::Grid() const { return FUi->grdData; }

void TSqlForm::BuildEditor() {
    QsciScintilla* e = Editor();
    auto* lexer = new QsciLexerSQL(e);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    // The editor's colours follow the palette so that dark themes stay readable.
    const QPalette pal = palette();
    const QColor base = pal.color(QPalette::Base), text = pal.color(QPalette::Text);
    // A base colour with lightness below 128 counts as a dark theme.
    const bool dark = base.lightness() < 128;
    lexer->setDefaultPaper(base);
    lexer->setDefaultColor(text);
    lexer->setPaper(base, -1);
    lexer->setColor(text, QsciLexerSQL::Default);
    lexer->setColor(text, QsciLexerSQL::Identifier);
    lexer->setColor(text, QsciLexerSQL::Operator);
    // Only dark themes get these colours; on light themes the lexer keeps its own.
    if (dark) {
        lexer->setColor(QColor(110, 170, 255), QsciLexerSQL::Keyword);
        lexer->setColor(QColor(120, 190, 120), QsciLexerSQL::Comment);
        lexer->setColor(QColor(120, 190, 120), QsciLexerSQL::CommentLine);
        lexer->setColor(QColor(120, 190, 120), QsciLexerSQL::CommentDoc);
        lexer->setColor(QColor(230, 170, 110), QsciLexerSQL::SingleQuotedString);
        lexer->setColor(QColor(230, 170, 110), QsciLexerSQL::DoubleQuotedString);
        lexer->setColor(QColor(120, 210, 200), QsciLexerSQL::Number);
    }
    e->setLexer(lexer);
    e->setUtf8(true);
    e->setAutoIndent(true);
    e->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    e->setTabWidth(4);
    // The horizontal scroll bar follows the longest line instead of a fixed width.
    e->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTH, 1);
    e->SendScintilla(QsciScintilla::SCI_SETSCROLLWIDTHTRACKING, 1);
    e->setMarginType(0, QsciScintilla::NumberMargin);
    e->setMarginLineNumbers(0, true);
    // The line-number margin is as wide as five zeros, which fits line numbers up to 99999.
    e->setMarginWidth(0, QFontMetrics(font).horizontalAdvance("00000"));
    // Margin 1 is hidden.
    e->setMarginWidth(1, 0);
    e->setMarginsBackgroundColor(pal.color(QPalette::Window));
    e->setMarginsForegroundColor(pal.color(QPalette::WindowText));
    e->setCaretForegroundColor(text);
    e->setSelectionBackgroundColor(pal.color(QPalette::Highlight));
    e->setSelectionForegroundColor(pal.color(QPalette::HighlightedText));
    e->setPaper(base);
    e->setColor(text);
    FUi->actSaveSql->setEnabled(false);
    // Save is enabled only while the editor holds text.
    connect(e, &QsciScintilla::textChanged, this, [this] { FUi->actSaveSql->setEnabled(!Editor()->text().isEmpty()); });
}

void TSqlForm::BuildGridActions() {
    TPanDBGrid* grid = Grid();
    FUi->actCopy->setIcon(ThemeIcon("edit-copy", QStyle::SP_FileDialogContentsView));
    FUi->actPaste->setIcon(ThemeIcon("edit-paste", QStyle::SP_FileDialogListView));
    FUi->actFont->setIcon(ThemeIcon("preferences-desktop-font", QStyle::SP_FileDialogDetailedView));
    FUi->actCopy->setShortcut(QKeySequence::Copy);
    FUi->actPaste->setShortcut(QKeySequence::Paste);
    for (QAction* a : {FUi->actFont, FUi->actCopy, FUi->actPaste}) {
        // Copy, Paste and Font fire only while the grid itself has focus, so the editor keeps its
        // own copy and paste.
        a->setShortcutContext(Qt::WidgetShortcut);
        grid->addAction(a);
    }
    connect(FUi->actCopy, &QAction::triggered, grid, &TPanDBGrid::Copy);
    connect(FUi->actPaste, &QAction::triggered, grid, &TPanDBGrid::Paste);
    connect(FUi->actFont, &QAction::triggered, this, [this] {
        bool ok = false;
        QFont f = QFontDialog::getFont(&ok, Grid()->font(), this, "Font");
        if (ok) Grid()->setFont(f);
    });
    // Each cell click goes to ShowTextViewer, which decides from the field type and length whether
    // to open it.
    connect(grid, &TPanDBGrid::CellClicked, this, &TSqlForm::ShowTextViewer);

    // The record navigator: moving, and posting or cancelling the held changes.
    QToolBar* nav = FUi->navData;
    nav->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    nav->setIconSize(QSize(16, 16));
    struct TNav { const char* Name; const char* Text; QStyle::StandardPixmap Icon; const char* Theme; };
    const TNav navs[] = {{"btnFirst", "First", QStyle::SP_MediaSkipBackward, "go-first"},
                         {"btnPrior", "Prior", QStyle::SP_MediaSeekBackward, "go-previous"},
                         {"btnNext", "Next", QStyle::SP_MediaSeekForward, "go-next"},
                         {"btnLast", "Last", QStyle::SP_MediaSkipForward, "go-last"}};
    // i selects the move: 0 First, 1 Prior, 2 Next, 3 Last.
    for (int i = 0; i < 4; ++i) {
        QAction* a = nav->addAction(ThemeIcon(navs[i].Theme, navs[i].Icon), navs[i].Text);
        a->setObjectName(navs[i].Name);
        connect(a, &QAction::triggered, this, [this, i] {
            TPanDBGrid* g = Grid();
            if (FModel->rowCount() == 0) return;
            QModelIndex cur = g->currentIndex();
            int column = cur.isValid() ? cur.column() : 0, row = cur.isValid() ? cur.row() : 0;
            if (i == 0) row = 0;
            if (i == 1) row = qMax(0, row - 1);
            if (i == 2) {
                // At the last fetched row, Next first fetches more. For example, with 100 rows
                // loaded and the current row at 99, the next batch arrives and row 100 becomes
                // current.
                if (row + 1 >= FModel->rowCount() && FModel->canFetchMore({})) FModel->fetchMore({});
                // Without more rows, Next stays on the last row.
                row = qMin(FModel->rowCount() - 1, row + 1);
            }
            if (i == 3) {
                // Last fetches every row, so it reaches the true last record.
                FModel->FetchAll();
                row = FModel->rowCount() - 1;
            }
            g->setCurrentIndex(FModel->index(row, column));
            g->scrollTo(FModel->index(row, column));
        });
    }
    nav->addSeparator();
    QAction* post = nav->addAction(ThemeIcon("dialog-ok-apply", QStyle::SP_DialogApplyButton), "Post");
    post->setObjectName("btnPost");
    post->setToolTip("Post Edit");
    QAction* cancel = nav->addAction(ThemeIcon("dialog-cancel", QStyle::SP_DialogCancelButton), "Cancel");
    cancel->setObjectName("btnCancel");
    cancel->setToolTip("Cancel Edit");
    connect(post, &QAction::triggered, this, &TSqlForm::Post);
    connect(cancel, &QAction::triggered, this, &TSqlForm::CancelChanges);
    FPostError = new QLabel(nav);
    FPostError->setObjectName("lblPostError");
    FPostError->setContentsMargins(8, 0, 4, 0);
    nav->addWidget(FPostError);
    // Post and Cancel are enabled only while the model holds changes. This is checked again on
    // every data change and model reset.
    auto enable = [this, post, cancel] {
        post->setEnabled(FModel->HasChanges());
        cancel->setEnabled(FModel->HasChanges());
    };
    connect(FModel, &QAbstractItemModel::dataChanged, this, enable);
    connect(FModel, &QAbstractItemModel::modelReset, this, enable);
    enable();
}

void TSqlForm::FillRecentMenu() {
    auto* open = qobject_cast<QToolButton*>(FUi->tbSql->widgetForAction(FUi->actOpenSql));
    if (!open || !open->menu()) return;
    QMenu* menu = open->menu();
    menu->clear();
    // The list is read fresh each time, and each entry opens its file through LoadFile.
    for (const auto& file : TSqlMruList().Items()) {
        QString name = Q(file);
        menu->addAction(name, this, [this, name] { LoadFile(name); });
    }
    // When the list is empty, a disabled entry keeps the menu from opening blank.
    if (menu->isEmpty()) menu->addAction("(no recent files)")->setEnabled(false);
}

QString TSqlForm::SqlText() const { return Editor()->text(); }

void TSqlForm::SetSqlText(const QString& text) { Editor()->setText(text); }

bool TSqlForm::LoadFile(const QString& fileName) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        ShowError(this, "Can not open \"" + fileName + "\": " + f.errorString());
        return false;
    }
    // The file is read as UTF-8.
    SetSqlText(QString::fromUtf8(f.readAll()));
    // The recent list stores the absolute path, so the same file opened through different paths is
    // stored as one path.
    TSqlMruList().Add(S(QFileInfo(fileName).absoluteFilePath()));
    RememberFolder("sql", fileName);
    return true;
}

bool TSqlForm::SaveFile(const QString& fileName) {
    QFile f(fileName);
    // A failure to open, write or flush shows the file's error text, and the recent list and
    // folder are left unchanged.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(SqlText().toUtf8()) < 0 || !f.flush()) {
        ShowError(this, "Can not save \"" + fileName + "\": " + f.errorString());
        return false;
    }
    f.close();
    TSqlMruList().Add(S(QFileInfo(fileName).absoluteFilePath()));
    RememberFolder("sql", fileName);
    ShowInfo(this, "Sql File \"" + fileName + "\" Saved");
    return true;
}

void TSqlForm::OpenSqlFile() {
    QString file = QFileDialog::getOpenFileName(this, "Open Sql File", LastFolder("sql"), "Sql file (*.sql)");
    if (!file.isEmpty()) LoadFile(file);
}

void TSqlForm::SaveSql() {
    if (SqlText().isEmpty()) return;
    QString file = QFileDialog::getSaveFileName(this, "Save Sql", LastFolder("sql"), "Sql file (*.sql)");
    if (file.isEmpty()) return;
    // A name without a suffix gets ".sql". For example, "report" becomes "report.sql", while
    // "report.txt" is kept as it is.
    if (QFileInfo(file).suffix().isEmpty()) file += ".sql";
    SaveFile(file);
}

void TSqlForm::ClearText() { Editor()->clear(); }

// ---- information panel and status ----------------------------------------------------

void TSqlForm::SetInfo(const QString& text, bool red) {
    // Empty text clears the panel instead of leaving one blank line.
    FInfoLines = text.isEmpty() ? QStringList() : text.split('\n');
    FInfoRed = red;
    ShowInfoLines();
}

void TSqlForm::AddInfo(const QString& line, bool red) {
    FInfoLines << line;
    // The colour is set for the whole panel, so the flag of the last line added colours every
    // line.
    FInfoRed = red;
    ShowInfoLines();
}

void TSqlForm::ShowInfoLines() {
    FUi->memInfo->setPlainText(FInfoLines.join('\n'));
    QPalette pal = FUi->memInfo->palette();
    QColor normal = palette().color(QPalette::Text);
    pal.setColor(QPalette::Text, FInfoRed ? ErrorColor(normal) : normal);
    FUi->memInfo->setPalette(pal);
}

QString TSqlForm::InfoText() const { return FUi->memInfo->toPlainText(); }
bool TSqlForm::InfoShown() const { return FUi->stkResult->currentWidget() == FUi->pnlInfo; }
QString TSqlForm::StatusText() const { return FStatus->text(); }
void TSqlForm::ShowInfoPanel() { FUi->stkResult->setCurrentWidget(FUi->pnlInfo); }
void TSqlForm::ShowGridPanel() { FUi->stkResult->setCurrentWidget(FUi->pnlGrid); }

QString TSqlForm::Seconds() const {
    // Elapsed milliseconds become seconds in the system locale. For example, 1500 ms shows as
    // "1.5", or "1,5" where the locale uses a decimal comma.
    return QLocale::system().toString(FStart.elapsed() / 1000.0, 'g', 15);
}

// ---- running ---------------------------------------------------------------------------

bool TSqlForm::ResolvePlaceholders() {
    // The parser works on the script's text and reports the placeholders still open.
    TDefinedValuesParser parser(*FScript);
    parser.Parse();
    for (const auto& name : parser.OpenPlaceholders()) {
        bool ok = false;
        QString value = QInputDialog::getText(this, "Set Value", "Enter value for \"" + Q(name) + "\"",
                                              QLineEdit::Normal, QString(), &ok);
        // A cancelled prompt sets the placeholder to an empty value, so the run goes on.
        FScript->Macros[name] = ok ? S(value) : std::string();
    }
    return true;
}

// Returns true once the query is open. On failure it returns false with the message, and
// countFailed is true only when the count itself threw.
bool TSqlForm::OpenQuery(const std::string& sql, std::string& message, bool& countFailed) {
    FModel->Clear();
    FQuery->Close();
    FQuery->SQL = sql;
    // Counting is set on each call, so a retry after a failed count opens without counting.
    FQuery->QueryRecCount = FCounting;
    countFailed = false;
    try {
        RunBusy([&] {
            FQuery->Open();
            if (FCounting && FQuery->IsQuery()) {
                try {
                    FQuery->RecordCount();
                } catch (...) {
                    countFailed = true;
                    // The count's error is rethrown so that the outer catch records its message
                    // and closes the query.
                    throw;
                }
            }
        });
        return true;
    } catch (const std::exception& e) {
        message = e.what();
        FQuery->Close();
        return false;
    }
}

void TSqlForm::RunScript(const std::string& sql) {
    // The define lines are stripped before the statements run.
    FScript->SQL = TDefinedValuesParser::WithoutDefineLines(sql);
    FScript->AfterExecute = [this](const std::string&, std::int64_t rows) {
        if (rows <= 0) return;
        FAffected += rows;
        // Progress shows only when the running total is an exact multiple of 1000, such as 1000 or
        // 2000.
        if (FAffected % 1000 != 0) return;
        QString text = "Executing... " + QString::number(FAffected) + " Affected";
        // The script runs beside the window's thread: the text is shown there, and seen.
        QMetaObject::invokeMethod(this, [this, text] { SetInfo(text, FInfoRed); }, Qt::BlockingQueuedConnection);
    };
    FScript->OnError = [this](const std::string& message, TUniScript::TErrorAction& action) {
        QString text = Q(message);
        QMetaObject::invokeMethod(this, [this, text] {
            AddInfo(text, true);
            AddInfo(QString(), true);
        }, Qt::BlockingQueuedConnection);
        // The script aborts at its first error, after the error and a blank line are added to the
        // panel.
        action = TUniScript::eaAbort;
    };
    bool counting = FCounting;
    try {
        RunBusy([&] {
            FScript->Execute();
            // When the script leaves an open query, it is counted.
            if (counting && FQuery->Active() && FQuery->IsQuery()) {
                try {
                    FQuery->RecordCount();
                } catch (const std::exception& e) {
                    GlobalLog().Debug(e.what());
                    // A failed count is logged at debug level and turns counting off for the
                    // status line.
                    counting = false;
                }
            }
        });
    } catch (const std::exception& e) {
        // A failure of the run itself goes into the panel in red, followed by a blank line.
        AddInfo(Q(e.what()), true);
        AddInfo(QString(), true);
    }
    FCounting = counting;
    // The callbacks capture this form, so they are cleared once the run is done.
    FScript->AfterExecute = nullptr;
    FScript->OnError = nullptr;
}

void TSqlForm::Run() {
    // 1: totals, clock, status and the first line.
    FAffected = 0;
    FStart.start();
    FStatus->clear();
    FPostError->clear();
    SetInfo(kExecuting, false);
    // 2: the selection or the whole text.
    QString text = Editor()->hasSelectedText() ? Editor()->selectedText() : Editor()->text();
    std::string sql = S(text);
    TDBDictionary* dictionary = FFactory ? FFactory->GetDictionary() : nullptr;
    // Without a dictionary, counting stays on.
    FCounting = dictionary ? dictionary->CanCountRecords(sql) : true;
    FModel->Clear();
    FQuery->Close();
    // Placeholder values from the previous run are cleared so they do not carry over.
    FScript->Macros.clear();
    // 3: the text as the script runs it, in the log.
    FScript->SQL = sql;
    GlobalLog().Info(sql);
    Editor()->viewport()->setCursor(Qt::BusyCursor);
    ShowInfoPanel();
    // 4: definitions and placeholders.
    ResolvePlaceholders();
    // The text is read back from the script, since the parser was given the script.
    sql = FScript->SQL;
    bool failedTwice = false;
    std::string secondMessage;
    if (!IsQueryText(sql)) {
        // 5: not a query: the statements run one by one.
        RunScript(sql);
    } else {
        // 6, 7: a query opens, counted unless counting is refused; a failed count opens it again
        // without counting.
        if (CountingRefused(sql)) FCounting = false;
        // Macros are expanded once here, and every retry below opens the same text.
        const std::string toRun = FScript->ExpandMacros(TDefinedValuesParser::WithoutDefineLines(sql));
        while (true) {
            std::string message;
            bool countFailed = false;
            if (OpenQuery(toRun, message, countFailed)) break;
            // An invalid expression is tried once more. Only when that fails too is the second
            // message shown in a dialog; the first message is not shown.
            if (IsInvalidExpression(message)) {
                if (!OpenQuery(toRun, secondMessage, countFailed)) failedTwice = true;
                break;
            }
            // A count that fails (with the server's messages, or any failure of the count
            // itself while the statement opened) runs again without counting.
            if (FCounting && (countFailed || IsCountFailure(message))) {
                // The loop runs again with counting off.
                FCounting = false;
                continue;
            }
            // Any other failure goes into the panel in red.
            AddInfo(Q(message), true);
            break;
        }
    }
    // 8: the cursor and the "Executing" line go; a second failure is shown.
    Editor()->viewport()->setCursor(Qt::IBeamCursor);
    // The executing line is removed only when it is still the first line.
    if (!FInfoLines.isEmpty() && FInfoLines.first().startsWith(kExecuting)) {
        FInfoLines.removeFirst();
        ShowInfoLines();
    }
    if (failedTwice) {
        GlobalLog().Error(secondMessage);
        ShowError(this, Q(secondMessage));
        // After a second failure the run ends here, and the grid is not shown.
        return;
    }
    // The rows may come from OpenQuery or from a query the script ran in FQuery.
    if (FQuery->Active() && FQuery->IsQuery()) {
        // 9: rows: the grid, its columns sized, the record count and the time.
        ShowGridPanel();
        Grid()->ResetSelection();
        FModel->Attach(FQuery.get());
        TPanDBGrid* grid = Grid();
        for (int c = 0; c < FModel->columnCount(); ++c) {
            grid->resizeColumnToContents(c);
            // Each column is sized to its contents, up to 200 pixels.
            if (grid->columnWidth(c) > 200) grid->setColumnWidth(c, 200);
        }
        QString status;
        // The record count shows only when counting is still on; a count that failed leaves only
        // the time.
        if (FCounting) status = QString::number(FQuery->RecordCount()) + " record(s)  ";
        FStatus->setText(status + Seconds() + " second(s)");
    } else {
        // 10: no rows: what the statements changed and the time.
        ShowInfoPanel();
        // Both lines keep the colour the panel already has.
        AddInfo(QString::number(FAffected) + " Affected", FInfoRed);
        AddInfo(Seconds() + " seconds. ", FInfoRed);
    }
}

// ---- changes -----------------------------------------------------------------------------

void TSqlForm::Post() {
    // Post does nothing when the model holds no changes.
    if (!FModel->HasChanges()) return;
    FPostError->clear();
    try {
        // The held changes go to the query's connection, and the query is closed after they are
        // applied.
        FModel->ApplyUpdates(*FQuery->Connection);
        FQuery->Close();
    } catch (const std::exception& e) {
        FQuery->Close();
        GlobalLog().Error(e.what());
        AddInfo(Q(e.what()), true);
        AddInfo(QString(), true);
        // The grid stays in front with the held changes; the message shows beside the post button.
        SetStatusText(FPostError, Q(e.what()).section('\n', 0, 0), stError);
        FPostError->setToolTip(Q(e.what()));
    }
}

void TSqlForm::CancelChanges() {
    // The held changes are dropped, and the post error beside the button goes with them.
    FModel->CancelUpdates();
    FPostError->clear();
}

void TSqlForm::ShowTextViewer(const QModelIndex& index) {
    if (!index.isValid() || index.row() >= FModel->rowCount()) return;
    const TFieldDef& field = FModel->Field(index.column());
    // A null value never opens the viewer.
    if (FModel->IsNull(index.row(), index.column())) return;
    QString text = FModel->Text(index.row(), index.column());
    bool binary = IsBinary(field.DataType);
    // Long texts and binary values; short ones are seen whole in the cell.
    if (!binary && !(IsMemo(field.DataType) && (text.size() > 100 || text.contains('\n')))) return;
    // The viewer is built once and reused; Close hides it without deleting it.
    if (!FTextViewer) {
        FTextViewer = new QDialog(this);
        FTextViewer->setObjectName("TextViewer");
        FTextViewer->setWindowTitle("Text");
        auto* layout = new QVBoxLayout(FTextViewer);
        FTextView = new QPlainTextEdit(FTextViewer);
        FTextView->setObjectName("memText");
        FTextView->setReadOnly(true);
        FTextView->setLineWrapMode(QPlainTextEdit::NoWrap);
        FTextView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        layout->addWidget(FTextView);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, FTextViewer);
        connect(buttons, &QDialogButtonBox::rejected, FTextViewer, &QDialog::hide);
        layout->addWidget(buttons);
        FTextViewer->resize(640, 420);
    }
    FTextView->setPlainText(text);
    FTextViewer->show();
    FTextViewer->raise();
}

void TSqlForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Each time the form is shown, focus goes to the editor.
    Editor()->setFocus();
}

void TSqlForm::closeEvent(QCloseEvent* event) {
    // The model is emptied before the query it was attached to is closed.
    FModel->Clear();
    FQuery->Close();
    QMainWindow::closeEvent(event);
}
