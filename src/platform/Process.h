#pragma once
// Starting other programs without a shell in between: arguments are passed as they are.
#include <string>
#include <vector>

struct TProcessResult {
    int ExitCode = -1;  // -1 when the program could not be started or did not exit normally
    std::string Output;
    std::string Errors;
};

// Runs argv[0] (looked up on PATH) with the arguments, writes input to its standard input,
// collects its standard output and errors and waits for it. Raises when it cannot start.
TProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input = "");

// Starts argv in the background, detached from this process (own session, standard streams
// on /dev/null) and does not wait for it; its pid. Raises when it cannot start.
int StartDetached(const std::vector<std::string>& argv);
