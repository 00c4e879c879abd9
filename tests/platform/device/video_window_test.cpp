// The Linux device asks the window layer for a window for a video, titled with
// the file's name at the video's size, and gives it back on close. Runs on a
// real X display (Xvfb under CTest, which keeps it up between the cases): without
// one the cases fail, as they could check nothing.
#include "mci_calls.h"
#include "poll_until.h"
#include "winapi.h"

#include "early_open.h"
#include "early_open_handover.h"
#include "video_host.h"

#include <gtest/gtest.h>
// After GoogleTest, whose own names Xlib's macros (None, Status) would replace.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace sonvara::test_support;

// Longer than any bound of the device's: a late UI thread must count against none.
constexpr auto kUiThreadLate = std::chrono::seconds(8);

struct WindowRequest {
    std::string title;
    int width;
    int height;
};

class X11WindowHost : public sonvara::platform::VideoWindowHost {
public:
    X11WindowHost() : m_display(XOpenDisplay(nullptr)) {}
    ~X11WindowHost() override
    {
        if (m_display) XCloseDisplay(m_display);
    }
    bool HasDisplay() const { return m_display != nullptr; }
    Display* display() const { return m_display; }

    std::uintptr_t CreateVideoWindow(const std::string& title, int width, int height) override
    {
        requests.push_back({title, width, height});
        callingThreads.push_back(std::this_thread::get_id());
        const Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0,
                                                  static_cast<unsigned>(width), static_cast<unsigned>(height), 0, 0, 0);
        XStoreName(m_display, window, title.c_str());
        XMapWindow(m_display, window);
        XSync(m_display, False);
        created.push_back(window);
        return window;
    }
    void DestroyVideoWindow(std::uintptr_t handle) override
    {
        destroyed.push_back(handle);
        XDestroyWindow(m_display, static_cast<Window>(handle));
        XSync(m_display, False);
    }

    std::vector<WindowRequest> requests;
    std::vector<std::thread::id> callingThreads;  // of each window request
    std::vector<std::uintptr_t> created;
    std::vector<std::uintptr_t> destroyed;

private:
    Display* m_display;
};

// The windows on the screen: a sink that made its own would add one.
std::vector<Window> ViewableTopLevelWindows(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> viewable;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return viewable;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable)
            viewable.push_back(children[i]);
    }
    if (children) XFree(children);
    return viewable;
}

// The child of the root that holds `window`: the window itself, or the frame a window manager put it in.
Window TopLevelOf(Display* display, Window window)
{
    for (;;) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return window;
        if (children) XFree(children);
        if (parent == root || parent == 0) return window;
        window = parent;
    }
}

// The viewable windows that were not there before and hold no window the host made. Counting windows instead
// races with the server and the window manager: an earlier case's window may still be going, the host's may be
// between its frames.
std::vector<Window> WindowsMadeByOthers(Display* display, const std::vector<Window>& before,
                                        const std::vector<std::uintptr_t>& madeByHost)
{
    std::vector<Window> ours;
    for (const std::uintptr_t window : madeByHost) ours.push_back(TopLevelOf(display, static_cast<Window>(window)));
    std::vector<Window> others;
    for (const Window window : ViewableTopLevelWindows(display)) {
        const bool old = std::find(before.begin(), before.end(), window) != before.end();
        const bool isOurs = std::find(ours.begin(), ours.end(), window) != ours.end();
        if (!old && !isOurs) others.push_back(window);
    }
    return others;
}

std::string MediaFile(const char* name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

class VideoWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::getenv("DISPLAY") && m_host.HasDisplay())
            << "no X display at DISPLAY=" << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "(unset)");
        sonvara::platform::SetVideoWindowHost(&m_host);
    }
    void TearDown() override { sonvara::platform::SetVideoWindowHost(nullptr); }

    X11WindowHost m_host;
};

TEST_F(VideoWindow, AVideoGetsOneWindowTitledWithItsFileNameAtItsSize)
{
    const MCIDEVICEID id = Open(MediaFile("clip.avi"));
    ASSERT_NE(id, 0u);
    ASSERT_EQ(m_host.requests.size(), 1u);
    EXPECT_EQ(m_host.requests[0].title, "clip.avi");
    EXPECT_EQ(m_host.requests[0].width, 160);
    EXPECT_EQ(m_host.requests[0].height, 120);
    EXPECT_TRUE(m_host.destroyed.empty());
    EXPECT_EQ(Close(id), 0u);
    EXPECT_EQ(m_host.destroyed, m_host.created) << "the window is given back on close";
}

TEST_F(VideoWindow, AVideoOpenedAtStartUpGetsItsWindowOnTheUiThread)
{
    const std::string path = MediaFile("clip.avi");
    sonvara::platform::BeginOpeningEarly(path.c_str());
    const MCIDEVICEID id = Open(path);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(m_host.requests.size(), 1u);
    EXPECT_EQ(m_host.callingThreads[0], std::this_thread::get_id()) << "the window was made on the worker";
    EXPECT_EQ(m_host.requests[0].title, "clip.avi");
    EXPECT_EQ(m_host.requests[0].width, 160);
    EXPECT_EQ(Close(id), 0u);
    EXPECT_EQ(m_host.destroyed, m_host.created) << "the window is given back on close";
    sonvara::platform::EndOpeningEarly();
}

// A slow display, a cold start or a remote session brings the UI thread late to
// its first open, while the worker already waits for it to make the window.
TEST_F(VideoWindow, AVideoOpenedAtStartUpOpensWithTheUiThreadLate)
{
    const std::string path = MediaFile("clip.avi");
    const auto windowsBefore = ViewableTopLevelWindows(m_host.display());
    sonvara::platform::BeginOpeningEarly(path.c_str());
    ASSERT_TRUE(PollUntil(sonvara::gst::EarlyOpenWaitsForUiThread)) << "the worker never asked for a window";
    // Deliberately held: the UI thread is late, not waiting for anything.
    std::this_thread::sleep_for(kUiThreadLate);
    const MCIDEVICEID id = Open(path);
    ASSERT_NE(id, 0u) << "the late UI thread failed the open";
    ASSERT_EQ(m_host.requests.size(), 1u);
    EXPECT_EQ(m_host.callingThreads[0], std::this_thread::get_id()) << "the window was made on the worker";
    const DWORD length = Length(id);
    EXPECT_GT(length, 0u);
    EXPECT_EQ(Play(id), 0u);
    EXPECT_TRUE(PollUntil([&] { return !IsPlaying(id); })) << "never came to its end";
    EXPECT_EQ(Position(id), length) << "it played to the end";
    EXPECT_TRUE(WindowsMadeByOthers(m_host.display(), windowsBefore, m_host.created).empty())
        << "the sink made a window of its own";
    EXPECT_EQ(Close(id), 0u);
    EXPECT_EQ(m_host.destroyed, m_host.created) << "the window is given back on close";
    sonvara::platform::EndOpeningEarly();
}

// With no sound, only the video sink can tell the length.
TEST_F(VideoWindow, AVideoWithoutSoundOpensWithItsLengthAndPlaysToTheEnd)
{
    const MCIDEVICEID id = Open(MediaFile("silent.avi"));
    ASSERT_NE(id, 0u);
    ASSERT_EQ(m_host.requests.size(), 1u);
    EXPECT_EQ(m_host.requests[0].title, "silent.avi");
    const DWORD length = Length(id);
    EXPECT_NEAR(static_cast<double>(length), 1500.0, 100.0);
    EXPECT_EQ(Play(id), 0u);
    EXPECT_TRUE(PollUntil([&] { return !IsPlaying(id); })) << "still playing";
    EXPECT_EQ(Position(id), length) << "it played to the end";
    EXPECT_EQ(Close(id), 0u);
    EXPECT_EQ(m_host.destroyed, m_host.created) << "the window is given back on close";
}

TEST_F(VideoWindow, SoundAloneAsksForNoWindow)
{
    const MCIDEVICEID id = Open(MediaFile("tone.wav"));
    ASSERT_NE(id, 0u);
    Close(id);
    EXPECT_TRUE(m_host.requests.empty());
}

}  // namespace
