#pragma once
// The summary and run pages for scripts/screenshots.
#include <QString>
#include <functional>
#include <string>

class QWidget;

// Draws the pages of exports from the demo database the window is logged on to (a scratch
// copy, which gains a large table for the run in progress); save(widget, name) writes one
// picture. Session and target files go to scratchFolder.
void ShootRunPages(const std::string& scratchFolder,
                   const std::function<void(QWidget*, const QString&)>& save);
