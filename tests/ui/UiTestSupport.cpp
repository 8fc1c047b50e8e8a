#include "ui/UiTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "db/DBLogon.h"
#include "db/DBTypes.h"
#include "db/UniConnection.h"
#include "session/GlobalFactories.h"
#include "ui/UiUtil.h"

namespace uitest {

TTestApp::TTestApp() : TApp(0, nullptr) { IsWindowMode = true; }

TTestApp::~TTestApp() {
    SourceDBObjectFactory = nullptr;
    Factories.clear();
}

void TTestApp::ChangeSourceDBType(const std::string& dbType) {
    auto& factory = Factories[NormalizeDBType(dbType)];
    if (!factory) factory = std::make_unique<TDBObjectFactory>(dbType);
    if (SourceDBObjectFactory && SourceDBObjectFactory != factory.get()) SourceDBObjectFactory->GetLogon()->Disconnect();
    SourceDBObjectFactory = factory.get();
}

std::string TTestApp::GetSourceDBInfo() const {
    if (!SourceDBObjectFactory || !SourceDBObjectFactory->Connection()->Connected()) return "";
    return "[Source DB]\r\nDB Type: " + SourceDBObjectFactory->GetDBType() +
           "\r\nVersion: " + SourceDBObjectFactory->Connection()->GetServerVersion() + "\r\n\r\n";
}

TMessages& Messages() {
    static TMessages messages;
    return messages;
}

void CaptureMessages() {
    SetMessageHook([](const TMessageRecord& m, QMessageBox::StandardButtons buttons) {
        Messages().Texts.push_back(m.Text);
        if (!Messages().Answers.empty()) {
            auto answer = Messages().Answers.front();
            Messages().Answers.pop_front();
            return answer;
        }
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
    });
}

void OnModal(std::function<void(QWidget* dialog)> action, const QString& title) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, title] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        if (!title.isEmpty() && dialog->windowTitle() != title) return;
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void ProcessEvents(int rounds) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::string ConfigFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(); }

}  // namespace uitest
