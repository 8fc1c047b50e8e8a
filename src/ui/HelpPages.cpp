/*
 * Finds the installed help folder and opens one of its pages with the desktop's URL handler.
 */
#include "ui/HelpPages.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "platform/Folders.h"
#include "ui/UiUtil.h"

std::string HelpFolder() {
    std::string folder = GetProgramDataFolder("help");
    // A folder counts only if it holds index.html.
    return !folder.empty() && QFileInfo::exists(Q(folder + "/index.html")) ? folder : "";
}

bool OpenHelpPage(const std::string& page) {
    std::string folder = HelpFolder();
    if (folder.empty()) {
        ShowError(nullptr, "The help pages are not installed.");
        return false;
    }
    QString file = Q(folder + "/" + page);
    // Falls back to the index when the page does not exist.
    if (!QFileInfo::exists(file)) file = Q(folder + "/index.html");
    return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
