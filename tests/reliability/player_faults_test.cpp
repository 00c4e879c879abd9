// The player end to end under faults: the real main dialog in-process over the
// real device, and the built program without a display. Whatever goes wrong
// with the file, the sound device or the path, the dialog keeps answering and
// Open, Replay and Close still work.
#include "fault_media.h"
#include "player_harness.h"
#include "poll_until.h"
#include "program_process.h"
#include "pump_until.h"
#include "scoped_variable.h"
#include "test_media.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonvara::reliability {
namespace {

using test_support::ScopedVariable;

namespace fs = std::filesystem;
using test::PlayerUnderTest;
using test_media::MediaKind;

using test_support::PollUntil;
using test_support::ProgramLaunch;
using test_support::ProgramProcess;
using test_support::PumpUntil;

constexpr auto kPlayingDeadline = std::chrono::seconds(5);
// Some faults let the medium play to its natural end, so the wait for a stop covers its full
// length plus ten seconds of slack.
constexpr auto kStoppedDeadline = std::chrono::milliseconds(test_media::kTestMediaLengthMs) + std::chrono::seconds(10);
// Linux counts a single name without its terminating null but a whole path with it, so a
// 255-character name fits while a path must stay below 4096 characters.
constexpr std::size_t kLinuxNameMax = 255;
constexpr std::size_t kLinuxPathMax = 4096;
constexpr const char* kNoTitle = "No title";
constexpr const char* kZeroClock = "00:00:00";

fs::path WorkDirectory() { return fs::path(SONVARA_RELIABILITY_WORK_DIR) / "player"; }

// The answer comes back in dwReturn and the command's own error code is dropped. The block starts
// zeroed, so a query that fills nothing in reads as 0.
DWORD Status(MCIDEVICEID device, DWORD item)
{
    MCI_STATUS_PARMS status{};
    status.dwItem = item;
    mciSendCommandA(device, MCI_STATUS, MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&status));
    return static_cast<DWORD>(status.dwReturn);
}

bool IsPlaying(const PlayerUnderTest& player)
{
    // An ID of 0 stands for no open device. It is tested first so that no status query goes out
    // without one.
    return player.m_wDeviceID != 0 && Status(player.m_wDeviceID, MCI_STATUS_MODE) == MCI_MODE_PLAY;
}

// The whole text of a label, however long.
std::string FullText(const PlayerUnderTest& player, int id)
{
    HWND item = player.Item(id);
    // The reported length leaves out the terminating null, while the size passed to GetWindowTextA
    // must include it, hence the extra character.
    std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(item)) + 1, '\0');
    ::GetWindowTextA(item, text.data(), static_cast<int>(text.size()));
    // Cuts the string at the first null; otherwise the spare character would stay in it and
    // comparisons with a plain name would fail.
    text.resize(std::strlen(text.c_str()));
    return text;
}

class PlayerUnderFaults : public ::testing::Test {
public:
    // Runs once per suite, and a directory left by an earlier run is no error. The cases share
    // this directory, so their file names must differ by tag.
    static void SetUpTestSuite() { fs::create_directories(WorkDirectory()); }

protected:
    fs::path CopyOf(MediaKind kind, const std::string& tag) { return DamageableCopy(WorkDirectory(), kind, tag); }

    // fakesink throws its data away, but sync=true makes it wait for the clock. The medium
    // therefore takes real time to play and there is a moment in which a fault can strike. Tests
    // that need another sound sink set the variable again on top of this.
    ScopedVariable m_audio{"SONVARA_AUDIO_SINK", "fakesink sync=true"};
    ScopedVariable m_video{"SONVARA_VIDEO_SINK", "fakesink sync=true"};
};

// After a fault: the dialog still ticks, Replay shows the start at once, Stop
// answers, and once the fault is over (`endFault`), Open loads and plays the next file.
void ExpectDialogStillServes(
    PlayerUnderTest& player, const std::function<void()>& endFault = [] {})
{
    // Reaching the end and stopping on an error both satisfy this wait. If nothing was ever opened
    // it returns at once.
    EXPECT_TRUE(PumpUntil([&] { return !IsPlaying(player); }, kStoppedDeadline)) << "never stopped";
    player.Tick();
    // The position can be asked for only if a device survived the fault. It must then not lie
    // beyond the length the dialog knows.
    if (player.m_wDeviceID != 0) {
        EXPECT_LE(Status(player.m_wDeviceID, MCI_STATUS_POSITION), player.m_dwLength);
    }
    player.Click(IDC_REPLAY);
    EXPECT_EQ(player.Label(IDC_CURRENT), kZeroClock);
    player.Click(IDC_STOP);
    EXPECT_FALSE(IsPlaying(player));

    // Must come after Replay and Stop and before OpenMedia: the buttons are tried while the fault
    // still holds, and the new open is the first to see it gone.
    endFault();
    player.OpenMedia(CleanMedium(MediaKind::Ogg).c_str());
    player.OnPlay();
    EXPECT_EQ(player.Label(IDC_TITLE), "tone.ogg");
    EXPECT_NE(player.m_wDeviceID, 0U);
    // Play mode alone would also pass for a device that claims to play but stands still, so the
    // position must have moved as well.
    EXPECT_TRUE(PumpUntil([&] { return IsPlaying(player) && Status(player.m_wDeviceID, MCI_STATUS_POSITION) > 0; },
                          kPlayingDeadline));
}

void ExpectClosedCleanly(INT_PTR result, const PlayerUnderTest& player)
{
    // A dialog that could not be created at all gives -1. The player object outlives its dialog,
    // so its members can still be read here, and the device ID must be back to 0.
    EXPECT_NE(result, -1);
    EXPECT_TRUE(player.EndRequested());
    EXPECT_EQ(player.m_wDeviceID, 0U);
}

// The name serves both as the test's suffix and as the tag of its damaged copy, so it must be
// unique and consist of letters, digits or underscores.
struct DialogFault {
    const char* name;
    std::function<void(const fs::path&)> apply;
};

class DialogFileFaults : public PlayerUnderFaults, public ::testing::WithParamInterface<DialogFault> {};

TEST_P(DialogFileFaults, DialogKeepsServing)
{
    const DialogFault& fault = GetParam();
    const fs::path path = CopyOf(MediaKind::Wav, fault.name);
    PlayerUnderTest player([&](PlayerUnderTest& p) {
        // Waits until the position has moved, so that the fault strikes during playback and not
        // during the open.
        ASSERT_TRUE(PumpUntil([&] { return IsPlaying(p) && Status(p.m_wDeviceID, MCI_STATUS_POSITION) > 0; },
                              kPlayingDeadline));
        fault.apply(path);
        ExpectDialogStillServes(p);
        p.Close();
    });
    ExpectClosedCleanly(test::RunPlayer(player, path.string()), player);
}

// The faults reach an open file differently. Removal takes away only the name, cutting shrinks the
// very file being read (90,000 bytes become 30,000), and the rename puts a different file under
// the old name.
const DialogFault kDialogFaults[] = {
    {"Deleted", [](const fs::path& path) { fs::remove(path); }},
    {"CutShort", [](const fs::path& path) { fs::resize_file(path, fs::file_size(path) / 3); }},
    {"ReplacedByText",
     [](const fs::path& path) {
         // The temporary stream is destroyed at the end of this statement, so the text is written
         // out and closed before the rename.
         std::ofstream(path.string() + ".new") << "no longer a medium\n";
         fs::rename(path.string() + ".new", path);
     }},
};

INSTANTIATE_TEST_SUITE_P(File, DialogFileFaults, ::testing::ValuesIn(kDialogFaults),
                         [](const ::testing::TestParamInfo<DialogFault>& param) { return param.param.name; });

TEST_F(PlayerUnderFaults, SoundDeviceThatFailsWhilePlaying)
{
    // Optional, so that the script can end the fault in the middle of the test instead of at the
    // end of the scope.
    std::optional<ScopedVariable> sink;
    // identity passes a few buffers on and then raises an error, so the open succeeds and the
    // failure comes shortly after playback starts.
    sink.emplace("SONVARA_AUDIO_SINK", "identity error-after=4 ! fakesink sync=true");
    PlayerUnderTest player([&](PlayerUnderTest& p) {
        EXPECT_EQ(p.Label(IDC_TITLE), "tone.wav");
        // The failing sink would fail the next file too, after as few buffers.
        ExpectDialogStillServes(p, [&] { sink.reset(); });
        p.Close();
    });
    ExpectClosedCleanly(test::RunPlayer(player, CleanMedium(MediaKind::Wav).string()), player);
}

TEST_F(PlayerUnderFaults, NoSoundDeviceAtAll)
{
    std::optional<ScopedVariable> sink;
    sink.emplace("SONVARA_AUDIO_SINK", "alsasink device=sonvara_no_such_device");
    PlayerUnderTest player([&](PlayerUnderTest& p) {
        EXPECT_EQ(p.Label(IDC_TITLE), kNoTitle);
        EXPECT_EQ(p.m_wDeviceID, 0U);
        // With no device open, Play, Replay and a timer tick must do no harm and leave the clock
        // at zero.
        p.Click(IDC_PLAY);
        p.Click(IDC_REPLAY);
        p.Tick();
        EXPECT_EQ(p.Label(IDC_CURRENT), kZeroClock);
        // The sound device comes back: the next Open plays.
        sink.reset();
        ExpectDialogStillServes(p);
        p.Close();
    });
    ExpectClosedCleanly(test::RunPlayer(player, CleanMedium(MediaKind::Wav).string()), player);
}

// A directory chain whose path, with the file, comes to about `length` characters.
fs::path DeepPath(std::size_t length, const std::string& fileName)
{
    fs::path dir = WorkDirectory() / "deep";
    const std::string component(kLinuxNameMax - 5, 'd');
    // The 2 stands for the two separators. For a length of 3996 and a 255-character name,
    // components of 250 are added while the directory is shorter than 3489. It ends at 3739 at
    // most, and the full path at 3995, so the result stays below the length asked for.
    while (dir.string().size() + component.size() + fileName.size() + 2 < length) {
        dir /= component;
    }
    return dir / fileName;
}

// Makes `path`'s directories and copies the medium there, one step at a time
// from the work directory, since the whole path may be longer than the system takes.
bool PlaceMediumAt(const fs::path& path, MediaKind kind)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // Overwriting lets a rerun succeed over the file left by the last one. The copy's result
    // replaces the earlier error; if the directories could not be made, the copy into them fails
    // too.
    fs::copy_file(CleanMedium(kind), path, fs::copy_options::overwrite_existing, error);
    return !error;
}

TEST_F(PlayerUnderFaults, LongestNameInADeepPathOpensAndIsTheTitle)
{
    // 251 letters and the four characters of ".wav" make exactly 255, the longest name allowed.
    const std::string name = std::string(kLinuxNameMax - 4, 'n') + ".wav";
    const fs::path path = DeepPath(kLinuxPathMax - 100, name);
    ASSERT_TRUE(PlaceMediumAt(path, MediaKind::Wav));
    PlayerUnderTest player([&](PlayerUnderTest& p) {
        p.OpenMedia(path.c_str());
        p.OnPlay();
        EXPECT_NE(p.m_wDeviceID, 0U);
        EXPECT_EQ(FullText(p, IDC_TITLE), name);
        EXPECT_TRUE(PumpUntil([&] { return IsPlaying(p); }, kPlayingDeadline));
        p.Close();
    });
    ExpectClosedCleanly(test::RunPlayer(player, ""), player);
}

struct LongPathCase {
    const char* name;
    std::string path;
};

class LongPaths : public PlayerUnderFaults, public ::testing::WithParamInterface<LongPathCase> {};

TEST_P(LongPaths, FailCleanlyAtStartAndThroughOpen)
{
    const std::string& path = GetParam().path;
    PlayerUnderTest player([&](PlayerUnderTest& p) {
        EXPECT_EQ(p.Label(IDC_TITLE), kNoTitle);
        // A good medium is opened first, so the failing open has a device, title, length and
        // slider range to clear away.
        p.OpenMedia(CleanMedium(MediaKind::Wav).c_str());
        p.OnPlay();
        EXPECT_NE(p.m_wDeviceID, 0U);
        p.OpenMedia(path.c_str());
        p.OnPlay();
        EXPECT_EQ(p.m_wDeviceID, 0U);
        EXPECT_EQ(p.Label(IDC_TITLE), kNoTitle);
        EXPECT_EQ(p.Label(IDC_LENGTH), kZeroClock);
        EXPECT_EQ(p.SliderMax(), 0);
        p.Close();
    });
    ExpectClosedCleanly(test::RunPlayer(player, path), player);
}

// The paths are only composed, and nothing is created on disk. All four exceed 4096 characters:
// the deep one has valid components, the second is a single name of 5004 characters, and the
// slashes would shrink to a short path if they were ever resolved.
INSTANTIATE_TEST_SUITE_P(
    Paths, LongPaths,
    ::testing::Values(LongPathCase{"LongerThanThePathLimit", DeepPath(3 * kLinuxPathMax, "tone.wav").string()},
                      LongPathCase{"NameLongerThanTheNameLimit", std::string(5000, 'x') + ".wav"},
                      LongPathCase{"HundredKilobytesOfSlashes", std::string(100 * 1024, '/') + "tone.wav"},
                      LongPathCase{"HundredKilobytesOfText", std::string(100 * 1024, 'a')}),
    [](const ::testing::TestParamInfo<LongPathCase>& param) { return std::string(param.param.name); });

constexpr auto kFaultDeadline = std::chrono::seconds(20);
constexpr auto kExitDeadline = std::chrono::seconds(10);

// The program on `file` with our environment but no display, and `sink` as
// its audio sink; its standard error goes to `errors`.
ProgramLaunch LaunchWithoutDisplay(const std::string& file, const std::string& sink,
                                   const std::vector<std::string>& environment, const fs::path& errors)
{
    ProgramLaunch launch;
    launch.program = SONVARA_PLAYER_PATH;
    launch.arguments = {file};
    launch.environment = environment;
    launch.environment.push_back("SONVARA_AUDIO_SINK=" + sink);
    launch.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    launch.errorPath = errors.string();
    // Text left by an earlier run would pass for evidence of this run's fault, so the old file has
    // to go before the launch.
    fs::remove(errors);
    return launch;
}

bool SaysOnStandardError(const ProgramProcess& program, const std::string& text)
{
    return program.ErrorText().find(text) != std::string::npos;
}

// How often the program's main thread has gone to sleep and woken again, as
// its event loop does for its timer, its signals and its pipeline's messages.
std::optional<long> MainThreadWakeUps(pid_t pid)
{
    // The kernel's status file for a process ID describes its main thread. Matching from the start
    // of the line keeps the "nonvoluntary" counter out, and stol skips the whitespace before the
    // number. If the process is gone, the file does not open and the result is empty.
    constexpr std::string_view kField = "voluntary_ctxt_switches:";
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(kField)) return std::stol(line.substr(kField.size()));
    }
    return std::nullopt;
}

// Still running its loop after the fault: it woke up again since, twice.
constexpr long kWakeUpsAfterTheFault = 2;

std::uintmax_t BytesIn(const fs::path& path)
{
    // The capture does not exist until the sink creates it, so a missing file counts as 0 bytes
    // instead of throwing.
    std::error_code missing;
    const std::uintmax_t bytes = fs::file_size(path, missing);
    return missing ? 0 : bytes;
}

// What a case gives the program, and how it waits for the fault to have
// come: true once there is evidence of it.
struct ProgramFault {
    std::string sink;
    std::vector<std::string> environment;
    // Gives false when the deadline passes without evidence. A case may also cause the fault in
    // here, as the deletion does.
    std::function<bool(ProgramProcess&, const fs::path& medium)> cameAndWent;
};

struct ProgramCase {
    const char* name;
    // A function rather than a ready value, because the capture path depends on the case's name
    // and is known only inside the test.
    std::function<ProgramFault(const fs::path& capture)> fault;
};

// The failure line the player writes for an open that failed.
ProgramFault OpenFailsSaying(std::string sink, std::string reason)
{
    // The reason is moved into the lambda, which outlives this call. The medium's path is part of
    // the text looked for, so a message about something else does not count.
    return {std::move(sink), {}, [reason = std::move(reason)](ProgramProcess& program, const fs::path& medium) {
                return PollUntil([&] { return SaysOnStandardError(program, medium.string() + ": " + reason); },
                                 kFaultDeadline);
            }};
}

class ProgramWithoutDisplay : public PlayerUnderFaults, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramWithoutDisplay, KeepsRunningAndEndsOnSigterm)
{
    const ProgramCase& c = GetParam();
    const fs::path path = CopyOf(MediaKind::Avi, c.name);
    const fs::path capture = WorkDirectory() / (std::string(c.name) + ".capture");
    // A capture left by an earlier run would already have bytes in it, and the deletion case would
    // take them for sound being written.
    fs::remove(capture);
    const ProgramFault fault = c.fault(capture);
    const fs::path errors = WorkDirectory() / (std::string(c.name) + ".err");
    ProgramProcess program(LaunchWithoutDisplay(path.string(), fault.sink, fault.environment, errors));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(fault.cameAndWent(program, path)) << "no sign of the fault; standard error in " << errors;
    // Counted after the evidence of the fault, so that earlier wake-ups do not help: from 150
    // here, the loop must reach 152.
    const std::optional<long> atTheFault = MainThreadWakeUps(program.Pid());
    ASSERT_TRUE(atTheFault) << "no status of the program";
    PollUntil(
        [&] {
            const std::optional<long> now = MainThreadWakeUps(program.Pid());
            // An ended program also stops the poll, so the next check reports it without waiting
            // out the deadline. The count may be empty by then and is tested before use.
            return !program.IsRunning() || (now && *now >= *atTheFault + kWakeUpsAfterTheFault);
        },
        kFaultDeadline);
    ASSERT_TRUE(program.IsRunning()) << "ended by itself";

    program.Signal(SIGTERM);
    const std::optional<int> status = program.WaitForExit(kExitDeadline);
    ASSERT_TRUE(status) << "did not end on SIGTERM";
    // A program killed by the signal's default action would not count as exited. Passing means
    // that it caught SIGTERM and left with code 0.
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ProgramWithoutDisplay,
    ::testing::Values(
        // GStreamer's own warning tells that the sink failed while the medium played.
        ProgramCase{"SoundDeviceFails",
                    [](const fs::path&) {
                        // Level 2 lets warnings of the identity category through to standard
                        // error, which is where the text is looked for.
                        return ProgramFault{"identity error-after=10 ! fakesink sync=true",
                                            {"GST_DEBUG=identity:2"},
                                            [](ProgramProcess& program, const fs::path&) {
                                                return PollUntil(
                                                    [&] {
                                                        return SaysOnStandardError(
                                                            program, "Failed after iterations as requested");
                                                    },
                                                    kFaultDeadline);
                                            }};
                    }},
        ProgramCase{"NoSoundDevice",
                    [](const fs::path&) {
                        return OpenFailsSaying("alsasink device=sonvara_no_such_device", "the output failed");
                    }},
        ProgramCase{"SinkThatIsNoElement",
                    [](const fs::path&) {
                        // Unlike the missing device, this sink cannot even be built, and the
                        // message names the variable at fault.
                        return OpenFailsSaying("sonvara_no_such_element", "SONVARA_AUDIO_SINK is no usable sink");
                    }},
        // Deleted once its sound is being written; it plays on from the open file.
        ProgramCase{"FileDeletedWhilePlaying",
                    [](const fs::path& capture) {
                        // Writing the sound to a file makes playback visible as growth. sync=true
                        // holds the writing to playing speed; otherwise the whole medium could be
                        // through before the deletion.
                        return ProgramFault{"filesink sync=true location=" + capture.string(),
                                            {},
                                            [capture](ProgramProcess&, const fs::path& medium) {
                                                if (!PollUntil([&] { return BytesIn(capture) > 0; }, kFaultDeadline))
                                                    return false;
                                                // The size to beat is taken before the removal, so
                                                // further growth shows the sound still flowing with
                                                // the name gone.
                                                const std::uintmax_t atDeletion = BytesIn(capture);
                                                fs::remove(medium);
                                                return PollUntil([&] { return BytesIn(capture) > atDeletion; },
                                                                 kFaultDeadline);
                                            }};
                    }}),
    [](const ::testing::TestParamInfo<ProgramCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace sonvara::reliability
