// On a display, the device makes its X11 video sink only for a stream with
// video: a sound file plays without loading one (so it opens no display
// connection for video), a video file still gets one, and every connection a
// sink opened is closed with the device. Runs in a process of its own on a
// real X display (Xvfb under CTest), since a plugin once loaded stays.
#include "mci_calls.h"
#include "poll_until.h"
#include "winapi.h"

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace sonvara::test_support;

constexpr DWORD kPlayedMs = 300;

std::string MediaFile(const std::string& name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

// Opens `path`, plays it a little and closes it; false when it did not play.
bool PlayPathAWhile(const std::string& path)
{
    const MCIDEVICEID id = Open(path);
    if (id == 0) return false;
    Play(id);
    const bool played = PollUntil([&] { return Position(id) >= kPlayedMs; });
    Close(id);
    return played;
}

bool PlayAWhile(const char* name) { return PlayPathAWhile(MediaFile(name)); }

bool PluginLoaded(const char* name)
{
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), name);
    const bool loaded = plugin && gst_plugin_is_loaded(plugin);
    if (plugin) gst_object_unref(plugin);
    return loaded;
}

bool AnyWindowSinkLoaded() { return PluginLoaded("xvimagesink") || PluginLoaded("ximagesink"); }

// The server's ends of the connections to the display at DISPLAY (":N" or
// ":N.S"), its listening sockets among them: each connection made from this
// process adds one.
int DisplayConnections()
{
    const std::string display = std::getenv("DISPLAY");
    const std::string socketPath = "/.X11-unix/X" + display.substr(1, display.find('.') - 1);
    std::ifstream sockets("/proc/net/unix");
    int count = 0;
    for (std::string line; std::getline(sockets, line);)
        if (line.size() >= socketPath.size() && line.ends_with(socketPath)) ++count;
    return count;
}

// clip.avi with its pictures' codec renamed to one that no decoder here reads.
std::string AviWithUnknownVideoCodec()
{
    std::ifstream in(MediaFile("clip.avi"), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string header(bytes.begin(), bytes.end());
    // The video stream's format chunk: its tag and size, then the bitmap header with the codec at byte 16.
    constexpr std::size_t kCodecOffset = 8 + 16;
    const std::size_t format = header.find("strf", header.find("vids"));
    if (format == std::string::npos || format + kCodecOffset + 4 > bytes.size()) return {};
    std::copy_n("ZZZZ", 4, bytes.begin() + static_cast<std::ptrdiff_t>(format + kCodecOffset));
    const auto path = std::filesystem::temp_directory_path() / ("unknown-codec-" + std::to_string(::getpid()) + ".avi");
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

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

// The sink is made as soon as a stream with video is found, before the
// pipeline takes it in: also where it never does, since no decoder reads the
// pictures and only the sound plays.
TEST(VideoSinkOnDemand, EveryDisplayConnectionOfAVideoIsClosedWithItsDevice)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: CTest runs this case on one";
    const std::string unknownCodec = AviWithUnknownVideoCodec();
    ASSERT_FALSE(unknownCodec.empty()) << "clip.avi has no video format chunk";
    const int before = DisplayConnections();
    for (const std::string& path : {MediaFile("clip.avi"), MediaFile("clip.mpg"), unknownCodec}) {
        EXPECT_TRUE(PlayPathAWhile(path)) << path;
        EXPECT_TRUE(PollUntil([&] { return DisplayConnections() == before; }))
            << path << " left " << DisplayConnections() - before << " connection(s) to the display open";
    }
    std::filesystem::remove(unknownCodec);
}

}  // namespace
