// On a display, the device makes its X11 video sink only for a stream with
// video: a sound file plays without loading one (so it opens no display
// connection for video), a video file still gets one. Runs in a process of its
// own on a real X display (Xvfb under CTest), since a plugin once loaded stays.
#include "mci_calls.h"
#include "poll_until.h"
#include "winapi.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace sonvara::test_support;

constexpr DWORD kPlayedMs = 300;

std::string MediaFile(const char* name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

// Opens `name`, plays it a little and closes it; false when it did not play.
bool PlayAWhile(const char* name)
{
    const MCIDEVICEID id = Open(MediaFile(name));
    if (id == 0) return false;
    Play(id);
    const bool played = PollUntil([&] { return Position(id) >= kPlayedMs; });
    Close(id);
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
