// What the player relies on from the media device, checked against the real
// device with generated media. Platform-neutral: the same source runs against
// winmm on Windows. The media directory comes from SONVARA_TEST_MEDIA_DIR.
#include "mci_calls.h"
#include "poll_until.h"
#include "scoped_variable.h"
#include "scratch_directory.h"
#include "winapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace sonvara::test_support;

namespace fs = std::filesystem;
using std::chrono::milliseconds;

constexpr DWORD kLengthToleranceMs = 150;
// The generated MPEG files run at 24 frames a second.
constexpr DWORD kMpegVideoFrameMs = 1000 / 24 + 1;
constexpr DWORD kAdvanceMs = 300;
constexpr DWORD kLateSeekFromEndMs = 300;
// What the device's failure line says when an open gave up waiting for progress.
constexpr const char* kGaveUpWaiting = ": timed out";
// How long a stopped device is watched to see that it does not move.
constexpr auto kStillnessWatch = milliseconds(250);
constexpr const char* kMediaDirVariable = "SONVARA_TEST_MEDIA_DIR";
constexpr const char* kManifestName = "manifest.txt";
constexpr const char* kFifoName = "fifo.wav";
constexpr bool kOnWindows =
#ifdef _WIN32
    true;
#else
    false;
#endif

// Wine's media drivers are not Windows: what only real Windows can show is skipped there.
bool RunningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// Our own device never reports its length while it plays. winmm does not promise
// it (Wine's wave device reaches it while its last buffers still sound), and the
// player's tick handles a playing device at its length.
constexpr bool kPlayingDeviceStaysBelowItsLength = !kOnWindows;

struct OpenResult {
    MCIERROR error = 0;
    MCIDEVICEID id = 0;  // wDeviceID as the open left it
};

OpenResult SendOpen(const std::string& path)
{
    MCI_OPEN_PARMSA block{};
    block.lpstrElementName = path.c_str();
    const MCIERROR error = mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, reinterpret_cast<DWORD_PTR>(&block));
    return {error, block.wDeviceID};
}

// Wine's winmm copies a stale identifier into wDeviceID when an open fails (its
// block for the driver is never cleared), so there only the result tells.
MCIDEVICEID OpenElement(const std::string& path)
{
    const OpenResult result = SendOpen(path);
    if (RunningUnderWine() && result.error) return 0;
    return result.id;
}

// What was written on standard error while `action` ran.
template <typename Action>
std::string StandardErrorOf(Action action)
{
    ::testing::internal::CaptureStderr();
    action();
    return ::testing::internal::GetCapturedStderr();
}

// A bad file fails on what is wrong with it, not after the device waited for
// progress that could not come: a measure that holds however busy the machine.
void ExpectFailedWithoutWaiting(const std::string& errors)
{
    EXPECT_EQ(errors.find(kGaveUpWaiting), std::string::npos) << errors;
}

fs::path MediaDir()
{
    const char* dir = std::getenv(kMediaDirVariable);
    return dir ? fs::path(dir) : fs::path();
}

struct MediaEntry {
    std::string fileName;
    DWORD lengthMs = 0;
};

std::map<std::string, MediaEntry> ReadManifest()
{
    std::map<std::string, MediaEntry> entries;
    std::ifstream manifest(MediaDir() / kManifestName);
    std::string line;
    while (std::getline(manifest, line)) {
        std::istringstream fields(line);
        std::string kind;
        MediaEntry entry;
        if (fields >> kind >> entry.fileName >> entry.lengthMs) entries[kind] = entry;
    }
    return entries;
}

std::string MediaFile(const std::string& kind) { return (MediaDir() / ReadManifest()[kind].fileName).string(); }

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// An open device that every case closes, whatever happens in it.
class OpenDevice {
public:
    explicit OpenDevice(const std::string& path) : m_id(OpenElement(path))
    {
        if (m_id) SetMilliseconds(m_id);
    }
    ~OpenDevice()
    {
        if (m_id) Close(m_id);
    }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
    MCIDEVICEID id() const { return m_id; }
    MCIDEVICEID Release() { return std::exchange(m_id, 0); }

private:
    MCIDEVICEID m_id;
};

// Kinds whose device under Wine is not the one Windows has, with the cases it
// still shows. The others skip under Wine; DeviceUnderWine checks Wine's own
// answer instead, so that a change in Wine shows as a failure.
enum class WineAnswer { RefusesTheOpen, PlaysWithoutAdvancing };

// winmm's MCIERR_EXTENSION_NOT_FOUND, which the POSIX headers do not name.
constexpr MCIERROR kExtensionNotFound = MCIERR_BASE + 25;

struct WineLimit {
    std::vector<std::string> casesShown;
    const char* reason;
    WineAnswer answer;
    MCIERROR openError = 0;  // the error of a refused open
};

constexpr const char* kWineMpegLimit =
    "Wine's MPEG device (mciqtz32) does not open the generated clip without 32-bit GStreamer, and it cannot seek "
    "to a position";

constexpr const char* kWineMp3Limit =
    "Wine's MPEG device (mciqtz32) does not open an MP3 file without 32-bit GStreamer";

const std::map<std::string, WineLimit> kWineLimits{
    {"MIDI",
     {{"OpensStoppedAtTheStartWithTheGeneratedLength", "CloseForgetsTheDevice"},
      "Wine's MIDI sequencer (mciseq) has no synthesizer here: it plays without advancing, and it seeks past the "
      "length",
      WineAnswer::PlaysWithoutAdvancing}},
    {"MPG", {{}, kWineMpegLimit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"MPEG", {{}, kWineMpegLimit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"MPEG_LAVF", {{}, kWineMpegLimit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"MPEG_LAVF_OFFSET", {{}, kWineMpegLimit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"MPEG_PS_OFFSET", {{}, kWineMpegLimit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"MPEG_LONG", {{}, kWineMpegLimit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"OGG", {{}, "Wine has no MCI device for Ogg files", WineAnswer::RefusesTheOpen, kExtensionNotFound}},
    {"FLAC", {{}, "Wine has no MCI device for FLAC files", WineAnswer::RefusesTheOpen, kExtensionNotFound}},
    {"MP3", {{}, kWineMp3Limit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
    {"MP3_CBR", {{}, kWineMp3Limit, WineAnswer::RefusesTheOpen, MCIERR_INTERNAL}},
};

// Wine's AVI device (mciavi32) counts in whole frames: a position is the start
// of its frame, the end is the start of the last frame, and a seek to the
// length itself is out of range.
constexpr DWORD kGeneratedAviFrameMs = 50;  // the generated clip has 20 frames a second
constexpr DWORD kPastTheLengthMs = 5000;

// The case's name without the kind: "SeeksLeaveTheDeviceStoppedAtTheTarget".
std::string CurrentCaseName()
{
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    return name.substr(0, name.find('/'));
}

const WineLimit* WineLimitOf(const std::string& kind)
{
    if (!RunningUnderWine()) return nullptr;
    const auto found = kWineLimits.find(kind);
    if (found == kWineLimits.end()) return nullptr;
    const auto& shown = found->second.casesShown;
    return std::find(shown.begin(), shown.end(), CurrentCaseName()) == shown.end() ? &found->second : nullptr;
}

// What Wine's device answers for the file of a kind it does not play as Windows does.
void ExpectWinesAnswerFor(const WineLimit& limit, const std::string& path, const std::string& kind)
{
    std::printf("Wine's answer instead: %s\n", limit.reason);
    SCOPED_TRACE(limit.reason);
    if (limit.answer == WineAnswer::RefusesTheOpen) {
        const OpenResult result = SendOpen(path);
        if (!result.error) Close(result.id);
        EXPECT_EQ(result.error, limit.openError) << "Wine's device for " << kind << " answers otherwise now";
        return;
    }
    OpenDevice device(path);
    ASSERT_NE(device.id(), 0u);
    EXPECT_EQ(Play(device.id()), 0u);
    std::this_thread::sleep_for(kStillnessWatch);
    EXPECT_EQ(Position(device.id()), 0u) << "Wine's device for " << kind << " advances now";
    const DWORD past = Length(device.id()) + kPastTheLengthMs;
    EXPECT_EQ(SeekTo(device.id(), past), 0u);
    EXPECT_EQ(Position(device.id()), past) << "Wine's device for " << kind << " clamps a seek now";
}

class DeviceContract : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        const auto manifest = ReadManifest();
        const auto found = manifest.find(GetParam());
        ASSERT_NE(found, manifest.end()) << GetParam() << " missing from the manifest in " << MediaDir() << " (set "
                                         << kMediaDirVariable << ")";
        m_entry = found->second;
        m_path = (MediaDir() / m_entry.fileName).string();
        if (const WineLimit* limit = WineLimitOf(GetParam())) {
            GTEST_SKIP() << limit->reason << " (DeviceUnderWine checks what it answers instead)";
        }
        if (RunningUnderWine() && GetParam() == "AVI") m_frameMs = kGeneratedAviFrameMs;
        m_device = std::make_unique<OpenDevice>(m_path);
        ASSERT_NE(m_device->id(), 0u) << m_path;
        m_id = m_device->id();
        m_length = Length(m_id);
    }

    // Under Wine, a case of a kind it does not play as Windows does has no
    // contract to pass: it skips, and DeviceUnderWine checks Wine's answer.
    void TearDown() override
    {
        if (WineLimitOf(GetParam()) && !IsSkipped()) ADD_FAILURE() << "reported a verdict on what Wine does not play";
    }

    // Where a seek to the target leaves the device, and where it ends.
    DWORD Reached(DWORD target) const { return m_frameMs ? target - target % m_frameMs : target; }
    DWORD EndPosition() const { return m_frameMs ? m_length - m_frameMs : m_length; }

    void PlayUntilPositionReaches(DWORD positionMs)
    {
        ASSERT_EQ(Play(m_id), 0u);
        ASSERT_TRUE(PollUntil([&] { return Position(m_id) >= positionMs; })) << "position stuck at " << Position(m_id);
    }

    void PlayToTheEnd()
    {
        ASSERT_EQ(Play(m_id), 0u);
        bool belowLengthWhilePlaying = true;
        ASSERT_TRUE(PollUntil([&] {
            const DWORD position = Position(m_id);
            const bool playing = IsPlaying(m_id);
            if (playing && position >= m_length) belowLengthWhilePlaying = false;
            return !playing;
        })) << "still playing at "
            << Position(m_id);
        if (kPlayingDeviceStaysBelowItsLength) {
            EXPECT_TRUE(belowLengthWhilePlaying) << "a playing device reported its length";
        }
    }

    MediaEntry m_entry;
    std::string m_path;
    std::unique_ptr<OpenDevice> m_device;
    MCIDEVICEID m_id = 0;
    DWORD m_length = 0;
    DWORD m_frameMs = 0;  // a device that counts in whole frames of this length
};

// An MPEG program stream's length is what plays of it, whichever muxer wrote it.
DWORD LengthToleranceMs(const std::string& kind)
{
    return kind.starts_with("MPEG") || kind == "MPG" ? kMpegVideoFrameMs : kLengthToleranceMs;
}

TEST_P(DeviceContract, OpensStoppedAtTheStartWithTheGeneratedLength)
{
    EXPECT_EQ(SetMilliseconds(m_id), 0u);
    EXPECT_EQ(Position(m_id), 0u);
    EXPECT_FALSE(IsPlaying(m_id));
    EXPECT_NEAR(static_cast<double>(m_length), static_cast<double>(m_entry.lengthMs), LengthToleranceMs(GetParam()));
    EXPECT_EQ(Length(m_id), m_length) << "the length is fixed at open";
}

// Play hands the medium over and returns: the device is still playing, short
// of the length, when the caller gets control back, however slow the machine.
TEST_P(DeviceContract, PlayReturnsAtOnceAndThePositionAdvances)
{
    ASSERT_EQ(Play(m_id), 0u);
    const DWORD atReturn = Position(m_id);
    EXPECT_TRUE(IsPlaying(m_id)) << "play returned once the medium had ended";
    EXPECT_LT(atReturn, m_length) << "play returned at the end";
    EXPECT_TRUE(PollUntil([&] { return Position(m_id) >= kAdvanceMs; })) << "position stuck at " << Position(m_id);
    EXPECT_LT(Position(m_id), m_length);
}

TEST_P(DeviceContract, StopKeepsThePositionAndPlayResumesThere)
{
    PlayUntilPositionReaches(kAdvanceMs);
    ASSERT_EQ(Stop(m_id), 0u);
    const DWORD stoppedAt = Position(m_id);
    EXPECT_FALSE(IsPlaying(m_id));
    std::this_thread::sleep_for(kStillnessWatch);
    EXPECT_EQ(Position(m_id), stoppedAt);
    EXPECT_EQ(Stop(m_id), 0u) << "stop on a stopped device";
    EXPECT_EQ(Position(m_id), stoppedAt);

    ASSERT_EQ(Play(m_id), 0u);
    EXPECT_GE(Position(m_id), stoppedAt) << "play rewound the medium";
    EXPECT_TRUE(PollUntil([&] { return Position(m_id) > stoppedAt + 100; }));
}

TEST_P(DeviceContract, SeeksLeaveTheDeviceStoppedAtTheTarget)
{
    PlayUntilPositionReaches(kAdvanceMs / 2);
    for (const DWORD target : {m_length / 2, DWORD{0}, m_length / 4, m_length * 3 / 4}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(SeekTo(m_id, target), 0u);
        EXPECT_EQ(Position(m_id), Reached(target));
        EXPECT_FALSE(IsPlaying(m_id));
    }
    ASSERT_EQ(SeekToStart(m_id), 0u);
    EXPECT_EQ(Position(m_id), 0u);
    EXPECT_FALSE(IsPlaying(m_id));

    ASSERT_EQ(SeekTo(m_id, m_length / 2), 0u);
    ASSERT_EQ(Play(m_id), 0u);
    EXPECT_GE(Position(m_id), Reached(m_length / 2)) << "play after a seek starts at the target";
    EXPECT_TRUE(IsPlaying(m_id)) << "play after a seek did not start";
    EXPECT_TRUE(PollUntil([&] { return Position(m_id) > m_length / 2 + 100; }))
        << "play after a seek stands at " << Position(m_id);
}

// winmm refuses a target past the length as out of range; the device stays at the end either way.
TEST_P(DeviceContract, SeekPastTheLengthClampsToIt)
{
    for (const DWORD target : {m_length, m_length + 1, m_length + kPastTheLengthMs, DWORD{0xFFFFFFFF}}) {
        SCOPED_TRACE(target);
        const DWORD before = Position(m_id);
        const MCIERROR result = SeekTo(m_id, target);
        const bool outOfRange = target > m_length || m_frameMs;
        if (kOnWindows && outOfRange && result == static_cast<MCIERROR>(MCIERR_OUTOFRANGE)) {
            EXPECT_EQ(Position(m_id), before) << "a refused seek moved the device";
            EXPECT_FALSE(IsPlaying(m_id));
            continue;
        }
        ASSERT_EQ(result, 0u);
        EXPECT_EQ(Position(m_id), EndPosition());
        EXPECT_FALSE(IsPlaying(m_id));
    }
}

TEST_P(DeviceContract, AtTheEndItStopsByItselfExactlyAtTheLength)
{
    PlayToTheEnd();
    EXPECT_EQ(Position(m_id), EndPosition());
    EXPECT_FALSE(IsPlaying(m_id));
    std::this_thread::sleep_for(kStillnessWatch);
    EXPECT_EQ(Position(m_id), EndPosition());

    EXPECT_EQ(Play(m_id), 0u);
    EXPECT_EQ(Position(m_id), EndPosition()) << "play at the end leaves it there";
    EXPECT_TRUE(PollUntil([&] { return !IsPlaying(m_id); }));
    EXPECT_EQ(Position(m_id), EndPosition());
    EXPECT_EQ(Stop(m_id), 0u);
    EXPECT_EQ(Position(m_id), EndPosition());
}

// Late targets lie past where some demuxers think their stream ends.
TEST_P(DeviceContract, PlayAfterALateSeekGoesOnFromTheTargetToTheEnd)
{
    ASSERT_GT(m_length, kLateSeekFromEndMs);
    const DWORD target = m_length - kLateSeekFromEndMs;
    ASSERT_EQ(SeekTo(m_id, target), 0u);
    ASSERT_EQ(Position(m_id), Reached(target));
    DWORD lowest = Reached(target);
    ASSERT_EQ(Play(m_id), 0u);
    EXPECT_TRUE(PollUntil([&] {
        lowest = std::min(lowest, Position(m_id));
        return !IsPlaying(m_id);
    })) << "still playing at "
        << Position(m_id);
    EXPECT_EQ(lowest, Reached(target)) << "the position went back after the seek";
    EXPECT_EQ(Position(m_id), EndPosition());
}

TEST_P(DeviceContract, PlaysAgainFromTheStartAfterTheEnd)
{
    ASSERT_EQ(SeekTo(m_id, m_length > kAdvanceMs ? m_length - kAdvanceMs : 0), 0u);
    PlayToTheEnd();
    ASSERT_EQ(Position(m_id), EndPosition());
    ASSERT_EQ(SeekToStart(m_id), 0u);
    EXPECT_EQ(Position(m_id), 0u);
    PlayUntilPositionReaches(kAdvanceMs / 2);
    EXPECT_LT(Position(m_id), m_length);
}

TEST_P(DeviceContract, CloseForgetsTheDevice)
{
    const MCIDEVICEID id = m_device->Release();
    ASSERT_EQ(Play(id), 0u);
    EXPECT_EQ(Close(id), 0u);
    MCI_STATUS_PARMS block{};
    block.dwItem = MCI_STATUS_POSITION;
    EXPECT_EQ(mciSendCommandA(id, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&block)),
              static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
    EXPECT_EQ(Close(id), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
}

// winmm names a device after its file, so on Windows the second one opens a copy.
TEST_P(DeviceContract, SeveralDevicesPlayIndependently)
{
    std::optional<ScratchDirectory> scratch;
    std::string secondPath = m_path;
    if (kOnWindows) {
        scratch.emplace();
        secondPath = (scratch->path() / fs::path(m_entry.fileName)).string();
        fs::copy_file(m_path, secondPath);
    }
    OpenDevice second(secondPath);
    ASSERT_NE(second.id(), 0u);
    EXPECT_NE(second.id(), m_id);
    PlayUntilPositionReaches(kAdvanceMs);
    EXPECT_EQ(Position(second.id()), 0u);
    EXPECT_FALSE(IsPlaying(second.id()));
    ASSERT_EQ(Play(second.id()), 0u);
    ASSERT_EQ(Stop(m_id), 0u);
    EXPECT_TRUE(IsPlaying(second.id()));
    EXPECT_FALSE(IsPlaying(m_id));
}

TEST_P(DeviceContract, ADeviceWhoseFileIsDeletedKeepsAnswering)
{
    ScratchDirectory scratch;
    const fs::path copy = scratch.path() / fs::path(m_entry.fileName);
    fs::copy_file(m_path, copy);
    OpenDevice device(copy.string());
    ASSERT_NE(device.id(), 0u);
    ASSERT_EQ(Play(device.id()), 0u);
    std::error_code removal;
    fs::remove(copy, removal);
    if (kOnWindows) {
        EXPECT_TRUE(removal) << "Windows keeps a file that a device holds open from being deleted";
    } else {
        ASSERT_FALSE(removal) << removal.message();
    }
    const DWORD length = Length(device.id());
    EXPECT_TRUE(PollUntil([&] { return Position(device.id()) >= kAdvanceMs || !IsPlaying(device.id()); }));
    EXPECT_LE(Position(device.id()), length);
    EXPECT_EQ(Stop(device.id()), 0u);
    EXPECT_FALSE(IsPlaying(device.id()));
    EXPECT_EQ(SeekToStart(device.id()), 0u);
    EXPECT_EQ(Position(device.id()), 0u);
    EXPECT_FALSE(IsPlaying(device.id()));
}

const std::vector<std::string> kAllKinds{
    "WAV",
    "MIDI",
    "AVI",
    "MPG",
    "MPEG",
    "MPEG_PS_OFFSET",
    "MPEG_LAVF",
    "MPEG_LAVF_OFFSET",
    "OGG",
    "FLAC",
    "MP3",
    "MP3_CBR",
#ifndef _WIN32
    // WAV files that our device repairs for GStreamer's parser; Wine's wave device reads only plain PCM.
    "WAV_U8_ODD",
    "WAV_MULAW",
    "WAV_S24_3CH",
    "WAV_F64",
    "WAV_RIFX",
#endif
};
INSTANTIATE_TEST_SUITE_P(Kinds, DeviceContract, ::testing::ValuesIn(kAllKinds),
                         [](const auto& test) { return test.param; });

// MPEG program streams of both common muxers, with and without a start offset,
// and a long one: the demuxer's own duration of them is short or long depending
// on the muxer. (Seeking in libavformat's files is left to the seeking cases.)
class DeviceMpegLength : public DeviceContract {
protected:
    // What is checked is where the stream ends, not its pace: the 30 s one plays
    // as fast as the sinks take it. (winmm reads neither variable.)
    ScopedVariable m_audio{"SONVARA_AUDIO_SINK", "fakesink sync=false"};
    ScopedVariable m_video{"SONVARA_VIDEO_SINK", "fakesink sync=false"};
};

TEST_P(DeviceMpegLength, IsWhatPlaysFromPositionZeroToTheEnd)
{
    EXPECT_EQ(Position(m_id), 0u);
    EXPECT_NEAR(static_cast<double>(m_length), static_cast<double>(m_entry.lengthMs), kMpegVideoFrameMs);
    PlayToTheEnd();
    EXPECT_EQ(Position(m_id), m_length);
    EXPECT_FALSE(IsPlaying(m_id));
}

INSTANTIATE_TEST_SUITE_P(Muxers, DeviceMpegLength,
                         ::testing::Values("MPG", "MPEG", "MPEG_PS_OFFSET", "MPEG_LAVF", "MPEG_LAVF_OFFSET",
                                           "MPEG_LONG"),
                         [](const auto& test) { return std::string(test.param); });

// Under Wine, each kind it does not play as Windows does answers as recorded,
// so that a change in Wine shows as a failure; its contract cases skip, with
// the reason, instead of passing on this answer alone.
class DeviceUnderWine : public ::testing::TestWithParam<std::string> {};

TEST_P(DeviceUnderWine, AnswersAsRecordedForAKindItDoesNotPlayAsWindows)
{
    if (!RunningUnderWine()) GTEST_SKIP() << "Windows plays this kind: its contract cases check it";
    const auto manifest = ReadManifest();
    const auto found = manifest.find(GetParam());
    ASSERT_NE(found, manifest.end()) << GetParam() << " missing from the manifest in " << MediaDir();
    ExpectWinesAnswerFor(kWineLimits.at(GetParam()), (MediaDir() / found->second.fileName).string(), GetParam());
}

// Only the Windows build meets Wine.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DeviceUnderWine);

#ifdef _WIN32
std::vector<std::string> KindsWineDoesNotPlayAsWindows()
{
    std::vector<std::string> kinds;
    for (const auto& [kind, limit] : kWineLimits) kinds.push_back(kind);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeviceUnderWine, ::testing::ValuesIn(KindsWineDoesNotPlayAsWindows()),
                         [](const auto& test) { return test.param; });
#endif

TEST(DeviceCommands, IdsNeverOpenedAreRefused)
{
    struct Command {
        UINT message;
        DWORD_PTR flags;
    };
    const Command commands[] = {{MCI_PLAY, 0},
                                {MCI_STOP, 0},
                                {MCI_CLOSE, 0},
                                {MCI_SEEK, MCI_SEEK_TO_START},
                                {MCI_SEEK, MCI_TO},
                                {MCI_STATUS, MCI_STATUS_ITEM},
                                {MCI_SET, MCI_SET_TIME_FORMAT}};
    for (const MCIDEVICEID id : {MCIDEVICEID{0}, MCIDEVICEID{4711}, MCIDEVICEID{0xFFFF0000u}}) {
        for (const Command& command : commands) {
            SCOPED_TRACE(testing::Message() << "id " << id << " command " << command.message);
            MCI_STATUS_PARMS status{};
            status.dwItem = MCI_STATUS_POSITION;
            EXPECT_EQ(mciSendCommandA(id, command.message, command.flags, reinterpret_cast<DWORD_PTR>(&status)),
                      static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
        }
    }
}

constexpr UINT kUnknownCommand = 0x0999;

TEST(DeviceCommands, UnknownCommandsAreRefused)
{
    MCI_GENERIC_PARMS generic{};
    const MCIERROR withoutDevice = mciSendCommandA(0, kUnknownCommand, 0, reinterpret_cast<DWORD_PTR>(&generic));
    if (kOnWindows) {
        EXPECT_TRUE(withoutDevice == static_cast<MCIERROR>(MCIERR_UNRECOGNIZED_COMMAND) ||
                    withoutDevice == static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID))
            << "winmm looks for the device first: " << withoutDevice;
    } else {
        EXPECT_EQ(withoutDevice, static_cast<MCIERROR>(MCIERR_UNRECOGNIZED_COMMAND));
    }

    OpenDevice device(MediaFile("WAV"));
    ASSERT_NE(device.id(), 0u);
    const MCIERROR withDevice = mciSendCommandA(device.id(), kUnknownCommand, 0, reinterpret_cast<DWORD_PTR>(&generic));
    if (RunningUnderWine()) {
        EXPECT_EQ(withDevice, 0u) << "Wine's wave driver (mciwave) accepts a command it does not know; it refuses "
                                     "it now";
    } else {
        EXPECT_EQ(withDevice, static_cast<MCIERROR>(MCIERR_UNRECOGNIZED_COMMAND));
    }
    EXPECT_EQ(Position(device.id()), 0u) << "the device still answers";
}

TEST(DeviceCommands, MissingBlocksAreRefused)
{
    OpenDevice device(MediaFile("WAV"));
    ASSERT_NE(device.id(), 0u);
    EXPECT_EQ(mciSendCommandA(device.id(), MCI_STATUS, MCI_STATUS_ITEM, 0),
              static_cast<MCIERROR>(MCIERR_NULL_PARAMETER_BLOCK));
    EXPECT_EQ(mciSendCommandA(device.id(), MCI_SEEK, MCI_TO, 0), static_cast<MCIERROR>(MCIERR_NULL_PARAMETER_BLOCK));
    EXPECT_EQ(mciSendCommandA(device.id(), MCI_SET, MCI_SET_TIME_FORMAT, 0),
              static_cast<MCIERROR>(MCIERR_NULL_PARAMETER_BLOCK));
    EXPECT_EQ(Position(device.id()), 0u) << "the device still answers";

    // Wine's winmm turns the open's block into its wide form before looking at it.
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine's winmm reads through a null open block and faults: only real Windows can show it "
                        "refused";
    EXPECT_EQ(mciSendCommandA(0, MCI_OPEN, MCI_OPEN_ELEMENT, 0), static_cast<MCIERROR>(MCIERR_NULL_PARAMETER_BLOCK));
}

// The player keeps no closed identifier, so winmm's reuse of them costs it nothing.
TEST(DeviceCommands, IdsAreNotReused)
{
    const std::string path = MediaFile("WAV");
    const MCIDEVICEID first = OpenElement(path);
    ASSERT_NE(first, 0u);
    Close(first);
    OpenDevice second(path);
    ASSERT_NE(second.id(), 0u);
    if (kOnWindows) {
        EXPECT_EQ(second.id(), first) << "winmm hands a closed device's identifier to the next open";
        return;
    }
    EXPECT_NE(second.id(), first);
    EXPECT_EQ(Close(first), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID));
}

struct BadInput {
    const char* name;
    // Makes the input in the current (scratch) directory; returns the path to open.
    std::function<std::string()> make;
};

std::string TruncatedCopy(const std::string& kind, std::size_t bytes, const char* name)
{
    WriteFile(name, ReadFile(MediaFile(kind)).substr(0, bytes));
    return name;
}

std::string TextFile(const char* name)
{
    WriteFile(name, "This is plain text, not a medium.\nSecond line.\n");
    return name;
}

const std::vector<BadInput> kBadInputs{
    {"EmptyPath", [] { return std::string(); }},
    {"Missing", [] { return std::string("no such file.wav"); }},
    {"MissingWithUrlLikeName", [] { return std::string("http://example.invalid/x.wav"); }},
    {"Directory",
     [] {
         fs::create_directory("folder.wav");
         return std::string("folder.wav");
     }},
    {"ZeroBytes",
     [] {
         WriteFile("empty.wav", "");
         return std::string("empty.wav");
     }},
    {"TextNamedMid", [] { return TextFile("text.mid"); }},
    {"TextNamedWav", [] { return TextFile("text.wav"); }},
    {"TextNamedAvi", [] { return TextFile("text.avi"); }},
    {"WavCutInsideItsHeader", [] { return TruncatedCopy("WAV", 30, "cut.wav"); }},
    {"AviCutInsideItsHeader", [] { return TruncatedCopy("AVI", 100, "cut.avi"); }},
    {"MpegCutInsideItsFirstPack", [] { return TruncatedCopy("MPEG", 10, "cut.mpeg"); }},
};

void PrintTo(const BadInput& input, std::ostream* out) { *out << input.name; }

class DeviceBadInput : public ::testing::TestWithParam<BadInput> {};

TEST_P(DeviceBadInput, OpenFailsPromptlyAndCleanly)
{
    ScratchDirectory scratch;
    const std::string path = GetParam().make();
    OpenResult result;
    ExpectFailedWithoutWaiting(StandardErrorOf([&] { result = SendOpen(path); }));
    if (RunningUnderWine()) {
        ASSERT_NE(result.error, 0u);
        EXPECT_NE(result.id, 0u) << "Wine's winmm left a stale identifier in wDeviceID when an open failed; it "
                                    "leaves 0 now";
        EXPECT_EQ(Close(result.id), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_ID)) << "the stale identifier "
                                                                                        "names a device";
        return;
    }
    EXPECT_EQ(result.id, 0u);
    if (result.id) Close(result.id);
}

INSTANTIATE_TEST_SUITE_P(Inputs, DeviceBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const auto& test) { return std::string(test.param.name); });

#ifndef _WIN32
// Windows has no named pipe in a directory; the media maker makes one on POSIX.
// Nobody writes to it: an open that waited for a writer would never return.
TEST(DeviceSpecialFiles, FifoFailsWithoutWaitingForAWriter)
{
    const fs::path fifo = MediaDir() / kFifoName;
    ASSERT_TRUE(fs::is_fifo(fifo)) << "no named pipe " << fifo;
    MCIDEVICEID id = 1;
    ExpectFailedWithoutWaiting(StandardErrorOf([&] { id = OpenElement(fifo.string()); }));
    EXPECT_EQ(id, 0u);
}
#endif

#ifdef _WIN32
// Windows refuses a file that another handle holds open without sharing it.
TEST(DeviceSpecialFiles, UnreadableFileFails)
{
    ScratchDirectory scratch;
    fs::copy_file(MediaFile("WAV"), "locked.wav");
    const HANDLE holder =
        CreateFileA("locked.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(std::ifstream("locked.wav").good()) << "the file is not held without sharing";
    EXPECT_EQ(OpenElement("locked.wav"), 0u);
    CloseHandle(holder);
}
#else
// Root reads a file without permissions, so as root the case runs again in a
// child of this program that drops to the unprivileged user before it opens.
constexpr const char* kUnreadableFileVariable = "SONVARA_DEVICE_UNREADABLE_FILE";
constexpr const char* kUnprivilegedUser = "nobody";
constexpr const char* kUnreadableCase = "DeviceSpecialFiles.UnreadableFileFails";

bool DropToUnprivilegedUser()
{
    const passwd* user = getpwnam(kUnprivilegedUser);
    if (!user) return false;
    if (setgroups(0, nullptr) != 0 || setgid(user->pw_gid) != 0 || setuid(user->pw_uid) != 0) return false;
    // A process that changed its user is kept from reading its own /proc entries,
    // which the leak checker reads at exit.
    prctl(PR_SET_DUMPABLE, 1);
    return geteuid() == user->pw_uid;
}

// Runs this case in a child of this program, as the unprivileged user, on the file at path.
int RunAsUnprivilegedChild(const std::string& path)
{
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size() - 1);
    if (length <= 0) return -1;
    program.resize(static_cast<std::size_t>(length));
    const std::string filter = std::string("--gtest_filter=") + kUnreadableCase;
    const std::string variable = std::string(kUnreadableFileVariable) + "=" + path;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) environment.push_back(*entry);
    environment.push_back(const_cast<char*>(variable.c_str()));
    environment.push_back(nullptr);
    char* const arguments[] = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
    const pid_t child = fork();
    if (child == 0) {
        execve(program.c_str(), arguments, environment.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(DeviceSpecialFiles, UnreadableFileFails)
{
    if (const char* locked = std::getenv(kUnreadableFileVariable)) {
        ASSERT_TRUE(DropToUnprivilegedUser()) << "cannot become " << kUnprivilegedUser;
        ASSERT_FALSE(std::ifstream(locked).good()) << kUnprivilegedUser << " reads " << locked;
        EXPECT_EQ(OpenElement(locked), 0u);
        return;
    }
    ScratchDirectory scratch;
    fs::copy_file(MediaFile("WAV"), "locked.wav");
    fs::permissions("locked.wav", fs::perms::none);
    if (!std::ifstream("locked.wav").good()) {
        EXPECT_EQ(OpenElement("locked.wav"), 0u);
        return;
    }
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    EXPECT_EQ(RunAsUnprivilegedChild((scratch.path() / "locked.wav").string()), 0)
        << "the case as " << kUnprivilegedUser << " failed (its output is above)";
}
#endif

// Files damaged after their header open or not; either way the device never
// hangs. A WAV cut halfway keeps its whole header and half its samples: it opens.
TEST(DeviceSpecialFiles, FilesCutHalfwayEndStoppedOrFailToOpen)
{
    ScratchDirectory scratch;
    for (const std::string kind : {"WAV", "AVI", "MPEG", "OGG", "FLAC", "MP3", "MIDI"}) {
        SCOPED_TRACE(kind);
        const std::string whole = ReadFile(MediaFile(kind));
        const std::string name = "half-" + fs::path(MediaFile(kind)).filename().string();
        WriteFile(name, whole.substr(0, whole.size() / 2));
        if (const WineLimit* limit = WineLimitOf(kind)) {
            ExpectWinesAnswerFor(*limit, name, kind);
            continue;
        }
        OpenDevice device(name);
        if (kind == "WAV") {
            ASSERT_NE(device.id(), 0u) << "a WAV cut after its header";
        }
        if (!device.id()) continue;
        const DWORD length = Length(device.id());
        ASSERT_EQ(Play(device.id()), 0u);
        EXPECT_TRUE(PollUntil([&] { return !IsPlaying(device.id()); }));
        EXPECT_LE(Position(device.id()), length);
        SeekTo(device.id(), length / 2);
        EXPECT_FALSE(IsPlaying(device.id()));
    }
}

struct FileName {
    const char* label;
    const char* path;  // opened relative to the scratch directory
    bool posixOnly;    // not a valid Windows file name
};

const std::vector<FileName> kFileNames{
    {"Blanks", "My Song.wav", false},
    {"Hash", "track #1.wav", false},
    {"Percent", "100% sure %20.wav", false},
    {"QuestionMark", "why?.wav", true},
    {"LeadingDash", "-loud.wav", false},
    {"NonAscii", "M\xC3\xBCsik \xC3\xA9t\xC3\xA9.wav", false},
    {"UrlLookingRelativePath", "http://x", true},
    {"RelativeDirectory", "sub dir/../sub dir/tone.wav", false},
};

void PrintTo(const FileName& name, std::ostream* out) { *out << '"' << name.path << '"'; }

// The names that are file names on this platform.
std::vector<FileName> FileNamesHere()
{
    std::vector<FileName> names;
    std::copy_if(kFileNames.begin(), kFileNames.end(), std::back_inserter(names),
                 [](const FileName& name) { return !(kOnWindows && name.posixOnly); });
    return names;
}

class DeviceFileNames : public ::testing::TestWithParam<FileName> {};

TEST_P(DeviceFileNames, OpenAsLocalFiles)
{
    ScratchDirectory scratch;
    const fs::path target = fs::path(GetParam().path).lexically_normal();
    if (target.has_parent_path()) fs::create_directories(target.parent_path());
    fs::copy_file(MediaFile("WAV"), target);
    OpenDevice device(GetParam().path);
    ASSERT_NE(device.id(), 0u) << GetParam().path;
    EXPECT_NEAR(static_cast<double>(Length(device.id())), static_cast<double>(ReadManifest()["WAV"].lengthMs),
                kLengthToleranceMs);
}

INSTANTIATE_TEST_SUITE_P(Names, DeviceFileNames, ::testing::ValuesIn(FileNamesHere()),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
