/*
 * Runs the program's window mode. A QApplication subclass catches exceptions that escape event
 * handling and passes them to the app's exception handler, or straight to the error-report dialog
 * when no TApp exists. RunQtWindow builds the application, installs the core's hooks (error
 * report, SSH host-key question, session dialogs), restores the last database type, shows the main
 * window and runs the event loop. After the window is destroyed it removes the hooks again. An
 * initializer in the anonymous namespace registers RunWindowMode as the window runner during
 * static initialization.
 */
#include "ui/WindowRunner.h"

#include <QApplication>
#include <QIcon>
#include <QMetaObject>
#include <QPainter>
#include <QPixmap>
#include <QThread>

#include "app/App.h"
#include "app/Logger.h"
#include "db/SSHConnection.h"
#include "platform/Registry.h"
#include "session/GlobalFactories.h"
#include "session/SessionManager.h"
#include "ui/InfoDialogs.h"
#include "ui/MainForm.h"
#include "ui/UiUtil.h"
#include "ui/run/SessionSaveDlg.h"

namespace {
// Exceptions that reach the event loop go to the application's exception hook.
class TSheetmereApplication : public QApplication {
public:
    using QApplication::QApplication;
    // Catching here keeps an exception from unwinding through Qt's event dispatch; returning false
    // reports the event as unhandled, and the loop goes on.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            Report(e.what());
        } catch (...) {
            Report("Unknown error.");
        }
        return false;
    }

private:
    // Without a TApp there is no central handler, so the dialog opens over the active window with
    // no details.
    static void Report(const std::string& message) {
        if (TApp::HasInstance())
            TApp::Instance().HandleException(message);
        else
            ShowErrorReportDialog(QApplication::activeWindow(), Q(message), {});
    }
};

void ShowErrorReportHook(const std::string& message, const std::string& details) {
    ShowErrorReportDialog(QApplication::activeWindow(), Q(message), Q(details));
}

bool AskHostKey(const std::string& question) {
    // The tunnel opens on the worker of a busy logon: the question goes to the window's thread.
    if (QThread::currentThread() == qApp->thread()) return AskOkCancel(QApplication::activeWindow(), Q(question));
    // The lambda writes this on the GUI thread. BlockingQueuedConnection makes the worker wait
    // until the lambda has run, so capturing by reference stays valid. The thread check above
    // matters because a blocking queued call from the GUI thread itself would deadlock.
    bool answer = false;
    QMetaObject::invokeMethod(
        qApp, [&] { answer = AskOkCancel(QApplication::activeWindow(), Q(question)); }, Qt::BlockingQueuedConnection);
    return answer;
}

int RunWindowMode(TApp& app) { return RunQtWindow(app); }

// The comma expression runs SetWindowRunner during static initialization and yields true, which
// gives the registration a variable to live in.
const bool registered [[maybe_unused]] = (SetWindowRunner(&RunWindowMode), true);
}  // namespace

void InstallWindowHooks() {
    SetErrorReportHook(&ShowErrorReportHook);
    SetHostKeyQuestion(&AskHostKey);
    // Session dialogs are installed only when a session manager exists; RemoveWindowHooks clears
    // its two callbacks again.
    if (AppSessionManager) InstallSessionDialogs(*AppSessionManager);
}

void RemoveWindowHooks() {
    SetErrorReportHook(nullptr);
    SetHostKeyQuestion(nullptr);
    if (AppSessionManager) {
        AppSessionManager->OnAskYesNo = nullptr;
        AppSessionManager->OnSaveDialog = nullptr;
    }
}

void RestoreLastDBType(TApp& app) {
    try {
        // An empty value, such as on a first run, leaves the default source type.
        std::string type = ReadRegString("Software\\Quorvane\\Sheetmere", "LastDBType");
        if (!type.empty()) app.ChangeSourceDBType(type);
    } catch (const std::exception& e) {
        GlobalLog().Error(e.what());  // the default type stays
    }
}

QIcon AppIcon() {
    // A sheet with a header row and a grid, drawn so that it needs no image plugin.
    QIcon icon;
    // One pixmap is drawn per size, and everything scales by m, a sixteenth of the size. At 32 px,
    // m is 2, so the border pen is 2 px and the sheet spans 2..30.
    for (int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal m = size / 16.0;
        QRectF sheet(m, m, size - 2 * m, size - 2 * m);
        p.setPen(QPen(QColor(0x1e, 0x6b, 0x3a), m));
        p.setBrush(QColor(0xf4, 0xfa, 0xf5));
        p.drawRoundedRect(sheet, 2 * m, 2 * m);
        p.fillRect(QRectF(sheet.left(), sheet.top(), sheet.width(), sheet.height() / 4), QColor(0x21, 0x8c, 0x4a));
        // The pen is at least 1 px, so the grid stays visible at 16 px, where m/2 would be 0.5.
        p.setPen(QPen(QColor(0x21, 0x8c, 0x4a), qMax<qreal>(1.0, m / 2)));
        // Two vertical lines make three columns, and two horizontal lines split the part below the
        // header band into three rows. At 16 px the sheet spans 1..15, so the columns fall at
        // about 5.67 and 10.33, and the rows at 8 and 11.5 below a header ending at 4.5.
        for (int i = 1; i < 3; ++i) {
            qreal x = sheet.left() + sheet.width() * i / 3;
            p.drawLine(QPointF(x, sheet.top() + sheet.height() / 4), QPointF(x, sheet.bottom()));
            qreal y = sheet.top() + sheet.height() / 4 + sheet.height() * 3 / 4 * i / 3;
            p.drawLine(QPointF(sheet.left(), y), QPointF(sheet.right(), y));
        }
        // The painter must be finished before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

int RunQtWindow(TApp& app) {
    // QApplication keeps using argc and argv for its whole life, so they are static rather than
    // locals.
    static int argc = 1;
    static char name[] = "sheetmere";
    static char* argv[] = {name, nullptr};
    TSheetmereApplication qapp(argc, argv);
    QApplication::setApplicationName("Sheetmere");
    QApplication::setOrganizationName("Quorvane");
    // The installed desktop entry and icon (com.quorvane.Sheetmere, hicolor "sheetmere") name
    // the window to the desktop; the drawn icon stands in where they are not installed.
    QGuiApplication::setDesktopFileName("com.quorvane.Sheetmere");
    // An installed theme icon of the program's name wins; the drawn AppIcon is only the fallback.
    QApplication::setWindowIcon(QIcon::fromTheme("sheetmere", AppIcon()));
    InstallWindowHooks();
    RestoreLastDBType(app);
    int code = 0;
    {
        TMainForm window(app);
        window.show();
        code = qapp.exec();
    }
    RemoveWindowHooks();
    // Any nonzero result of the event loop maps to ecFailed.
    return code == 0 ? ecSuccess : ecFailed;
}
