// The built program without any display: it must run on the offscreen
// platform, and SIGTERM must end it through the dialog's close path. Without
// its resources it says so and fails.
#include "test_support.h"

#include "poll_until.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>

namespace {

constexpr auto kStartUpTime = std::chrono::milliseconds(1500);
// Only when to take the program for hung: a sanitizer build on a busy machine
// took more than 5 s to close after the signal, and its speed is not checked here.
constexpr auto kExitDeadline = std::chrono::seconds(30);

// Waits for `pid` to end; false when it is still running at the deadline.
bool ExitsWithin(pid_t pid, std::chrono::milliseconds deadline, int* status)
{
    return sonvara::test_support::PollUntil([&] { return ::waitpid(pid, status, WNOHANG) == pid; }, deadline);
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

TEST(QtOffscreenStart, WithoutItsResourcesTheProgramSaysSoAndFails)
{
    int errorPipe[2];
    ASSERT_EQ(::pipe(errorPipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::dup2(errorPipe[1], STDERR_FILENO);
        ::close(errorPipe[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SONVARA_AUDIO_SINK", "fakesink", 1);
        ::setenv("LD_PRELOAD", SONVARA_REFUSED_RESOURCES_PATH, 1);
        // A sanitizer build wants its runtime loaded first; the preload comes before it.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        ::execl(SONVARA_PROGRAM_PATH, SONVARA_PROGRAM_PATH, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(errorPipe[1]);
    int status = 0;
    const bool ended = ExitsWithin(pid, kExitDeadline, &status);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    std::string errors;
    char buffer[4096];
    for (ssize_t count; (count = ::read(errorPipe[0], buffer, sizeof buffer)) > 0;)
        errors.append(buffer, static_cast<std::size_t>(count));
    ::close(errorPipe[0]);
    ASSERT_TRUE(ended) << "it ran on without its resources";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(errors.find("sonvara: the resources built into the program did not load\n"), std::string::npos)
        << "standard error: " << errors;
}
