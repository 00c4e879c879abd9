// The built program without any display: it must run on the offscreen
// platform, and SIGTERM must end it through the dialog's close path.
#include "test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

namespace {

constexpr auto kStartUpTime = std::chrono::milliseconds(1500);
constexpr auto kExitDeadline = std::chrono::seconds(5);

// Waits for `pid` to end; false when it is still running at the deadline.
bool ExitsWithin(pid_t pid, std::chrono::milliseconds deadline, int* status)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (::waitpid(pid, status, WNOHANG) == pid) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

TEST(QtOffscreenStart, WithoutADisplayTheProgramRunsAndEndsOnSigtermWithStatusZero)
{
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            ::setenv("SONVARA_AUDIO_SINK", "fakesink", 1);
            ::execl(SONVARA_PROGRAM_PATH, SONVARA_PROGRAM_PATH, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        EXPECT_FALSE(ExitsWithin(pid, kStartUpTime, &status)) << "it ended by itself, status " << status;
        ::kill(pid, signalNumber);
        const bool ended = ExitsWithin(pid, kExitDeadline, &status);
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        ASSERT_TRUE(ended) << "signal " << signalNumber;
        EXPECT_TRUE(WIFEXITED(status)) << "signal " << signalNumber;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << signalNumber;
    }
}
