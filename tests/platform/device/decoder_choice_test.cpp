// A WAV (one that wavparse reads, and ones the device repairs for it) and an
// MP3 play without FFmpeg: their open maps no libav library into the process.
// Each case runs in a process of its own, since a library once mapped stays.
#include "case_name.h"
#include "mci_calls.h"
#include "winapi.h"

#include <gtest/gtest.h>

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

INSTANTIATE_TEST_SUITE_P(Kinds, DecoderChoice, testing::Values("tone.wav", "u8-odd.wav", "rifx.wav", "tone.mp3"),
                         [](const auto& param) { return sonvara::test::CamelCaseName(param.param); });

}  // namespace
