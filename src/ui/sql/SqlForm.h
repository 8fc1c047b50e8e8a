#pragma once
// The SQL window: a tabbed child of the main window in which the user writes, opens and
// saves SQL, runs it on the source connection as a query (rows in the grid) or a script
// (affected rows in the information panel), and copies, edits and posts the rows.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

class QDialog;
class QLabel;
class QPlainTextEdit;
class QsciScintilla;
class TDBObjectFactory;
class TPanDBGrid;
class TSqlResultModel;
class TUniQuery;
class TUniScript;
namespace Ui { class SqlForm; }

class TSqlForm : public QMainWindow {
    Q_OBJECT
public:
    // Bound to the factory's connection (borrowed), as every SQL window on it.
    explicit TSqlForm(TDBObjectFactory* factory, QWidget* parent = nullptr);
    ~TSqlForm() override;

    QsciScintilla* Editor() const;
    TPanDBGrid* Grid() const;
    TSqlResultModel* Model() const { return FModel; }
    TUniQuery* Query() const { return FQuery.get(); }
    QString SqlText() const;
    void SetSqlText(const QString& text);

    // Loads a file into the editor and adds it to the recent list; false (after a
    // message) when it can not be read.
    bool LoadFile(const QString& fileName);
    bool SaveFile(const QString& fileName);
    void OpenSqlFile();
    void SaveSql();
    void ClearText();
    // Runs the selection, or the whole text when nothing is selected.
    void Run();
    // Writes the grid's held changes to the database; an error shows in red.
    void Post();
    void CancelChanges();
    // The text viewer for a cell of a long text or binary field (nullptr until first shown).
    QDialog* TextViewer() const { return FTextViewer; }
    void ShowTextViewer(const QModelIndex& index);

    // The information panel and the status text, as the user sees them.
    QString InfoText() const;
    bool InfoIsError() const { return FInfoRed; }
    bool InfoShown() const;
    QString StatusText() const;
    bool CountingOn() const { return FCounting; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildEditor();
    void BuildGridActions();
    void FillRecentMenu();
    void SetInfo(const QString& text, bool red);
    void AddInfo(const QString& line, bool red);
    void ShowInfoLines();
    void ShowInfoPanel();
    void ShowGridPanel();
    bool ResolvePlaceholders();
    // Opens the query; false with the message when it failed, countFailed telling a
    // failing count from a failing statement.
    bool OpenQuery(const std::string& sql, std::string& message, bool& countFailed);
    void RunScript(const std::string& sql);
    QString Seconds() const;

    std::unique_ptr<Ui::SqlForm> FUi;
    QLabel* FStatus = nullptr;     // the status bar's text (the bar owns it)
    QLabel* FPostError = nullptr;  // beside the post button (the navigator owns it)
    TDBObjectFactory* FFactory;  // borrowed
    std::unique_ptr<TUniQuery> FQuery;
    std::unique_ptr<TUniScript> FScript;
    TSqlResultModel* FModel;
    QDialog* FTextViewer = nullptr;
    QPlainTextEdit* FTextView = nullptr;
    QElapsedTimer FStart;
    std::int64_t FAffected = 0;
    bool FCounting = true;
    bool FInfoRed = false;
    QStringList FInfoLines;  // the information text, line by line
};
