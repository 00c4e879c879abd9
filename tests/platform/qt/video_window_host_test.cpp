// The windows videos play in, on a real display with a window manager: made
// without running the event queue, hidden by a close, shown again on request;
// and the real main dialog over the real device opening a video while a Close
// waits in the queue.
#include "video_window_host.h"
#include "player_harness.h"
#include "pump_until.h"
#include "temporary_directory.h"
#include "test_media.h"
#include "video_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
using sonvara::test::PlayerUnderTest;

constexpr auto kDeadline = std::chrono::seconds(5);
constexpr int kVideoWidth = 160;
constexpr int kVideoHeight = 120;

bool PumpUntil(const std::function<bool()>& condition)
{
    return sonvara::test_support::PumpUntil(condition, kDeadline);
}

class HostedVideo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // CTest runs it through with_display.sh: without a display it could check nothing.
        ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("xcb")) << "needs an X display (run it through "
                                                                            "with_display.sh)";
        sonvara::platform::SetVideoWindowHost(&m_host);
    }
    void TearDown() override { sonvara::platform::SetVideoWindowHost(nullptr); }

    sonvara::qt::QtVideoWindowHost m_host;
};

TEST_F(HostedVideo, IsMadeWithoutRunningQueuedEventsAndComesBackAfterAClose)
{
    bool queuedRan = false;
    QTimer::singleShot(0, qApp, [&] { queuedRan = true; });
    const std::uintptr_t handle = m_host.CreateVideoWindow("clip.avi", kVideoWidth, kVideoHeight);
    ASSERT_NE(handle, 0U);
    EXPECT_FALSE(queuedRan) << "making the window ran the event queue";

    QWidget* window = QWidget::find(static_cast<WId>(handle));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible()) << "shown before the open that asked for it returned";
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible(); }));

    // What the caption's close button does.
    window->windowHandle()->close();
    EXPECT_FALSE(window->isVisible());
    ASSERT_NE(window->windowHandle()->handle(), nullptr) << "the native window the sink draws into is gone";
    EXPECT_EQ(static_cast<std::uintptr_t>(window->winId()), handle);

    m_host.ShowVideoWindow(handle);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(static_cast<std::uintptr_t>(window->winId()), handle);
    m_host.DestroyVideoWindow(handle);
}

TEST_F(HostedVideo, ACloseQueuedDuringAVideoOpenRunsAfterItAndClosesTheDevice)
{
    const sonvara::test_support::TemporaryDirectory dir;
    const std::string clip =
        (dir.path() / sonvara::test_media::MediaFileName(sonvara::test_media::MediaKind::Avi)).string();
    ASSERT_TRUE(sonvara::test_media::WriteMedia(sonvara::test_media::MediaKind::Avi, clip));

    MCIDEVICEID opened = 0;
    bool endedDuringOpen = true;
    PlayerUnderTest player([&](PlayerUnderTest& dialog) {
        // A click on Close that waits in the queue while the open runs.
        ::PostMessageA(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                       reinterpret_cast<LPARAM>(dialog.Item(IDOK)));
        dialog.OpenMedia(clip.c_str());
        endedDuringOpen = dialog.EndRequested();
        opened = dialog.m_wDeviceID;
        // Queued behind the Close: the dialog has ended by the time it would run.
        dialog.Later(nullptr);
    });
    sonvara::test::RunPlayer(player, "");

    EXPECT_FALSE(endedDuringOpen) << "the queued Close ran inside the open";
    EXPECT_TRUE(player.EndRequested());
    ASSERT_NE(opened, 0U) << "the video did not open";
    EXPECT_EQ(player.m_wDeviceID, 0U);
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_MODE;
    EXPECT_EQ(mciSendCommandA(opened, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status)),
              static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID))
        << "the device opened while the Close waited stayed open";
}

}  // namespace
