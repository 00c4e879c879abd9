// Starting programs: the volume control's stand-in and WinExec, without a
// shell and never from the current directory or a relative search path.
#include "program_start.h"
#include "program_start_posix.h"

#include "platform_conventions.h"
#include "program_search.h"
#include "winapi.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace sonvara::qt {
namespace {

// WinExec's results: above 31 is success; 2 is ERROR_FILE_NOT_FOUND.
constexpr UINT kWinExecStarted = 33;
constexpr UINT kWinExecFileNotFound = 2;

const std::vector<std::string>* g_programDirectoriesOverride = nullptr;

bool IsExecutableRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Runs in the child of a multi-threaded process: async-signal-safe calls only.
[[noreturn]] void ExecDetachedGrandchild(const char* path, char* const* argv, int errorPipe)
{
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(path, argv);
        const int error = errno;
        (void)!::write(errorPipe, &error, sizeof error);
        ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
}

// Starts `path` with no arguments as a grandchild that init adopts, so no
// zombie is left; true when the program image was loaded.
bool StartDetached(const std::string& path)
{
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        return false;
    }
    std::string argv0 = path;
    char* argv[] = {argv0.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(errorPipe[0]);
        ExecDetachedGrandchild(path.c_str(), argv, errorPipe[1]);
    }
    ::close(errorPipe[1]);
    bool started = false;
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        int execError = 0;
        ssize_t got = 0;
        do {
            got = ::read(errorPipe[0], &execError, sizeof execError);
        } while (got < 0 && errno == EINTR);
        started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
    }
    ::close(errorPipe[0]);
    return started;
}

}  // namespace

const std::vector<std::string>& SystemProgramDirectories()
{
    static const std::vector<std::string> directories{"/usr/bin", "/bin", "/usr/local/bin"};
    return g_programDirectoriesOverride != nullptr ? *g_programDirectoriesOverride : directories;
}

ProgramDirectoriesOverride::ProgramDirectoriesOverride(std::vector<std::string> directories)
    : m_directories(std::move(directories)), m_previous(g_programDirectoriesOverride)
{
    g_programDirectoriesOverride = &m_directories;
}

ProgramDirectoriesOverride::~ProgramDirectoriesOverride() { g_programDirectoriesOverride = m_previous; }

const std::vector<std::string>& VolumeControlProgramNames()
{
    static const std::vector<std::string> names{
        "pavucontrol", "pavucontrol-qt", "mate-volume-control", "xfce4-mixer", "kmix", "alsamixergui", "qasmixer"};
    return names;
}

CString FindProgramIn(const std::vector<std::string>& names, const std::vector<std::string>& directories)
{
    return platform::FindProgramIn(names, directories, IsExecutableRegularFile);
}

}  // namespace sonvara::qt

CString FindVolumeControlProgram()
{
    return sonvara::qt::FindProgramIn(sonvara::qt::VolumeControlProgramNames(),
                                      sonvara::qt::SystemProgramDirectories());
}

UINT WinExec(LPCSTR cmdLine, UINT /*showCmd*/)
{
    // The whole command line is one program path: no arguments, no shell.
    const std::string path = cmdLine != nullptr ? cmdLine : "";
    if (!IsAbsolutePath(path) || !sonvara::qt::IsExecutableRegularFile(path)) {
        return sonvara::qt::kWinExecFileNotFound;
    }
    return sonvara::qt::StartDetached(path) ? sonvara::qt::kWinExecStarted : sonvara::qt::kWinExecFileNotFound;
}
