#include "main/Sheetmere.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "Version.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "platform/System.h"
#include "session/ConvertSessionObjectFactory.h"

void TTablomir::RunWindow() {
    if (TWindowRunner runner = GetWindowRunner()) {
        ExitCode = runner(*this);
        return;
    }
    std::fprintf(stderr,
                 "Sheetmere %s: the desktop window is not part of this build.\n"
                 "Run an export with name=value arguments; see 'sheetmere --help'.\n",
                 SHEETMERE_VERSION);
}

void TTablomir::CreateSessionObjectFactory() {
    FSessionObjectFactory = std::make_unique<TTablomirSessionObjectFactory>();
}

void TTablomir::InitDestDBType() { DestDBType.clear(); }

TSheetmere::TSheetmere(int argc, char** argv) : TTablomir(argc, argv) {}

TSheetmere::~TSheetmere() {
    if (FConstructed) FreeObjects();
}

std::unique_ptr<TSheetmere> TSheetmere::Create(int argc, char** argv) {
    if (FInstance) throw Exception("TSheetmere already created.");
    auto app = std::make_unique<TSheetmere>(argc, argv);
    app->Construct();
    return app;
}

std::string UsageText() {
    return std::string("Usage: sheetmere [name=value ...]\n"
                       "Without arguments Sheetmere opens its window. With name=value arguments it runs one\n"
                       "export job unattended, appends what happened to the log file and exits.\n"
                       "\n"
                       "  session=FILE        run a saved session (.uld, .ulq, .uls, .ula)\n"
                       "  workspace=FILE      run every session listed in a workspace file\n"
                       "  sql=FILE            run a SQL script\n"
                       "  logfile=FILE        append the run's log to FILE\n"
                       "  dbtype=TYPE         Oracle, PostgreSQL or SQLite (default: the session's SourceDB)\n"
                       "  username=, password=, database=, server=, port=, mode=, unicode=\n"
                       "                      logon values (also with the prefixes oracle_, postgres_, sqlite_)\n"
                       "\n"
                       "Exit codes: 0 the job did what was asked, 1 it failed or an item did not fully\n"
                       "succeed, 2 the command line named nothing to run.\n"
                       "  --help     show this text\n"
                       "  --version  show the version\n");
}

int RunSheetmere(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::cout << UsageText();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << "sheetmere " << SHEETMERE_VERSION << "\n";
        return 0;
    }
    // Unit start-up: loggers and the debug memory log, config.ini, the start-page flag.
    GlobalLog();
    int code = ecSuccess;
    try {
        LoadConfigSettings();
        LoadStartPageFlag();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sheetmere: %s\n", e.what());
        return ecFailed;
    }
    std::unique_ptr<TSheetmere> app;
    try {
        app = TSheetmere::Create(argc, argv);
    } catch (const std::exception& e) {
        // Failures while building the factories are shown once; neither mode runs.
        GlobalLog().Error(e.what());
        ShowErrorReport(e.what());
        std::fprintf(stderr, "sheetmere: %s\n", e.what());
        return ecFailed;
    }
    try {
        app->Run();
        code = app->ExitCode;
    } catch (const std::exception& e) {
        app->HandleException(e.what());
        std::fprintf(stderr, "sheetmere: %s\n", e.what());
        code = ecFailed;
    }
    return code;
}
