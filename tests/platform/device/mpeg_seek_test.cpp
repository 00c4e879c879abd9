// Where a seek lands in the content of an MPEG program stream, whichever muxer
// wrote it: what sounds after a seek and a play is the rest of the stream from
// the target, no more and no less. The media directory comes from
// SONVARA_TEST_MEDIA_DIR.
#include "mci_calls.h"
#include "poll_until.h"
#include "scoped_variable.h"
#include "sound_capture.h"
#include "winapi.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

using namespace sonvara::test_support;

namespace fs = std::filesystem;

constexpr const char* kAudioSinkVariable = "SONVARA_AUDIO_SINK";
constexpr const char* kMediaDirVariable = "SONVARA_TEST_MEDIA_DIR";
// Two MPEG audio frames of 1152 samples at 44.1 kHz: the step at the target ends on a frame.
constexpr double kLandingToleranceMs = 2 * 1152 * 1000.0 / 44100;

struct ManifestEntry {
    std::string path;  // empty when the kind is missing
    std::uint32_t lengthMs = 0;
};

ManifestEntry MediaEntry(const std::string& kind)
{
    const char* dir = std::getenv(kMediaDirVariable);
    const fs::path directory = dir ? fs::path(dir) : fs::path();
    std::ifstream manifest(directory / "manifest.txt");
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string file;
        std::uint32_t lengthMs = 0;
        if (fields >> name >> file >> lengthMs && name == kind) return {(directory / file).string(), lengthMs};
    }
    return {};
}

std::string MediaFile(const std::string& kind) { return MediaEntry(kind).path; }

// The sound rendered from opening `path`, seeking to `targetMs` (or not at
// all) and playing to the end, written as fast as the device goes; nothing
// when a step failed.
std::optional<std::uint32_t> HeardMsAfterSeek(const std::string& path, std::optional<DWORD> targetMs)
{
    const fs::path capture = fs::temp_directory_path() / ("sonvara-mpeg-seek-" + std::to_string(getpid()) + ".raw");
    fs::remove(capture);
    bool played = false;
    {
        const ScopedVariable sink(
            kAudioSinkVariable,
            sonvara::e2e::CaptureConversion("filesink sync=false location=" + capture.string()).c_str());
        const MCIDEVICEID id = Open(path);
        if (id != 0) {
            SetMilliseconds(id);
            if (targetMs) {
                EXPECT_EQ(SeekTo(id, *targetMs), 0u);
            }
            EXPECT_EQ(Position(id), targetMs.value_or(0));
            played = Play(id) == 0;
            EXPECT_TRUE(played) << "play after the seek";
            if (played) {
                EXPECT_TRUE(PollUntil([&] { return !IsPlaying(id); })) << "still playing";
            }
            Close(id);
        } else {
            ADD_FAILURE() << "cannot open " << path;
        }
    }
    const std::uint32_t heardMs = sonvara::e2e::CapturedMs(capture.string());
    fs::remove(capture);
    if (!played) return std::nullopt;
    return heardMs;
}

class MpegSeekLanding : public ::testing::TestWithParam<const char*> {};

// Early targets, ones past the last key frame, which libavformat's files
// place well before their end, and, in a long stream, ones far past the only
// sequence header its encoder wrote.
TEST_P(MpegSeekLanding, SoundsTheRestOfTheStreamFromTheTarget)
{
    const std::string path = MediaFile(GetParam());
    ASSERT_FALSE(path.empty()) << GetParam() << " missing from the manifest (set " << kMediaDirVariable << ")";
    const std::optional<std::uint32_t> whole = HeardMsAfterSeek(path, 0);
    ASSERT_TRUE(whole);
    for (const DWORD target : {DWORD{200}, DWORD{600}, DWORD{1100}, DWORD{8000}, DWORD{21500}}) {
        if (target >= *whole) continue;
        SCOPED_TRACE(target);
        const std::optional<std::uint32_t> heard = HeardMsAfterSeek(path, target);
        ASSERT_TRUE(heard);
        EXPECT_NEAR(static_cast<double>(*heard), static_cast<double>(*whole - target), kLandingToleranceMs)
            << "heard from " << (*whole - *heard) << " ms";
    }
}

// The open stands at the very start, whether or not the demuxer begins
// there: what a play right after it sounds is the whole stream, as generated.
TEST_P(MpegSeekLanding, PlayRightAfterTheOpenSoundsTheWholeStream)
{
    const ManifestEntry entry = MediaEntry(GetParam());
    ASSERT_FALSE(entry.path.empty()) << GetParam() << " missing from the manifest (set " << kMediaDirVariable << ")";
    const std::optional<std::uint32_t> heard = HeardMsAfterSeek(entry.path, std::nullopt);
    ASSERT_TRUE(heard);
    EXPECT_NEAR(static_cast<double>(*heard), static_cast<double>(entry.lengthMs), kLandingToleranceMs);
}

INSTANTIATE_TEST_SUITE_P(Muxers, MpegSeekLanding,
                         ::testing::Values("MPEG", "MPEG_PS_OFFSET", "MPEG_LAVF", "MPEG_LAVF_OFFSET", "MPEG_LONG"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
