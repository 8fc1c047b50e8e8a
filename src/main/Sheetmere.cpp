#include "main/Sheetmere.h"

#include <sys/prctl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

#include "Version.h"
#include "app/Logger.h"
#include "app/Settings.h"
#include "automation/CmdLineArguments.h"
#include "platform/ExitCleanup.h"
#include "platform/Folders.h"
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

namespace {
// Whether an argument's name (before "=", without leading dashes) names a password.
bool IsPasswordName(std::string name) {
    while (!name.empty() && name[0] == '-') name.erase(0, 1);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string tail = "_password";
    return name == "password" ||
           (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0);
}

// Overwrites the values of password arguments in the process's own argument memory, which
// ps and /proc/<pid>/cmdline show, as database clients do; true when there was one.
bool HidePasswordArguments(int argc, char** argv) {
    bool found = false;
    for (int i = 1; i < argc; ++i) {
        char* arg = argv[i];
        char* eq = std::strchr(arg, '=');
        char* value = nullptr;
        if (eq && IsPasswordName(std::string(arg, eq))) {
            value = eq + 1;
        } else if (!eq && arg[0] == '-' && IsPasswordName(arg) && i + 1 < argc) {
            value = argv[++i];  // --password VALUE
        }
        if (!value) continue;
        found = true;
        for (; *value; ++value) *value = 'x';
    }
    return found;
}

// Where to read on: the manual page, and the help pages of this installation or build.
std::string MoreHelpText() {
    std::string text = "\nMore: man sheetmere";
    std::string help = GetProgramDataFolder("help");
    if (!help.empty()) text += "; the help pages in " + help + "/index.html";
    return text + "\n";
}
}  // namespace

std::string UsageText() {
    return std::string("Usage: sheetmere [name=value ...]   (also --name=value and --name value)\n"
                       "Without arguments Sheetmere opens its window. With arguments it runs one export job\n"
                       "unattended, appends what happened to the log file, reports errors and one closing\n"
                       "line on standard error, and exits.\n"
                       "\n"
                       "  sheetmere session=orders.uld logfile=orders.log\n"
                       "  sheetmere dbtype=SQLite database=shop.db table=orders out=orders.xlsx\n"
                       "  sheetmere dbtype=SQLite database=shop.db query=\"select * from orders\" out=o.xlsx\n") +
           ArgumentsHelpText() +
           "\nNames ignore letter case; an unknown name is reported with the nearest known one.\n"
           "Exit codes: 0 the job did what was asked, 1 it failed or an item did not fully\n"
           "succeed, 2 the command line named nothing to run.\n" +
           MoreHelpText();
}

int RunSheetmere(int argc, char** argv) {
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) given.emplace_back(argv[i]);
    // A password is not left for ps to show, and a process holding one (from the arguments or
    // deciphered from a session file) may not be dumped to a core or read by a debugger.
    HidePasswordArguments(argc, argv);
    if (argc > 1) ::prctl(PR_SET_DUMPABLE, 0);
    // A run ended by SIGTERM, SIGINT or SIGHUP removes what it was writing and exits 128 + signal.
    TExitCleanup::InstallSignalHandlers();
    // One reader for every argument: GNU forms become name=value, unknown names are named.
    TParsedArguments parsed = ParseArguments(given);
    if (parsed.Help) {
        std::cout << UsageText();
        return 0;
    }
    if (parsed.Version) {
        std::cout << "sheetmere " << SHEETMERE_VERSION << "\n";
        return 0;
    }
    for (const auto& warning : parsed.Warnings) std::fprintf(stderr, "sheetmere: warning: %s\n", warning.c_str());
    std::vector<char*> args;
    args.push_back(argc > 0 ? argv[0] : const_cast<char*>("sheetmere"));
    for (auto& pair : parsed.Pairs) args.push_back(pair.data());
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    // Unit start-up: loggers and the debug memory log, config.ini, the start-page flag.
    GlobalLog();
    int code = ecSuccess;
    try {
        LoadConfigSettings();
        LoadStartPageFlag();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sheetmere: error: %s\n", e.what());
        return ecFailed;
    }
    std::unique_ptr<TSheetmere> app;
    try {
        app = TSheetmere::Create(argc, argv);
    } catch (const std::exception& e) {
        // Failures while building the factories are shown once; neither mode runs.
        GlobalLog().Error(e.what());
        ShowErrorReport(e.what());
        std::fprintf(stderr, "sheetmere: error: %s\n", e.what());
        return ecFailed;
    }
    try {
        app->Run();
        code = app->ExitCode;
    } catch (const std::exception& e) {
        app->HandleException(e.what());
        std::fprintf(stderr, "sheetmere: error: %s\n", e.what());
        code = ecFailed;
    }
    return code;
}
