#pragma once
// The user's crontab as its lines, read with "crontab -l" and written back whole with
// "crontab -". Lines this program did not write are kept byte for byte and in their order.
#include <string>
#include <vector>

// The crontab command: the environment variable SHEETMERE_CRONTAB split at blanks (tests
// point it at a throw-away user, "crontab -u <user>"), else "crontab". It runs without a
// shell, so the variable names a program and its arguments and nothing else.
std::vector<std::string> CrontabCommand();

class TCrontab {
public:
    explicit TCrontab(std::vector<std::string> command = CrontabCommand()) : FCommand(std::move(command)) {}
    // Raises with crontab's own message when the table cannot be read; a user without a
    // crontab has an empty one.
    void Read();
    // Installs the lines. Refuses unless Read succeeded: a table that could not be read
    // must not be replaced by what we know of it.
    void Write();
    bool Loaded() const { return FLoaded; }

    std::vector<std::string> Lines;  // as read, without their line ends

private:
    std::vector<std::string> FCommand;
    bool FLoaded = false;
};
