/*
 * Implements the helpers the window tests share. TTestApp keeps one database object factory per
 * normalized type and points the global SourceDBObjectFactory at the current one. A process-wide
 * TMessages record is fed by a message hook that answers each box from a queue. OnModal polls with
 * a timer and hands the next visible modal dialog to a callback. An application-wide event filter
 * records each shown top-level window that is too large for a 1024x768 screen, and the test
 * environment reports these as failures at teardown. WatchWindowSizes needs the QApplication to
 * exist already.
 */
#include "ui/UiTestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSet>
#include <gtest/gtest.h>
#include <utility>

#include "db/DBLogon.h"
#include "db/DBTypes.h"
#include "db/UniConnection.h"
#include "session/GlobalFactories.h"
#include "ui/UiUtil.h"

namespace uitest {

TTestApp::TTestApp() : TApp(0, nullptr) { IsWindowMode = true; }

// The global pointer is cleared before the factories are destroyed, so it never points at a freed
// factory.
TTestApp::~TTestApp() {
    SourceDBObjectFactory = nullptr;
    Factories.clear();
}

void TTestApp::ChangeSourceDBType(const std::string& dbType) {
    // operator[] makes an empty slot on the first use of a normalized type, and the factory is
    // built lazily into it.
    auto& factory = Factories[NormalizeDBType(dbType)];
    if (!factory) factory = std::make_unique<TDBObjectFactory>(dbType);
    // Switching to a different factory disconnects the previous source; choosing the current one
    // again keeps its connection.
    if (SourceDBObjectFactory && SourceDBObjectFactory != factory.get()) SourceDBObjectFactory->GetLogon()->Disconnect();
    SourceDBObjectFactory = factory.get();
}

std::string TTestApp::GetSourceDBInfo() const {
    // Empty when there is no source or it is not connected.
    if (!SourceDBObjectFactory || !SourceDBObjectFactory->Connection()->Connected()) return "";
    return "[Source DB]\r\nDB Type: " + SourceDBObjectFactory->GetDBType() +
           "\r\nVersion: " + SourceDBObjectFactory->Connection()->GetServerVersion() + "\r\n\r\n";
}

TMessages& Messages() {
    // A function-local static: one record for the whole process, created on first use.
    static TMessages messages;
    return messages;
}

void CaptureMessages() {
    SetMessageHook([](const TMessageRecord& m, QMessageBox::StandardButtons buttons) {
        Messages().Texts.push_back(m.Text);
        // exchange clears WhileOpen before running it, so it runs for the next box only.
        if (auto whileOpen = std::exchange(Messages().WhileOpen, nullptr)) whileOpen();
        if (!Messages().Answers.empty()) {
            auto answer = Messages().Answers.front();
            Messages().Answers.pop_front();
            return answer;
        }
        // With no queued answer, a box offering OK gets OK and any other gets Yes; a Yes/No box,
        // for example, gets Yes.
        return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::Yes;
    });
}

void OnModal(std::function<void(QWidget* dialog)> action, const QString& title) {
    // Parented to qApp, so it is freed with the application even if no dialog ever shows; it polls
    // every 5 ms.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, title] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        if (!title.isEmpty() && dialog->windowTitle() != title) return;
        // The timer is stopped before action runs, so a blocking action cannot be entered a second
        // time by later ticks.
        timer->stop();
        timer->deleteLater();
        action(dialog);
    });
    timer->start();
}

void ProcessEvents(int rounds) {
    // Each round processes events for at most 20 ms.
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

namespace {
const QSize kSmallScreen(1024, 768);

class TWindowSizeWatch : public QObject, public ::testing::Environment {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow()) return false;
        const Qt::WindowType type = w->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen || type == Qt::Desktop) return false;
        // The window manager's frame takes a title bar and a border.
        QSize room = kSmallScreen - QSize(8, 40);
        // The larger of the layout's hint and any set minimum; the current size and this least
        // size must both fit.
        QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
        auto fits = [&](QSize s) { return s.width() <= room.width() && s.height() <= room.height(); };
        if (!fits(w->size()) || !fits(least)) {
            QString name = QString::fromLatin1(w->metaObject()->className()) + " \"" + w->windowTitle() + "\"";
            // A QSet, so a window shown again at the same size is reported only once.
            Oversized.insert(name + QString(" %1x%2 (least %3x%4)")
                                        .arg(w->width())
                                        .arg(w->height())
                                        .arg(least.width())
                                        .arg(least.height()));
        }
        return false;
    }
    void TearDown() override {
        for (const QString& s : Oversized) ADD_FAILURE() << "does not fit 1024x768: " << s.toStdString();
    }
    QSet<QString> Oversized;
};
}  // namespace

void WatchWindowSizes() {
    auto* watch = new TWindowSizeWatch;  // the test framework owns it
    qApp->installEventFilter(watch);
    ::testing::AddGlobalTestEnvironment(watch);
}

// The variable is read at each call, so the result follows later changes such as those TTourHome
// makes.
std::string ConfigFolder() { return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(); }

}  // namespace uitest
