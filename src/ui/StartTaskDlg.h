#pragma once
// The start page ("Start a task - Sheetmere"): the four new export tasks, the four saved
// session kinds with their recent files, and "Do not show on start".
#include <QDialog>
#include <memory>

namespace Ui {
class StartTaskDlg;
}
class TMainForm;

class TStartTaskDlg : public QDialog {
    Q_OBJECT
public:
    explicit TStartTaskDlg(TMainForm* window);
    ~TStartTaskDlg() override;

private:
    void Run(const char* action);
    void OpenRecent(const char* convertType, const QString& file);
    std::unique_ptr<Ui::StartTaskDlg> FUi;
    TMainForm* FWindow;
};
