#pragma once
// The recent SQL files: every file a SQL window opens or saves, newest first.
#include "platform/Registry.h"

class TSqlMruList : public TMruList {
public:
    TSqlMruList() : TMruList("Software\\Quorvane\\Sheetmere\\SqlFileList") {}
};
