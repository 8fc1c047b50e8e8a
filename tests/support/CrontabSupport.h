#pragma once
// A crontab for the scheduling tests that is never the user's own. As root (CI) it is the
// real crontab of a throw-away user made for the test and removed afterwards, reached with
// "crontab -u <user>"; otherwise a crontab file in a test folder behind a small script that
// answers "-l" and "-" as crontab does. SHEETMERE_CRONTAB points at it while the object lives.
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace testsupport {

class TTestCrontab {
public:
    TTestCrontab();
    ~TTestCrontab();
    TTestCrontab(const TTestCrontab&) = delete;
    TTestCrontab& operator=(const TTestCrontab&) = delete;

    // The program and arguments to which "-l" or "-" is added.
    const std::vector<std::string>& Command() const { return FCommand; }
    // What "crontab -l" shows (empty when there is none), and installing a text.
    std::string Text() const;
    void SetText(const std::string& text);
    bool RealCrontab() const { return !FUser.empty(); }

private:
    std::string CommandLine() const;
    TempDir FDir;
    std::string FUser;
    std::vector<std::string> FCommand;
    std::string FOldEnv;
    bool FHadEnv = false;
};

}  // namespace testsupport
