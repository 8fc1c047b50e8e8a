// test_ui: the window front end driven through its real windows on Qt's offscreen platform,
// against a real SQLite file and the test PostgreSQL server.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/Screenshots.h"
#include "ui/UiTestSupport.h"
#include "ui/WindowRunner.h"

namespace {
// The offscreen platform says for every dialog that it cannot size windows natively.
QtMessageHandler gStandardHandler = nullptr;
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains("propagateSizeHints") || message.contains("does not support raise()")) return;
    if (gStandardHandler) gStandardHandler(type, context, message);
}
}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform, with its options if given (scripts/screenshots sets a small screen).
    if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // A registry and settings folder of this process alone: nothing of the user's is touched.
    QTemporaryDir config(QDir::tempPath() + "/sheetmere-ui-test-XXXXXX");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    gStandardHandler = qInstallMessageHandler(QuietHandler);
    QApplication app(argc, argv);
    QApplication::setWindowIcon(AppIcon());
    // test_ui --screenshots OUTDIR [--dark]: the pictures of scripts/screenshots instead of the tests.
    if (argc >= 3 && QString(argv[1]) == "--screenshots") {
        InstallWindowHooks();
        int rc = RunScreenshots(argv[2], argc >= 4 && QString(argv[3]) == "--dark");
        RemoveWindowHooks();
        return rc;
    }
    ::testing::InitGoogleTest(&argc, argv);
    InstallWindowHooks();
    uitest::CaptureMessages();
    uitest::WatchWindowSizes();
    int rc = RUN_ALL_TESTS();
    RemoveWindowHooks();
    return rc;
}
