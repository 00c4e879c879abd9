// A PulseAudio server for a test, so that the sound-server sinks are the
// ones a desktop would give the player, on any machine.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace sonvara::test_support {

inline constexpr const char* kNullSinkName = "sonvara_null";

// A PulseAudio server of the test's own, in its own runtime directory, whose
// only sink is a null sink that plays in real time.
class SoundServer {
public:
    explicit SoundServer(const std::filesystem::path& dir) : m_dir(dir)
    {
        std::filesystem::create_directories(m_dir);
        m_socket = (m_dir / "native").string();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setenv("PULSE_RUNTIME_PATH", m_dir.c_str(), 1);
            ::setenv("PULSE_STATE_PATH", m_dir.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
            ::setenv("HOME", m_dir.c_str(), 1);
            const std::string log = (m_dir / "pulseaudio.log").string();
            std::freopen(log.c_str(), "w", stdout);
            std::freopen(log.c_str(), "a", stderr);
            const std::string native = "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket;
            const std::string sink = std::string("--load=module-null-sink sink_name=") + kNullSinkName;
            ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "--system=false", "-n",
                     "--use-pid-file=false", native.c_str(), sink.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~SoundServer()
    {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    std::string Address() const { return "unix:" + m_socket; }
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    bool Listening() const { return std::filesystem::exists(m_socket); }

private:
    std::filesystem::path m_dir;
    std::string m_socket;
    pid_t m_pid = -1;
};

}  // namespace sonvara::test_support
