#pragma once
// What the window tests share: an application object with switchable source databases,
// captured message boxes and a way to act on the modal dialog a command opens.
#include <QApplication>
#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/App.h"
#include "db/DBObjectFactory.h"

namespace uitest {

// The window runner's view of the application: source databases by type, built on demand.
class TTestApp : public TApp {
public:
    TTestApp();
    ~TTestApp() override;
    void RunWindow() override {}
    void ChangeSourceDBType(const std::string& dbType) override;
    std::string GetSourceDBInfo() const override;
    std::map<std::string, std::unique_ptr<TDBObjectFactory>> Factories;
};

// Every message box shown since the last Clear, answered from Answers (OK when empty).
struct TMessages {
    std::vector<QString> Texts;
    std::deque<QMessageBox::StandardButton> Answers;
    // Runs once while the next box is open, as timers and queued events would.
    std::function<void()> WhileOpen;
    void Clear() { Texts.clear(); Answers.clear(); WhileOpen = nullptr; }
    QString Last() const { return Texts.empty() ? QString() : Texts.back(); }
};
TMessages& Messages();
// Installs the capture (the main of test_ui does it once).
void CaptureMessages();

// Calls action with the next modal dialog once it is on screen (the command that opens it
// runs after this call and returns when action closed the dialog).
// With a title, only a dialog of that title counts.
void OnModal(std::function<void(QWidget* dialog)> action, const QString& title = {});

// Lets queued events run (timers of 0 ms included).
void ProcessEvents(int rounds = 5);

// Watches every window and dialog the tests open: each must fit a 1024x768 screen as it
// first shows, its buttons included (its size and its layout's least size). The
// environment fails the run at its end naming each that did not.
void WatchWindowSizes();

// The fresh, empty registry and settings folder of this process (XDG_CONFIG_HOME).
std::string ConfigFolder();

}  // namespace uitest
