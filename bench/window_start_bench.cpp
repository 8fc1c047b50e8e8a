// Window start time: from exec() of a fresh process to the main window on screen with its
// logon dialog open, the way `sheetmere` without arguments starts (same libraries, same
// start-up steps, the real main window), on the platform given by QT_QPA_PLATFORM.
//
//   build/bench_window_start [runs]        (default 10 runs; prints each and the median)
//
// Each run is a child process (this program with --child) so that loading the shared
// libraries counts; the child prints the time since its exec when the dialog is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "app/Logger.h"
#include "app/Settings.h"
#include "main/Sheetmere.h"
#include "ui/MainForm.h"
#include "ui/WindowRunner.h"

namespace {
double NowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int Child(double startMs) {
    // What RunSheetmere does before the window: loggers, config.ini, start-page flag, factories.
    GlobalLog();
    LoadConfigSettings();
    LoadStartPageFlag();
    char name[] = "sheetmere";
    char* args[] = {name, nullptr};
    auto app = TSheetmere::Create(1, args);
    int argc = 1;
    QApplication qapp(argc, args);
    InstallWindowHooks();
    RestoreLastDBType(*app);
    TMainForm window(*app);
    QTimer poll;
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) return;
        poll.stop();
        std::printf("%.1f\n", NowMs() - startMs);
        std::fflush(stdout);
        dialog->close();
        QTimer::singleShot(0, &window, [&] { window.close(); });
    });
    poll.start();
    window.show();
    qapp.exec();
    RemoveWindowHooks();
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") return Child(std::atof(argv[2]));
    int runs = argc >= 2 ? std::atoi(argv[1]) : 10;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        int out[2];
        if (pipe(out) != 0) return 1;
        std::string start = std::to_string(NowMs());
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl("/proc/self/exe", argv[0], "--child", start.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        char buf[64] = {};
        ssize_t n = read(out[0], buf, sizeof buf - 1);
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n <= 0) {
            std::fprintf(stderr, "run %d: no window\n", i + 1);
            return 1;
        }
        times.push_back(std::atof(buf));
        std::printf("run %2d: %7.1f ms to the main window with its logon dialog\n", i + 1, times.back());
    }
    std::sort(times.begin(), times.end());
    std::printf("median %.1f ms, fastest %.1f ms, slowest %.1f ms (%zu runs, platform %s)\n", times[times.size() / 2],
                times.front(), times.back(), times.size(), qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    return 0;
}
