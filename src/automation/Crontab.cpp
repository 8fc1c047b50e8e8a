/*
 * Reads and replaces the user's crontab by running the crontab command from CrontabCommand as a
 * child process. Read runs it with "-l" and splits the output into lines. Write joins the lines
 * again and feeds them to the command with "-". FLoaded is set only by a successful Read, and
 * Write refuses without it.
 */
#include "automation/Crontab.h"

#include <cstdlib>

#include "base/Exception.h"
#include "base/StrUtil.h"
#include "platform/Process.h"

// Splits at spaces and tabs only, with no quoting, so "crontab -u test" gives three words. An
// unset or blank variable gives just "crontab".
std::vector<std::string> CrontabCommand() {
    std::vector<std::string> command;
    const char* v = std::getenv("SHEETMERE_CRONTAB");
    std::string text = v ? v : "";
    size_t i = 0;
    while (i < text.size()) {
        size_t start = text.find_first_not_of(" \t", i);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t", start);
        command.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        i = end == std::string::npos ? text.size() : end;
    }
    if (command.empty()) command.push_back("crontab");
    return command;
}

namespace {
// Used only in error messages: the command words joined by spaces, then the argument.
std::string CommandText(const std::vector<std::string>& command, const std::string& arg) {
    std::string r;
    for (const auto& c : command) r += c + " ";
    return r + arg;
}
}  // namespace

void TCrontab::Read() {
    // Reset first, so a failed read leaves no old lines behind and Write refusing.
    FLoaded = false;
    Lines.clear();
    auto argv = FCommand;
    argv.push_back("-l");
    TProcessResult r = RunProcess(argv);
    if (r.ExitCode != 0) {
        // crontab's way of saying that the user has none yet.
        if (r.ExitCode == 1 && r.Errors.find("no crontab for ") != std::string::npos && r.Output.empty()) {
            FLoaded = true;
            return;
        }
        throw Exception("Can not read the scheduled tasks (" + CommandText(FCommand, "-l") + "): " +
                        TrimSpace(r.Errors.empty() ? "exit code " + std::to_string(r.ExitCode) : r.Errors));
    }
    // A last line without a line break is kept, and a final break adds no empty line: "a\nb\n"
    // gives [a, b].
    size_t from = 0;
    while (from < r.Output.size()) {
        size_t nl = r.Output.find('\n', from);
        if (nl == std::string::npos) {
            Lines.push_back(r.Output.substr(from));
            break;
        }
        Lines.push_back(r.Output.substr(from, nl - from));
        from = nl + 1;
    }
    FLoaded = true;
}

void TCrontab::Write() {
    if (!FLoaded) throw Exception("The scheduled tasks were not read; the crontab is left as it is.");
    std::string text;
    // Every line ends with a line break: crontab refuses a last line without one.
    for (const auto& l : Lines) text += l + "\n";
    auto argv = FCommand;
    argv.push_back("-");
    TProcessResult r = RunProcess(argv, text);
    if (r.ExitCode != 0)
        throw Exception("Can not save the scheduled tasks (" + CommandText(FCommand, "-") + "): " +
                        TrimSpace(r.Errors.empty() ? "exit code " + std::to_string(r.ExitCode) : r.Errors));
}
