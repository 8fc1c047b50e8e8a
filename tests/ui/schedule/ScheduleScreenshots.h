#pragma once
// The pictures of the script dialog, the task list with tasks and the new-task wizard's
// pages for scripts/screenshots (the window logged on to the demo database).
#include <QString>
#include <functional>
#include <string>

#include "support/TestSupport.h"

class QWidget;
class TMainForm;

// folder: where the tour's session and script are kept.
void ShootScheduling(TMainForm& window, const std::string& folder,
                     const std::function<void(QWidget*, const QString&)>& save);
