// A program the tests start as a child process (the built player, most of
// the time), with its environment, output and end in the test's hands.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::test_support {

// The descriptor that `ProgramLaunch::capturePath` is opened on in the child.
constexpr int kCaptureDescriptor = 3;

struct ProgramLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;  // "NAME=value", each replacing the test's own of its name
    std::vector<std::string> unset;        // names of the test's own variables the program does not get
    std::string outputPath;                // standard output, appended to; empty: the test's own
    std::string errorPath;                 // standard error, appended to; empty: the test's own
    std::string capturePath;               // opened for appending on kCaptureDescriptor; empty: none
    std::vector<std::string> launcher;     // what starts the program, its words before the program's name
};

class ProgramProcess {
public:
    explicit ProgramProcess(const ProgramLaunch& launch);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }
    bool IsRunning();
    void Signal(int signalNumber);
    // The wait status once the process has ended within `deadline`.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline);
    // All that the program has written on standard error so far, when it goes to a file.
    std::string ErrorText() const;

private:
    bool Reap(bool block);

    std::string m_errorPath;
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// "exit status 0", "exit status 3", "killed by signal 15", for messages.
std::string DescribeWaitStatus(int status);

// The lines of `text` that begin with `prefix`, in order.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);

}  // namespace sonvara::test_support
