#pragma once
// The pictures of the script dialog, the task list with tasks and the new-task wizard's
// pages for scripts/screenshots (the window logged on to the demo database).
#include <QString>
#include <functional>

#include "support/TestSupport.h"

class QWidget;
class TMainForm;

void ShootScheduling(TMainForm& window, const testsupport::TempDir& dir,
                     const std::function<void(QWidget*, const QString&)>& save);
