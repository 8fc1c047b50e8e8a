#pragma once
// The window mode: the Qt application, the hooks the core calls in window mode (error
// report, SSH host-key question) and the main window. Registered as the window runner.
#include <string>

class TApp;
class QIcon;

// The Qt application must exist. Installs the error-report dialog and the host-key
// question; RemoveWindowHooks takes them out again.
void InstallWindowHooks();
void RemoveWindowHooks();
// Makes the source database the type the user logged on to last (registry "LastDBType").
void RestoreLastDBType(TApp& app);
// The program's own icon.
QIcon AppIcon();
// Creates the Qt application, shows the main window (which opens the logon dialog) and runs
// the event loop; the exit code of the run.
int RunQtWindow(TApp& app);
