#pragma once
// The wizards' pages for the screenshots tour: every page of every wizard, filled as a user
// would fill it against the demo database the tour is logged on to.
#include <QString>
#include <functional>
#include <string>

class QWidget;

void ShootWizards(const std::string& folder, const std::function<void(QWidget*, const QString&)>& save);
