// On a display, the device makes its X11 video sink only for a stream with
// video: a sound file plays without loading one (so it opens no display
// connection for video), a video file still gets one. Runs in a process of its
// own on a real X display (Xvfb under CTest), since a plugin once loaded stays.
#include "winapi.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPlaybackDeadline = std::chrono::seconds(10);
constexpr auto kPollPeriod = std::chrono::milliseconds(10);
constexpr DWORD kPlayedMs = 300;

std::string MediaFile(const char* name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

bool PollUntil(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + kPlaybackDeadline;
    while (!condition()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(kPollPeriod);
    }
    return true;
}

DWORD Position(MCIDEVICEID id)
{
    MCI_STATUS_PARMS block{};
    block.dwItem = MCI_STATUS_POSITION;
    mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&block));
    return static_cast<DWORD>(block.dwReturn);
}

// Opens `name`, plays it a little and closes it; false when it did not play.
bool PlayAWhile(const char* name)
{
    MCI_OPEN_PARMSA open{};
    const std::string path = MediaFile(name);
    open.lpstrElementName = path.c_str();
    mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open));
    if (open.wDeviceID == 0) return false;
    MCI_PLAY_PARMS play{};
    mciSendCommandA(open.wDeviceID, MCI_PLAY, 0, reinterpret_cast<DWORD_PTR>(&play));
    const bool played = PollUntil([&] { return Position(open.wDeviceID) >= kPlayedMs; });
    MCI_GENERIC_PARMS close{};
    mciSendCommandA(open.wDeviceID, MCI_CLOSE, 0, reinterpret_cast<DWORD_PTR>(&close));
    return played;
}

bool PluginLoaded(const char* name)
{
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), name);
    const bool loaded = plugin && gst_plugin_is_loaded(plugin);
    if (plugin) gst_object_unref(plugin);
    return loaded;
}

bool AnyWindowSinkLoaded() { return PluginLoaded("xvimagesink") || PluginLoaded("ximagesink"); }

TEST(VideoSinkOnDemand, SoundFilesMakeNoWindowSinkAndVideoFilesStillGetOne)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: CTest runs this case on one";
    ASSERT_EQ(std::getenv("SONVARA_VIDEO_SINK"), nullptr) << "the automatic choice is under test";

    for (const char* sound : {"tone.wav", "notes.mid", "tone.ogg"}) {
        ASSERT_TRUE(PlayAWhile(sound)) << sound;
        EXPECT_FALSE(AnyWindowSinkLoaded()) << sound << " loaded an X11 video sink";
    }
    ASSERT_TRUE(PlayAWhile("clip.avi"));
    EXPECT_TRUE(AnyWindowSinkLoaded()) << "a video file got no X11 sink";
}

}  // namespace
