/*
 * Runs a list of commands as child processes, a limited number at a time, and collects output,
 * exit status and running time for each. Spawn ties a child's standard output and error to one
 * pipe; the loop in RunChildren polls the pipes, lets DrainOutput read, and asks Finished which
 * children are done. A child is normally reaped only after its pipe has reached the end, so that
 * its last output is kept. One that passes the deadline is killed and marked as hung.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

extern char** environ;

namespace sonvara::reliability {
namespace {

// Bounds the wait, so exits and deadlines are noticed even when no child writes.
constexpr int kPollTimeoutMs = 20;

struct RunningChild {
    // Place in both the command list and the outcomes.
    std::size_t index = 0;
    pid_t pid = -1;
    // Becomes -1 once the pipe is closed, which lets Finished look for the exit.
    int outputFd = -1;
    std::chrono::steady_clock::time_point start;
};

bool Spawn(const std::vector<std::string>& command, RunningChild& child)
{
    int pipeFds[2];
    // Close-on-exec keeps these ends out of other children, which could otherwise hold the pipe
    // open. The copies made by dup2 do not inherit the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so that the watchdog ends whatever it started too.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);

    std::vector<char*> argv;
    // The pointers borrow from `command`, which must hold at least the program's path; posix_spawn
    // does not search PATH.
    for (const auto& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const int error = posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, reading would never reach the end of the pipe.
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        return false;
    }
    child.outputFd = pipeFds[0];
    child.start = std::chrono::steady_clock::now();
    return true;
}

// Reads once, at most 4096 bytes, after poll has reported the pipe ready; the rest waits for the
// next round. A count of 0 means that all write ends are closed.
void DrainOutput(RunningChild& child, std::string& output)
{
    std::array<char, 4096> buffer{};
    const ssize_t count = read(child.outputFd, buffer.data(), buffer.size());
    if (count > 0) {
        output.append(buffer.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
        close(child.outputFd);
        child.outputFd = -1;
    }
}

void RecordExit(int status, ChildOutcome& outcome)
{
    if (WIFSIGNALED(status)) {
        outcome.signalled = true;
        outcome.signal = WTERMSIG(status);
    } else if (WIFEXITED(status)) {
        outcome.exitCode = WEXITSTATUS(status);
    }
}

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Waits for output or the end of any child; true when `child` has finished.
bool Finished(RunningChild& child, ChildOutcome& outcome, std::chrono::milliseconds deadline)
{
    if (child.outputFd < 0) {
        int status = 0;
        if (waitpid(child.pid, &status, WNOHANG) == child.pid) {
            RecordExit(status, outcome);
            outcome.elapsedMs = MsSince(child.start);
            return true;
        }
    }
    if (MsSince(child.start) > static_cast<double>(deadline.count())) {
        // The negative number addresses the whole group, whose id equals the child's pid because
        // Spawn asked for group 0. The waitpid that follows reaps the child.
        kill(-child.pid, SIGKILL);
        int status = 0;
        waitpid(child.pid, &status, 0);
        if (child.outputFd >= 0) {
            close(child.outputFd);
        }
        outcome.hung = true;
        outcome.elapsedMs = MsSince(child.start);
        return true;
    }
    return false;
}

}  // namespace

// Outcomes keep the order of the commands, whichever child ends first. A `parallel` below 1 counts
// as 1.
std::vector<ChildOutcome> RunChildren(const std::vector<std::vector<std::string>>& commands, int parallel,
                                      std::chrono::milliseconds deadline)
{
    std::vector<ChildOutcome> outcomes(commands.size());
    std::vector<RunningChild> running;
    std::size_t next = 0;
    while (next < commands.size() || !running.empty()) {
        while (next < commands.size() && static_cast<int>(running.size()) < std::max(parallel, 1)) {
            RunningChild child;
            child.index = next;
            if (Spawn(commands[next], child)) {
                running.push_back(child);
            } else {
                // A command that cannot start still uses up its place, and the others go on.
                outcomes[next].output = "could not start " + commands[next].front();
            }
            ++next;
        }
        std::vector<pollfd> fds;
        for (const auto& child : running) {
            if (child.outputFd >= 0) {
                fds.push_back({child.outputFd, POLLIN, 0});
            }
        }
        // With no pipe left open this is a plain pause of 20 ms between checks for exits.
        poll(fds.data(), fds.size(), kPollTimeoutMs);
        for (auto& child : running) {
            const auto ready =
                std::find_if(fds.begin(), fds.end(), [&](const pollfd& p) { return p.fd == child.outputFd; });
            if (ready != fds.end() && (ready->revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                DrainOutput(child, outcomes[child.index].output);
            }
        }
        // The condition does work too: it reaps or kills the child and fills in its outcome before
        // the entry goes.
        std::erase_if(running, [&](RunningChild& child) { return Finished(child, outcomes[child.index], deadline); });
    }
    return outcomes;
}

}  // namespace sonvara::reliability
