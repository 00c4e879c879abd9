// The environment the entry prepares is the one the toolkit leaves: Qt's start
// on a real X display changes nothing in it, so no thread started before Qt
// sees its environment change. Without a display, the offscreen platform is chosen.
#include "start_environment.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <set>
#include <string>

extern char** environ;

namespace {

std::set<std::string> Environment()
{
    std::set<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) variables.insert(*entry);
    return variables;
}

// The entries of `from` that `to` lacks, one a line.
std::string Missing(const std::set<std::string>& from, const std::set<std::string>& to)
{
    std::string missing;
    for (const std::string& entry : from)
        if (!to.contains(entry)) missing += entry + "\n";
    return missing;
}

TEST(StartEnvironment, QtsStartOnTheDisplayChangesNothingInIt)
{
    ASSERT_TRUE(std::getenv("DISPLAY")) << "no X display";
    // As a launcher that asks for startup notification starts the program.
    ::setenv("DESKTOP_STARTUP_ID", "launcher-1234_TIME0", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    sonvara::qt::PrepareStartEnvironment();
    const std::set<std::string> prepared = Environment();
    {
        int argc = 1;
        char name[] = "start_environment_test";
        char* argv[] = {name, nullptr};
        QApplication application(argc, argv);
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    }
    const std::set<std::string> afterQt = Environment();
    EXPECT_EQ(Missing(prepared, afterQt), "") << "removed by Qt's start";
    EXPECT_EQ(Missing(afterQt, prepared), "") << "added by Qt's start";
}

TEST(StartEnvironment, WithoutADisplayTheOffscreenPlatformIsChosen)
{
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    sonvara::qt::PrepareStartEnvironment();
    ASSERT_TRUE(std::getenv("QT_QPA_PLATFORM"));
    EXPECT_STREQ(std::getenv("QT_QPA_PLATFORM"), "offscreen");
}

}  // namespace
