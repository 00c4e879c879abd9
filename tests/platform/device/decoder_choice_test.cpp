// A WAV (one that wavparse reads, and ones the device repairs for it), an MP3
// and MPEG-1/2 program streams play without FFmpeg: their open maps no libav
// library into the process.
// Each case runs in a process of its own, since a library once mapped stays.
// The choice of decoders for every kind is made without a warning of GLib's.
#include "case_name.h"
#include "mci_calls.h"
#include "test_media.h"
#include "winapi.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace sonvara::test_support;

std::string MediaFile(const std::string& name)
{
    const char* dir = std::getenv("SONVARA_TEST_MEDIA_DIR");
    return (std::filesystem::path(dir ? dir : ".") / name).string();
}

// The mapped files of this process whose name starts with libav (libavcodec,
// libavformat, libavutil, libavfilter) or is gst-libav's plugin.
std::vector<std::string> MappedFFmpegLibraries()
{
    std::vector<std::string> found;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.rfind('/');
        if (slash == std::string::npos) continue;
        const std::string file = line.substr(slash + 1);
        if (file.starts_with("libav") || file.starts_with("libgstlibav")) found.push_back(file);
    }
    return found;
}

class DecoderChoice : public testing::TestWithParam<const char*> {};

TEST_P(DecoderChoice, OpenAndPlayMapNoFFmpegLibrary)
{
    ASSERT_TRUE(MappedFFmpegLibraries().empty()) << "mapped before the open: " << MappedFFmpegLibraries().front();
    MCI_OPEN_PARMSA open{};
    const std::string path = MediaFile(GetParam());
    open.lpstrElementName = path.c_str();
    ASSERT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&open)), 0u) << path;
    ASSERT_EQ(Play(open.wDeviceID), 0u);
    const std::vector<std::string> mapped = MappedFFmpegLibraries();
    Close(open.wDeviceID);
    EXPECT_TRUE(mapped.empty()) << GetParam() << " mapped " << mapped.size() << " FFmpeg libraries, the first "
                                << mapped.front();
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderChoice,
                         testing::Values("tone.wav", "u8-odd.wav", "rifx.wav", "tone.mp3", "clip.mpg", "clip.mpeg",
                                         "lavf.mpg"),
                         [](const auto& param) { return sonvara::test::CamelCaseName(param.param); });

// GLib's criticals and warnings, from any thread, such as a failed check
// of an argument inside GStreamer's elements.
class GLibWarnings {
public:
    GLibWarnings()
    {
        for (const char* domain : kDomains)
            m_handlers.push_back(g_log_set_handler(
                domain, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), Count, this));
    }
    ~GLibWarnings()
    {
        for (std::size_t i = 0; i < m_handlers.size(); ++i) g_log_remove_handler(kDomains[i], m_handlers[i]);
    }
    GLibWarnings(const GLibWarnings&) = delete;
    GLibWarnings& operator=(const GLibWarnings&) = delete;

    int Seen() const { return m_count; }

private:
    static void Count(const gchar*, GLogLevelFlags, const gchar* message, gpointer self)
    {
        std::fprintf(stderr, "%s\n", message);
        ++static_cast<GLibWarnings*>(self)->m_count;
    }

    static constexpr const char* kDomains[] = {"GLib", "GLib-GObject"};
    std::vector<guint> m_handlers;
    std::atomic<int> m_count = 0;
};

class DecoderChoiceOfEveryKind : public testing::TestWithParam<sonvara::test_media::MediaKind> {};

TEST_P(DecoderChoiceOfEveryKind, OpenPlayAndCloseWarnOfNothing)
{
    const GLibWarnings warnings;
    const std::string path = MediaFile(std::string(sonvara::test_media::MediaFileName(GetParam())));
    const MCIDEVICEID device = Open(path);
    ASSERT_NE(device, 0u) << path;
    EXPECT_EQ(Play(device), 0u);
    Close(device);
    EXPECT_EQ(warnings.Seen(), 0) << path << ": GLib warned (the messages are above)";
}

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderChoiceOfEveryKind,
                         testing::ValuesIn(sonvara::test_media::AllMediaKinds().begin(),
                                           sonvara::test_media::AllMediaKinds().end()),
                         [](const auto& param) { return std::string(sonvara::test_media::KindName(param.param)); });

}  // namespace
