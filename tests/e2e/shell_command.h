// The built player as a child process, its sound appended to a capture file.
#pragma once

#include <sys/types.h>

#include "poll_until.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::e2e {

using Clock = std::chrono::steady_clock;

using test_support::PollUntil;

struct PlayerLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::string capturePath;               // opened for appending: every loop and seek keeps its sound
    std::string logPath;                   // standard output and error
    std::vector<std::string> environment;  // "NAME=value" set on top of the test's own
};

class PlayerProcess {
public:
    explicit PlayerProcess(const PlayerLaunch& launch);
    ~PlayerProcess();
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool IsRunning();
    void Signal(int signalNumber);
    // The wait status once the process has ended within `deadline`.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline);

private:
    bool Reap(bool block);

    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// What a shell command prints on standard output; its errors are dropped.
std::string CommandOutput(const std::string& command);
// `text` as one word of a shell command.
std::string Quoted(const std::string& text);

// "exit status 0", "exit status 3", "killed by signal 15", for messages.
std::string DescribeWaitStatus(int status);

}  // namespace sonvara::e2e
