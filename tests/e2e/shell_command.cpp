#include "player_process.h"

#include "sound_capture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

extern char** environ;

namespace sonvara::e2e {
namespace {

constexpr int kCaptureDescriptor = 3;
constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";
constexpr const char* kVideoSinkVariable = "SONVARA_VIDEO_SINK";

bool HasName(const char* entry, const char* name)
{
    const std::size_t length = std::strlen(name);
    return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
}

// The test's own environment with the capture sink in place of the audio
// device; the video sink is left to the player so that its window appears.
std::vector<std::string> PlayerEnvironment()
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        if (HasName(*entry, kAudioSinkVariable) || HasName(*entry, kVideoSinkVariable)) continue;
        variables.emplace_back(*entry);
    }
    variables.push_back(std::string(kAudioSinkVariable) + "=" +
                        CaptureConversion("fdsink sync=true fd=" + std::to_string(kCaptureDescriptor)));
    return variables;
}

std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

PlayerProcess::PlayerProcess(const PlayerLaunch& launch)
{
    std::vector<std::string> argv{launch.program};
    argv.insert(argv.end(), launch.arguments.begin(), launch.arguments.end());
    auto environment = PlayerEnvironment();
    // A variable the launch sets replaces the test's own: the first of a name is the one read.
    for (const std::string& variable : launch.environment) {
        const std::string name = variable.substr(0, variable.find('='));
        std::erase_if(environment, [&](const std::string& entry) { return HasName(entry.c_str(), name.c_str()); });
    }
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
    auto argvPointers = Pointers(argv);
    auto environmentPointers = Pointers(environment);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, kCaptureDescriptor, launch.capturePath.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, launch.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&m_pid, launch.program.c_str(), &actions, nullptr, argvPointers.data(),
                    environmentPointers.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
}

PlayerProcess::~PlayerProcess()
{
    if (IsRunning()) {
        kill(m_pid, SIGKILL);
        Reap(true);
    }
}

bool PlayerProcess::Reap(bool block)
{
    if (m_pid <= 0 || m_status) return true;
    int status = 0;
    const pid_t reaped = waitpid(m_pid, &status, block ? 0 : WNOHANG);
    if (reaped == m_pid) m_status = status;
    return m_status.has_value();
}

bool PlayerProcess::IsRunning() { return m_pid > 0 && !Reap(false); }

void PlayerProcess::Signal(int signalNumber)
{
    if (IsRunning()) kill(m_pid, signalNumber);
}

std::optional<int> PlayerProcess::WaitForExit(std::chrono::milliseconds deadline)
{
    PollUntil([this] { return !IsRunning(); }, deadline);
    return m_status;
}

std::string DescribeWaitStatus(int status)
{
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

std::string CommandOutput(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) output += buffer;
    return output;
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace sonvara::e2e
