// Runs programs as child processes, several at a time, each under a watchdog,
// so that a crash or a hang of one is counted instead of ending the caller.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sonvara::reliability {

struct ChildOutcome {
    bool hung = false;       // killed at its deadline
    bool signalled = false;  // ended by a signal
    int signal = 0;
    int exitCode = -1;   // when it exited
    std::string output;  // standard output and error, interleaved
    double elapsedMs = 0;
};

// Runs each argument vector (program first) with at most `parallel` at once;
// the outcomes come back in the order of `commands`.
std::vector<ChildOutcome> RunChildren(const std::vector<std::vector<std::string>>& commands, int parallel,
                                      std::chrono::milliseconds deadline);

}  // namespace sonvara::reliability
