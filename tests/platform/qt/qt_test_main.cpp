// One QApplication for every test, on the offscreen platform, and the
// application object the framework routes commands to.
#include "test_support.h"

#include "pump_until.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

BEGIN_MESSAGE_MAP(TestApp, CWinApp)
    ON_COMMAND(ID_HELP, OnHelpCommand)
END_MESSAGE_MAP()

TestApp theTestApp;

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    return sonvara::test_support::PumpUntil(condition, std::chrono::milliseconds(timeoutMs));
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
