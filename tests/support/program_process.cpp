/*
 * Starts a program with posix_spawn and follows it by its pid until its wait status is collected.
 * The constructor prepares the argument list, the environment and the file redirections; a failed
 * start leaves m_pid at -1, which counts as not running. The later queries, signals and the
 * destructor's kill all rest on Reap, which collects the status once and keeps it in m_status. The
 * free functions at the end turn a wait status or captured text into something a test can print or
 * compare.
 */
#include "program_process.h"

#include "poll_until.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace sonvara::test_support {
namespace {

constexpr mode_t kOutputFileMode = 0644;
constexpr int kAppendFlags = O_WRONLY | O_CREAT | O_APPEND;

// Cuts at the first '=', so "A=b=c" gives "A"; a text without one comes back whole.
std::string NameOf(const std::string& variable) { return variable.substr(0, variable.find('=')); }

// The test's own environment less `launch.unset`, with `launch.environment` on top.
std::vector<std::string> ProgramEnvironment(const ProgramLaunch& launch)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        const std::string name = NameOf(variable);
        bool dropped = false;
        for (const std::string& unset : launch.unset) dropped = dropped || unset == name;
        if (!dropped) variables.push_back(variable);
    }
    // Applied after the unset names, so a variable in both lists is set. Erasing before adding
    // keeps one entry per name, and the last of several in launch.environment wins.
    for (const std::string& variable : launch.environment) {
        std::erase_if(variables, [&](const std::string& entry) { return NameOf(entry) == NameOf(variable); });
        variables.push_back(variable);
    }
    return variables;
}

// The pointers lead into `texts`, which must outlive them unchanged. The null at the end marks
// where the array stops for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

void AddOutputFile(posix_spawn_file_actions_t& actions, int descriptor, const std::string& path)
{
    if (!path.empty())
        posix_spawn_file_actions_addopen(&actions, descriptor, path.c_str(), kAppendFlags, kOutputFileMode);
}

}  // namespace

ProgramProcess::ProgramProcess(const ProgramLaunch& launch) : m_errorPath(launch.errorPath)
{
    // Launcher {"a", "b"}, program "p" and arguments {"x"} give a b p x, and "a" is the file that
    // is started; without a launcher it is "p". The path is used as it stands, with no search of
    // PATH.
    std::vector<std::string> argv = launch.launcher;
    argv.push_back(launch.program);
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    auto environment = ProgramEnvironment(launch);
    auto argvPointers = Pointers(argv);
    auto environmentPointers = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    AddOutputFile(actions, kCaptureDescriptor, launch.capturePath);
    AddOutputFile(actions, STDOUT_FILENO, launch.outputPath);
    // File actions run in the order they were added, so standard output already leads to the file
    // here and standard error shares its open descriptor.
    if (!launch.errorPath.empty() && launch.errorPath == launch.outputPath)
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    else AddOutputFile(actions, STDERR_FILENO, launch.errorPath);
    if (posix_spawn(&m_pid, argv.front().c_str(), &actions, nullptr, argvPointers.data(), environmentPointers.data()) !=
        0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

ProgramProcess::~ProgramProcess()
{
    if (IsRunning()) {
        kill(m_pid, SIGKILL);
        // Blocks until the killed child is collected, so that no zombie stays behind.
        Reap(true);
    }
}

// True when nothing is left to wait for. Once the status is stored waitpid is not called again,
// because the system may give the pid to another process.
bool ProgramProcess::Reap(bool block)
{
    if (m_pid <= 0 || m_status) return true;
    int status = 0;
    const pid_t reaped = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (reaped == m_pid) m_status = status;
    return m_status.has_value();
}

bool ProgramProcess::IsRunning() { return m_pid > 0 && !Reap(false); }

void ProgramProcess::Signal(int signalNumber)
{
    // IsRunning collects an ended child first, so a pid that is no longer ours is not signalled.
    if (IsRunning()) kill(m_pid, signalNumber);
}

std::optional<int> ProgramProcess::WaitForExit(std::chrono::milliseconds deadline)
{
    // A missed deadline gives an empty result and leaves the process running; one that never
    // started gives an empty result at once.
    PollUntil([this] { return !IsRunning(); }, deadline);
    return m_status;
}

std::string ProgramProcess::ErrorText() const
{
    // A file that cannot be opened gives an empty text.
    std::ifstream errors(m_errorPath, std::ios::binary);
    return {std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>()};
}

std::string DescribeWaitStatus(int status)
{
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (line.starts_with(prefix)) lines.push_back(line);
    }
    return lines;
}

}  // namespace sonvara::test_support
