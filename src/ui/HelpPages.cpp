#include "ui/HelpPages.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "ui/UiUtil.h"

std::string HelpFolder() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {exeDir + "/../share/sheetmere/help", exeDir + "/help"}) {
        if (QFileInfo::exists(candidate + "/index.html")) return S(QDir::cleanPath(candidate));
    }
    return "";
}

bool OpenHelpPage(const std::string& page) {
    std::string folder = HelpFolder();
    if (folder.empty()) {
        ShowError(nullptr, "The help pages are not installed.");
        return false;
    }
    QString file = Q(folder + "/" + page);
    if (!QFileInfo::exists(file)) file = Q(folder + "/index.html");
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
