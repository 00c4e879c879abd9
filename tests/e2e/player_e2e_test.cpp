// The built player in a real window on a virtual display (run through
// with_display.sh): what a user sees, hears and does, from start to close.
#include "player_process.h"
#include "resource.h"
#include "resource_script.h"
#include "shell_command.h"
#include "sound_capture.h"
#include "test_media.h"
#include "test_tunes.h"
#include "x_desktop.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

namespace sonvara::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_media::MediaKind;

// Only a player that shows nothing waits this out: under the sanitizers with
// every core busy a dialog has come up later than 15 s.
constexpr auto kWindowDeadline = 60s;
constexpr auto kSoundDeadline = 10s;
// The close must end the process, not end it quickly: under the sanitizers (their
// leak check runs at exit) on two busy cores that takes seconds.
constexpr auto kExitDeadline = 10s;
// How long a run that should stay silent is listened to.
constexpr auto kSilenceWatch = 1500ms;
constexpr const char* kDialogTitleRegex = "^Sonvara$";

// Features of the sound compared between capture and reference, window by window.
constexpr std::uint32_t kCompareWindowMs = 250;
constexpr double kRmsTolerance = 0.2;
constexpr double kRmsSlack = 100;  // near silence, relative errors mean nothing
constexpr double kPitchTolerance = 0.03;
constexpr double kPitchMinimumRms = 100;
constexpr double kPitchMinHz = 200;
constexpr double kPitchMaxHz = 1000;

std::string TestName()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::string RegexQuoted(std::string_view text)
{
    std::string quoted;
    for (const char c : text) {
        if (std::string_view(".[]()*+?^$\\|{}").find(c) != std::string_view::npos) quoted += '\\';
        quoted += c;
    }
    return quoted;
}

// Each test works in a directory of its own under the artefacts, so that suites
// run in parallel and what a failed run heard and logged stays for a look.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(SONVARA_E2E_ARTEFACTS_DIR) / TestName();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }

    std::string PathOf(std::string_view name) const { return (m_dir / name).string(); }
    std::string CapturePath() const { return PathOf("capture.raw"); }

    std::string WriteMedia(MediaKind kind) const
    {
        const std::string path = PathOf(test_media::MediaFileName(kind));
        EXPECT_TRUE(test_media::WriteMedia(kind, path)) << path;
        return path;
    }

    ProgramProcess& Start(std::vector<std::string> arguments, const std::string& program = SONVARA_PLAYER_PATH,
                          std::vector<std::string> environment = {})
    {
        m_player = std::make_unique<ProgramProcess>(
            DesktopLaunch(program, std::move(arguments), CapturePath(), PathOf("player.log"), environment));
        EXPECT_TRUE(m_player->Started()) << program;
        return *m_player;
    }

    std::optional<WindowId> WaitForDialog()
    {
        auto dialog = WaitForWindow(m_player->Pid(), kDialogTitleRegex, kWindowDeadline);
        if (!dialog) {
            SavePlayerState();
            std::ofstream(PathOf("player-windows.txt")) << DescribeWindowsOf(m_player->Pid(), kDialogTitleRegex);
        }
        EXPECT_TRUE(dialog) << "no window titled Sonvara; see " << PathOf("player.log") << ", "
                            << PathOf("player-state.txt") << " and " << PathOf("player-windows.txt");
        return dialog;
    }

    // What a player that shows nothing is doing: its children and every thread's stack.
    void SavePlayerState() const
    {
        const std::string pid = std::to_string(m_player->Pid());
        const std::string command = "{ ps -o pid,ppid,stat,etime,args -p " + pid + " --ppid " + pid +
                                    "; command -v gdb >/dev/null && gdb -p " + pid +
                                    " -batch -ex 'thread apply all bt'; } >'" + PathOf("player-state.txt") + "' 2>&1";
        static_cast<void>(std::system(command.c_str()));
    }

    bool WaitForSound(std::uint32_t ms)
    {
        return PollUntil([&] { return CapturedMs(CapturePath()) >= ms; }, kSoundDeadline);
    }

    void ExpectRunning()
    {
        const auto status = m_player->WaitForExit(std::chrono::milliseconds(0));
        EXPECT_FALSE(status) << "the player ended by itself: " << DescribeWaitStatus(*status);
    }

    void ExpectEndsCleanly(const std::function<void()>& closeAction)
    {
        closeAction();
        const auto status = m_player->WaitForExit(kExitDeadline);
        ASSERT_TRUE(status) << "still running " << kExitDeadline.count() << " s after the close";
        EXPECT_EQ(DescribeWaitStatus(*status), "exit status 0");
    }

    void CloseWithEscape(WindowId dialog)
    {
        ExpectEndsCleanly([dialog] { PressKey(dialog, "Escape"); });
    }

    fs::path m_dir;
    std::unique_ptr<ProgramProcess> m_player;
};

// Playing: what comes out of the sound device is the file, from its start,
// again and again (Cycle is on at start), with a video in a window of its own.
struct PlaybackCase {
    MediaKind kind;
    bool showsVideo;
};

void PrintTo(const PlaybackCase& playbackCase, std::ostream* out) { *out << test_media::KindName(playbackCase.kind); }

class PlayerPlays : public PlayerTest, public ::testing::WithParamInterface<PlaybackCase> {};

void ExpectSoundMatches(std::span<const std::int16_t> heard, std::span<const std::int16_t> played,
                        std::uint32_t lengthMs)
{
    for (std::uint32_t from = 0; from + kCompareWindowMs <= lengthMs; from += kCompareWindowMs) {
        const auto heardPart = Slice(heard, from, from + kCompareWindowMs);
        const auto playedPart = Slice(played, from, from + kCompareWindowMs);
        const double playedRms = Rms(playedPart);
        SCOPED_TRACE("at " + std::to_string(from) + " ms");
        EXPECT_NEAR(Rms(heardPart), playedRms, playedRms * kRmsTolerance + kRmsSlack);
        if (playedRms < kPitchMinimumRms) continue;
        const double playedPitch = PitchHz(playedPart, kPitchMinHz, kPitchMaxHz);
        EXPECT_NEAR(PitchHz(heardPart, kPitchMinHz, kPitchMaxHz), playedPitch, playedPitch * kPitchTolerance);
    }
}

TEST_P(PlayerPlays, SoundsLikeTheFileAndLoopsUntilEscape)
{
    const auto [kind, showsVideo] = GetParam();
    const std::string media = WriteMedia(kind);
    const auto reference = DecodeReference(media);
    ASSERT_TRUE(reference) << "the file itself does not decode: " << media;
    const auto lengthMs = static_cast<std::uint32_t>(reference->size() * 1000 / kCaptureRateHz);

    auto& player = Start({media});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    if (showsVideo) {
        const std::string title = "^" + RegexQuoted(test_media::MediaFileName(kind)) + "$";
        EXPECT_TRUE(WaitForWindow(player.Pid(), title, kWindowDeadline)) << "no video window " << title;
    }

    // More than one length of sound: it played to the end and started again.
    ASSERT_TRUE(WaitForSound(lengthMs + kCompareWindowMs))
        << "heard " << CapturedMs(CapturePath()) << " ms of a " << lengthMs << " ms medium";
    ExpectRunning();
    ExpectSoundMatches(ReadSamples(CapturePath()), *reference, lengthMs);
    EXPECT_TRUE(SaveScreenshot(PathOf("screen.png")));

    CloseWithEscape(*dialog);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, PlayerPlays,
                         ::testing::Values(PlaybackCase{MediaKind::Wav, false}, PlaybackCase{MediaKind::Midi, false},
                                           PlaybackCase{MediaKind::Avi, true}),
                         [](const auto& instance) { return std::string(test_media::KindName(instance.param.kind)); });

// Starting: whatever the command line holds, the dialog appears and stays usable.
struct StartCase {
    std::string name;
    std::function<std::vector<std::string>(const fs::path& dir)> prepare;
    bool plays;
    // Where the program is started from, when not from the build.
    std::function<std::string(const fs::path& dir)> placeProgram = nullptr;
};

void PrintTo(const StartCase& startCase, std::ostream* out) { *out << startCase.name; }

class PlayerStarts : public PlayerTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(PlayerStarts, ShowsAUsableDialog)
{
    const auto& startCase = GetParam();
    Start(startCase.prepare(m_dir), startCase.placeProgram ? startCase.placeProgram(m_dir) : SONVARA_PLAYER_PATH);
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    if (startCase.plays) {
        EXPECT_TRUE(WaitForSound(kCompareWindowMs)) << "nothing heard";
    } else {
        EXPECT_FALSE(PollUntil([&] { return FileBytes(CapturePath()) > 0; }, kSilenceWatch))
            << "heard something from a start that opens nothing";
    }
    ExpectRunning();
    CloseWithEscape(*dialog);
}

std::vector<std::string> WriteWavNamed(const fs::path& dir, const std::string& name)
{
    test_media::WriteWav((dir / name).string(), test_media::kTestMediaLengthMs);
    return {(dir / name).string()};
}

std::string CopyOfThePlayerIn(const fs::path& folder)
{
    fs::create_directories(folder);
    const fs::path program = folder / fs::path(SONVARA_PLAYER_PATH).filename();
    fs::copy_file(SONVARA_PLAYER_PATH, program, fs::copy_options::overwrite_existing);
    return program.string();
}

const StartCase kStartCases[] = {
    {"NoArgument", [](const fs::path&) { return std::vector<std::string>{}; }, false},
    {"MissingFile", [](const fs::path& dir) { return std::vector<std::string>{(dir / "missing.wav").string()}; },
     false},
    {"Directory", [](const fs::path& dir) { return std::vector<std::string>{dir.string()}; }, false},
    {"TextNamedWav",
     [](const fs::path& dir) {
         std::ofstream((dir / "text.wav").string()) << "not a wave file\n";
         return std::vector<std::string>{(dir / "text.wav").string()};
     },
     false},
    {"NamedPipe",
     [](const fs::path& dir) {
         const std::string path = (dir / "pipe.wav").string();
         EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
         return std::vector<std::string>{path};
     },
     false},
    {"QuotedName",
     [](const fs::path& dir) {
         WriteWavNamed(dir, "tone.wav");
         // Appended, not prepended: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
         std::string quoted = "\"";
         quoted += (dir / "tone.wav").string();
         quoted += '"';
         return std::vector<std::string>{quoted};
     },
     false},
    // The arguments are joined with blanks into the one file name.
    {"NameWithBlanksInSeveralArguments",
     [](const fs::path& dir) {
         WriteWavNamed(dir, "My Song.wav");
         return std::vector<std::string>{(dir / "My").string(), "Song.wav"};
     },
     true},
    {"ProgramInAFolderWithABlank", [](const fs::path& dir) { return WriteWavNamed(dir, "tone.wav"); }, true,
     [](const fs::path& dir) { return CopyOfThePlayerIn(dir / "my apps"); }},
};

INSTANTIATE_TEST_SUITE_P(EveryStart, PlayerStarts, ::testing::ValuesIn(kStartCases),
                         [](const auto& instance) { return instance.param.name; });

// Closing: every way a user or the system ends the player ends it at once and cleanly.
struct CloseCase {
    std::string name;
    std::function<void(WindowId dialog, ProgramProcess& player)> close;
};

void PrintTo(const CloseCase& closeCase, std::ostream* out) { *out << closeCase.name; }

class PlayerCloses : public PlayerTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(PlayerCloses, WhilePlaying)
{
    auto& player = Start({WriteMedia(MediaKind::Wav)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitForSound(kCompareWindowMs)) << "nothing heard";
    ExpectEndsCleanly([&] { GetParam().close(*dialog, player); });
}

const CloseCase kCloseCases[] = {
    {"Escape", [](WindowId dialog, ProgramProcess&) { PressKey(dialog, "Escape"); }},
    {"CaptionCloseButton", [](WindowId dialog, ProgramProcess&) { RequestClose(dialog); }},
    {"Sigterm", [](WindowId, ProgramProcess& player) { player.Signal(SIGTERM); }},
    {"Sigint", [](WindowId, ProgramProcess& player) { player.Signal(SIGINT); }},
    {"Sighup", [](WindowId, ProgramProcess& player) { player.Signal(SIGHUP); }},
};

INSTANTIATE_TEST_SUITE_P(EveryPath, PlayerCloses, ::testing::ValuesIn(kCloseCases),
                         [](const auto& instance) { return instance.param.name; });

// The window: centred on the work area, as its template at 0, 0 asks; its
// picture is kept for a look at the layout.
using PlayerWindow = PlayerTest;

TEST_F(PlayerWindow, IsCentredOnTheWorkArea)
{
    Start({WriteMedia(MediaKind::Wav)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    // A tick of the position timer has shown a position by the time a second is heard.
    ASSERT_TRUE(WaitForSound(1000));

    const auto frame = FrameGeometry(*dialog);
    const auto client = ClientGeometry(*dialog);
    const auto area = WorkArea();
    ASSERT_TRUE(frame && client && area);
    const int frameTop = client->y - frame->y;
    EXPECT_NEAR(frame->CentreX(), area->CentreX(), 2);
    // Whether the centring counts the window manager's title bar is the backend's choice.
    EXPECT_NEAR(frame->CentreY(), area->CentreY(), frameTop / 2 + 2);

    const fs::path artefacts(SONVARA_E2E_ARTEFACTS_DIR);
    EXPECT_TRUE(SaveScreenshot((artefacts / "dialog.png").string(), frame));
    EXPECT_TRUE(SaveScreenshot((artefacts / "screen.png").string()));
    CloseWithEscape(*dialog);
}

// The frames as the window manager sees them, and the ways to the About box.
constexpr const char* kAboutTitleRegex = "^Info about Sonvara$";
constexpr auto kWindowManagerWatch = 2s;
// Motif hints: the functions word and its bits.
constexpr std::size_t kMotifFunctions = 1;
constexpr unsigned long kMotifMinimise = 0x08;
constexpr unsigned long kMotifMaximise = 0x10;
constexpr unsigned long kMotifClose = 0x20;

using PlayerFrames = PlayerTest;

bool HasAtom(WindowId window, const std::string& property, const std::string& atom)
{
    const auto values = PropertyValues(window, property);
    return std::find(values.begin(), values.end(), atom) != values.end();
}

TEST_F(PlayerFrames, DeclareTheirKindAndButtonsAndAMinimisedAboutBoxComesBack)
{
    Start({WriteMedia(MediaKind::Wav)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitForSound(kCompareWindowMs));

    EXPECT_TRUE(HasAtom(*dialog, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL"));
    EXPECT_FALSE(TransientFor(*dialog));
    const auto dialogHints = MotifHints(*dialog);
    ASSERT_EQ(dialogHints.size(), 3U);
    EXPECT_EQ(dialogHints[kMotifFunctions] & (kMotifMinimise | kMotifMaximise | kMotifClose),
              kMotifMinimise | kMotifClose);

    PressKey(*dialog, "shift+F10");
    PressKeyOnFocus("o");
    const auto about = WaitForWindow(m_player->Pid(), kAboutTitleRegex, kWindowDeadline);
    ASSERT_TRUE(about) << "no About box";
    EXPECT_TRUE(HasAtom(*about, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG"));
    EXPECT_EQ(TransientFor(*about), dialog);
    const auto aboutHints = MotifHints(*about);
    ASSERT_EQ(aboutHints.size(), 3U);
    EXPECT_EQ(aboutHints[kMotifFunctions] & (kMotifMinimise | kMotifMaximise | kMotifClose), kMotifClose);

    // Window managers that minimise a dialog anyway take its owner along: the
    // box comes back, and the player with it.
    Minimise(*about);
    PollUntil([&] { return !IsViewable(*about); }, kWindowManagerWatch);
    EXPECT_TRUE(PollUntil([&] { return IsViewable(*about) && IsViewable(*dialog); }, kWindowDeadline))
        << "minimising the About box left the screen empty";
    EXPECT_TRUE(SaveScreenshot(PathOf("about.png")));

    PressKey(*about, "Escape");
    ASSERT_TRUE(PollUntil([&] { return FindWindows(m_player->Pid(), kAboutTitleRegex).empty(); }, kWindowDeadline));
    // The player itself minimises, stays so, and comes back when restored.
    Minimise(*dialog);
    EXPECT_TRUE(PollUntil([&] { return !IsViewable(*dialog); }, kWindowDeadline));
    EXPECT_FALSE(PollUntil([&] { return IsViewable(*dialog); }, kWindowManagerWatch))
        << "the player would not stay minimised";
    Restore(*dialog);
    EXPECT_TRUE(PollUntil([&] { return IsViewable(*dialog); }, kWindowDeadline));
    ExpectRunning();
    CloseWithEscape(*dialog);
}

// The system menu, with the About entry, opens from the background's right
// click, Shift+F10 and the Menu key (Alt+Space belongs to the window manager).
struct MenuWay {
    std::string name;
    std::function<void(WindowId dialog)> open;
};

void PrintTo(const MenuWay& way, std::ostream* out) { *out << way.name; }

class PlayerSystemMenu : public PlayerTest, public ::testing::WithParamInterface<MenuWay> {};

TEST_P(PlayerSystemMenu, OpensTheAboutBox)
{
    Start({});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    GetParam().open(*dialog);
    PressKeyOnFocus("o");
    const auto about = WaitForWindow(m_player->Pid(), kAboutTitleRegex, kWindowDeadline);
    ASSERT_TRUE(about) << "no About box";
    PressKey(*about, "Escape");
    EXPECT_TRUE(PollUntil([&] { return FindWindows(m_player->Pid(), kAboutTitleRegex).empty(); }, kWindowDeadline));
    CloseWithEscape(*dialog);
}

const MenuWay kMenuWays[] = {
    {"ShiftF10", [](WindowId dialog) { PressKey(dialog, "shift+F10"); }},
    {"MenuKey", [](WindowId dialog) { PressKey(dialog, "Menu"); }},
    // Between the title box and the slider: the dialog's own background.
    {"RightClickOnTheBackground",
     [](WindowId dialog) {
         const auto client = ClientGeometry(dialog);
         ASSERT_TRUE(client);
         Activate(dialog);
         ClickAt(client->x + client->width / 2, client->y + client->height * 23 / 100, 3);
     }},
};

INSTANTIATE_TEST_SUITE_P(EveryWay, PlayerSystemMenu, ::testing::ValuesIn(kMenuWays),
                         [](const auto& instance) { return instance.param.name; });

// The video's own window: beside the dialog, not under it; closed by the
// user it hides while the sound goes on, and Play, Replay or the next loop
// bring it back.
using PlayerVideo = PlayerTest;

std::optional<WindowId> ActiveWindow()
{
    const auto active = PropertyValues(DefaultRootWindowId(), "_NET_ACTIVE_WINDOW");
    if (active.empty()) return std::nullopt;
    return std::stoul(active.front(), nullptr, 0);
}

bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

TEST_F(PlayerVideo, StandsBesideTheDialogAndComesBackAfterItWasClosed)
{
    auto& player = Start({WriteMedia(MediaKind::Avi)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    const std::string title = "^" + RegexQuoted(test_media::MediaFileName(MediaKind::Avi)) + "$";
    const auto video = WaitForWindow(player.Pid(), title, kWindowDeadline);
    ASSERT_TRUE(video) << "no video window";
    ASSERT_TRUE(WaitForSound(kCompareWindowMs));

    const auto dialogFrame = FrameGeometry(*dialog);
    const auto videoFrame = FrameGeometry(*video);
    const auto area = WorkArea();
    ASSERT_TRUE(dialogFrame && videoFrame && area);
    EXPECT_FALSE(Overlap(*dialogFrame, *videoFrame))
        << "video at " << videoFrame->x << "," << videoFrame->y << " " << videoFrame->width << "x" << videoFrame->height
        << ", dialog at " << dialogFrame->x << "," << dialogFrame->y << " " << dialogFrame->width << "x"
        << dialogFrame->height;
    EXPECT_TRUE(Inside(*videoFrame, *area));
    EXPECT_TRUE(SaveScreenshot(PathOf("beside.png")));

    const auto closeVideo = [&] {
        RequestClose(*video);
        ASSERT_TRUE(PollUntil([&] { return !IsViewable(*video); }, kWindowDeadline)) << "the video window stayed";
        const auto heard = CapturedMs(CapturePath());
        EXPECT_TRUE(WaitForSound(heard + kCompareWindowMs)) << "the sound stopped with the window";
        ExpectRunning();
    };
    const auto expectVideoBack = [&](const char* after) {
        EXPECT_TRUE(PollUntil([&] { return IsViewable(*video); }, kWindowDeadline)) << "no video after " << after;
        EXPECT_EQ(ActiveWindow(), dialog) << "the video took the keyboard after " << after;
    };

    // The Cycle box is on: the medium loops by itself.
    closeVideo();
    expectVideoBack("the next loop");
    // The focus is on Play, the first tab stop; Replay is two stops further.
    closeVideo();
    PressKey(*dialog, "Return");
    expectVideoBack("Play");
    closeVideo();
    PressKey(*dialog, "Tab");
    PressKey(*dialog, "Tab");
    PressKey(*dialog, "Return");
    expectVideoBack("Replay");
    CloseWithEscape(*dialog);
}

std::string Describe(const Rect& rect)
{
    return std::to_string(rect.width) + "x" + std::to_string(rect.height) + " at (" + std::to_string(rect.x) + "," +
           std::to_string(rect.y) + ")";
}

// A clip of a second at `width` x `height` with its sound: `videoEncoding`
// ends in the muxer, which takes the sound through `audioEncoder`.
::testing::AssertionResult WriteClip(const std::string& path, int width, int height, const std::string& videoEncoding,
                                     const std::string& audioEncoder)
{
    const std::string make =
        "gst-launch-1.0 -q videotestsrc num-buffers=20 ! video/x-raw,width=" + std::to_string(width) +
        ",height=" + std::to_string(height) + ",framerate=20/1 ! videoconvert ! " + videoEncoding +
        " name=mux ! filesink location=" + Quoted(path) +
        " audiotestsrc num-buffers=10 samplesperbuffer=4410 ! "
        "audio/x-raw,rate=44100,channels=1,format=S16LE ! audioconvert ! " +
        audioEncoder + " ! mux.";
    if (std::system(make.c_str()) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << make;
}

// A wide video on a display where it has no room beside the dialog (run on a
// 1280 x 1024 screen): below it, the two frames apart, as the window manager
// has drawn them.
using PlayerWideVideo = PlayerTest;

TEST_F(PlayerWideVideo, StandsBelowTheDialogWithTheFramesApart)
{
    const std::string media = PathOf("wide.mp4");
    ASSERT_TRUE(WriteClip(media, 640, 360, "x264enc ! mp4mux", "avenc_aac"));
    auto& player = Start({media});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    const auto video = WaitForWindow(player.Pid(), "^wide\\.mp4$", kWindowDeadline);
    ASSERT_TRUE(video) << "no video window";
    ASSERT_TRUE(PollUntil([&] { return IsViewable(*video); }, kWindowDeadline)) << "the video window never showed";

    const auto dialogFrame = FrameGeometry(*dialog);
    const auto videoFrame = FrameGeometry(*video);
    const auto area = WorkArea();
    ASSERT_TRUE(dialogFrame && videoFrame && area);
    EXPECT_TRUE(SaveScreenshot(PathOf("screen.png")));
    EXPECT_FALSE(Overlap(*dialogFrame, *videoFrame))
        << "video " << Describe(*videoFrame) << ", dialog " << Describe(*dialogFrame);
    EXPECT_GE(videoFrame->y, dialogFrame->y + dialogFrame->height) << "the video is not below the dialog";
    EXPECT_TRUE(Inside(*videoFrame, *area)) << "video " << Describe(*videoFrame) << ", work area " << Describe(*area);
    CloseWithEscape(*dialog);
}

// A video too large to stand beside the dialog stays below it, and the
// dialog keeps the keyboard.
TEST_F(PlayerVideo, TooLargeToStandBesideItStaysBelowTheDialog)
{
    const std::string media = PathOf("large.avi");
    ASSERT_TRUE(WriteClip(media, 900, 660, "jpegenc ! avimux", "identity"));
    auto& player = Start({media});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    const auto video = WaitForWindow(player.Pid(), "^large\\.avi$", kWindowDeadline);
    ASSERT_TRUE(video) << "no video window";
    const auto stackingIndex = [](WindowId window) {
        const auto stack = PropertyValues(DefaultRootWindowId(), "_NET_CLIENT_LIST_STACKING");
        for (std::size_t i = 0; i < stack.size(); ++i)
            if (std::stoul(stack[i], nullptr, 0) == window) return static_cast<long>(i);
        return -1L;
    };
    EXPECT_TRUE(PollUntil([&] { return stackingIndex(*dialog) > stackingIndex(*video) && stackingIndex(*video) >= 0; },
                          kWindowDeadline))
        << "the video window covers the dialog";
    EXPECT_EQ(ActiveWindow(), dialog) << "the video took the keyboard";
    EXPECT_TRUE(SaveScreenshot(PathOf("screen.png")));
    CloseWithEscape(*dialog);
}

// Dragged to a corner, partly out of the work area, the player still opens its
// About box wholly inside it.
TEST_F(PlayerWindow, AboutBoxStaysInsideTheWorkAreaWithThePlayerAtACorner)
{
    Start({});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    const auto area = WorkArea();
    const auto frame = FrameGeometry(*dialog);
    ASSERT_TRUE(area && frame);
    const std::pair<int, int> corners[] = {
        {area->x - frame->width / 4, area->y - frame->height / 4},
        {area->x + area->width - frame->width * 3 / 4, area->y + area->height - frame->height / 2},
    };
    for (const auto& [x, y] : corners) {
        SCOPED_TRACE("player moved to (" + std::to_string(x) + "," + std::to_string(y) + ")");
        MoveWindow(*dialog, x, y);
        PollUntil([&] { return FrameGeometry(*dialog) && !Inside(*FrameGeometry(*dialog), *area); },
                  kWindowManagerWatch);
        PressKey(*dialog, "shift+F10");
        PressKeyOnFocus("o");
        const auto about = WaitForWindow(m_player->Pid(), kAboutTitleRegex, kWindowDeadline);
        ASSERT_TRUE(about) << "no About box";
        // The box settles once the window manager has framed it.
        std::optional<Rect> aboutFrame;
        EXPECT_TRUE(PollUntil([&] { return (aboutFrame = FrameGeometry(*about)) && Inside(*aboutFrame, *area); },
                              kWindowManagerWatch))
            << "About box " << (aboutFrame ? Describe(*aboutFrame) : "unknown") << " in a work area of "
            << Describe(*area) << ", the player " << Describe(FrameGeometry(*dialog).value_or(Rect{}));
        PressKey(*about, "Escape");
        ASSERT_TRUE(PollUntil([&] { return FindWindows(m_player->Pid(), kAboutTitleRegex).empty(); }, kWindowDeadline));
    }
    CloseWithEscape(*dialog);
}

// Scaled displays: the dialogs are laid out from the font at the display's
// real scale, as Windows lays them out at 144 and 192 dots per inch, so that
// every control stands at its template rectangle times the base units and its
// text is drawn at the font's size, inside it.
struct ScaleCase {
    std::string name;
    std::vector<std::string> environment;
    std::string xResources;
    double ratio;
};

void PrintTo(const ScaleCase& scaleCase, std::ostream* out) { *out << scaleCase.name; }

class PlayerScales : public PlayerTest, public ::testing::WithParamInterface<ScaleCase> {
protected:
    void TearDown() override
    {
        if (!GetParam().xResources.empty()) SetXResources("");
    }
};

constexpr std::uint32_t kStaticEdge = 0x00020000;  // WS_EX_STATICEDGE
constexpr std::uint32_t kButtonKind = 0x0F;
constexpr std::uint32_t kAutoCheckBox = 0x03;  // BS_AUTOCHECKBOX
constexpr int kInkLevel = 110;                 // darker than this: text
constexpr int kFrameContrast = 40;             // a button's frame against the dialog's background
constexpr double kMinimumInkHeight = 0.45;     // of the character height: "Play" at the font's size
constexpr double kMaximumInkOffset = 0.25;     // of a button's height, between text and button centres

// The base unit whose template extent gives the drawn one, within rounding.
std::optional<int> SolveBaseUnit(int templateUnits, int divisor, int drawnPixels, double ratio)
{
    std::optional<int> best;
    int bestError = 0;
    for (int base = 1; base < 64; ++base) {
        const int error = std::abs((templateUnits * base + divisor / 2) / divisor - drawnPixels);
        if (!best || error < bestError) {
            best = base;
            bestError = error;
        }
    }
    if (bestError > static_cast<int>(std::ceil(ratio))) return std::nullopt;
    return best;
}

int Scaled(int units, int base, int divisor) { return (units * base + divisor / 2) / divisor; }

struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    bool Found() const { return right >= 0; }
};

Ink InkIn(const GreyImage& image, const Rect& rect)
{
    Ink ink;
    for (int y = std::max(rect.y, 0); y < std::min(rect.y + rect.height, image.height); ++y) {
        for (int x = std::max(rect.x, 0); x < std::min(rect.x + rect.width, image.width); ++x) {
            if (image.At(x, y) >= kInkLevel) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink;
}

std::optional<res::ResourceScript> ReadPlayerResourceScript()
{
    const auto read = [](const char* name) {
        std::ifstream file(fs::path(SONVARA_RES_DIR) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    return res::ParseResourceScript(read("sonvara.rc"), read("resource.h"));
}

// Checks every control of `dialogId` in the client area's picture against its template.
void ExpectLaidOutFromTheTemplate(const std::string& picture, int dialogId, double ratio)
{
    const auto image = ReadGreyImage(picture);
    ASSERT_TRUE(image) << picture;
    const auto script = ReadPlayerResourceScript();
    ASSERT_TRUE(script);
    const auto& dialog = script->dialogs.at(dialogId);
    const auto baseX = SolveBaseUnit(dialog.cx, 4, image->width, ratio);
    const auto baseY = SolveBaseUnit(dialog.cy, 8, image->height, ratio);
    ASSERT_TRUE(baseX && baseY) << "a client area of " << image->width << "x" << image->height
                                << " is no template size times whole base units";
    SCOPED_TRACE("base units " + std::to_string(*baseX) + "x" + std::to_string(*baseY));
    // The unscaled font's base units are 6 by 13; scaled, they grow with the display.
    EXPECT_GE(*baseY, 13 * ratio * 0.8);
    EXPECT_GE(*baseX, 6 * ratio * 0.8);
    const int background = image->At(image->width - 1, image->height - 1);
    const int band = static_cast<int>(std::ceil(ratio)) + 1;

    for (const auto& control : dialog.controls) {
        const Rect rect{Scaled(control.x, *baseX, 4), Scaled(control.y, *baseY, 8), Scaled(control.cx, *baseX, 4),
                        Scaled(control.cy, *baseY, 8)};
        const bool isButton = control.className == "Button";
        const bool hasText =
            !control.text.empty() && control.iconId == 0 && (isButton || control.className == "Static");
        SCOPED_TRACE("control \"" + control.text + "\" at " + std::to_string(rect.x) + "," + std::to_string(rect.y) +
                     " " + std::to_string(rect.width) + "x" + std::to_string(rect.height));
        if (!hasText) continue;
        // Inside a button's frame or a label's edge; a plain label's text may fill it.
        const int inset = isButton || (control.exStyle & kStaticEdge) != 0 ? band : 0;
        const Rect inner{rect.x + inset, rect.y + inset, rect.width - 2 * inset, rect.height - 2 * inset};
        const Ink ink = InkIn(*image, inner);
        ASSERT_TRUE(ink.Found()) << "no text drawn";
        EXPECT_GE(ink.bottom - ink.top + 1, kMinimumInkHeight * *baseY) << "text drawn smaller than its font";
        if (!isButton) continue;
        // Not cut at both sides: the text is no wider than its button.
        EXPECT_FALSE(ink.left == inner.x && ink.right == inner.x + inner.width - 1) << "text wider than its control";
        if ((control.style & kButtonKind) == kAutoCheckBox) continue;  // the rest for push buttons
        EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - rect.CentreY()), kMaximumInkOffset * rect.height)
            << "text off the button's middle";
        const auto frameNear = [&](int x) {
            for (int at = x - 1; at <= x + 1; ++at)
                if (at >= 0 && at < image->width && image->At(at, rect.CentreY()) < background - kFrameContrast)
                    return true;
            return false;
        };
        EXPECT_TRUE(frameNear(rect.x)) << "no left edge where the template puts it";
        EXPECT_TRUE(frameNear(rect.x + rect.width - 1)) << "no right edge where the template puts it";
    }
}

// The window's picture once it is wholly painted: a window just mapped may not have painted yet, and on a busy
// machine a capture can catch it half painted, with the rest still the server's black. So the picture must show
// text on a light background and be the same in two captures running.
bool SaveOncePainted(const std::string& path, const Rect& client)
{
    std::optional<std::vector<unsigned char>> previous;
    return PollUntil(
        [&] {
            if (!SaveScreenshot(path, client)) return false;
            auto image = ReadGreyImage(path);
            if (!image || image->levels.empty()) return false;
            const bool lightBackground = image->At(image->width - 1, image->height - 1) >= kInkLevel;
            const bool showsText = std::any_of(image->levels.begin(), image->levels.end(),
                                               [](unsigned char level) { return level < kInkLevel; });
            const bool settled = previous && *previous == image->levels;
            previous = std::move(image->levels);
            return lightBackground && showsText && settled;
        },
        kWindowDeadline);
}

TEST_P(PlayerScales, LayOutTheDialogsFromTheFontAtTheDisplaysScale)
{
    const auto& scaleCase = GetParam();
    if (!scaleCase.xResources.empty()) SetXResources(scaleCase.xResources);
    Start({}, SONVARA_PLAYER_PATH, scaleCase.environment);
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    const auto client = ClientGeometry(*dialog);
    ASSERT_TRUE(client);
    Activate(*dialog);
    ASSERT_TRUE(SaveOncePainted(PathOf("dialog.png"), *client));
    {
        SCOPED_TRACE("the main dialog");
        ExpectLaidOutFromTheTemplate(PathOf("dialog.png"), IDD_PLAYER_DIALOG, scaleCase.ratio);
    }

    PressKey(*dialog, "shift+F10");
    PressKeyOnFocus("o");
    const auto about = WaitForWindow(m_player->Pid(), kAboutTitleRegex, kWindowDeadline);
    ASSERT_TRUE(about) << "no About box";
    Activate(*about);
    const auto aboutClient = ClientGeometry(*about);
    ASSERT_TRUE(aboutClient);
    ASSERT_TRUE(SaveOncePainted(PathOf("about.png"), *aboutClient));
    {
        SCOPED_TRACE("the About box");
        ExpectLaidOutFromTheTemplate(PathOf("about.png"), IDD_ABOUTBOX, scaleCase.ratio);
    }
    PressKey(*about, "Escape");
    ASSERT_TRUE(PollUntil([&] { return FindWindows(m_player->Pid(), kAboutTitleRegex).empty(); }, kWindowDeadline));
    CloseWithEscape(*dialog);
}

const ScaleCase kScaleCases[] = {
    {"Unscaled", {}, "", 1.0},
    {"ScaleFactorOneAndAHalf", {"QT_SCALE_FACTOR=1.5"}, "", 1.5},
    {"ScaleFactorTwo", {"QT_SCALE_FACTOR=2"}, "", 2.0},
    {"ScreenScaleFactorsTwo", {"QT_SCREEN_SCALE_FACTORS=2"}, "", 2.0},
    {"XftDpi192", {}, "Xft.dpi:\t192\n", 2.0},
};

INSTANTIATE_TEST_SUITE_P(EveryScale, PlayerScales, ::testing::ValuesIn(kScaleCases),
                         [](const auto& instance) { return instance.param.name; });

// The desktop's media controls, through a real client of them (playerctl) in
// the display's D-Bus session: they press the dialog's buttons and drag its
// slider, and say what plays.
constexpr const char* kPlayerName = "sonvara";
// Long enough to seek to 30 s.
constexpr std::uint32_t kLongMediaMs = 40'000;
constexpr double kSeekTargetS = 30;
constexpr double kSeekToleranceS = 0.5;
constexpr std::uint32_t kTicksPerQuarter = 480;
constexpr std::uint32_t kQuarterMs = 500;  // at the default tempo of 120 beats a minute
constexpr auto kStillnessWatch = 600ms;

std::string Playerctl(const std::string& player, const std::string& command)
{
    std::string output = CommandOutput("playerctl -p " + Quoted(player) + " " + command);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
}

double PositionS(const std::string& player)
{
    const std::string text = Playerctl(player, "position");
    return text.empty() ? -1 : std::stod(text);
}

bool Listed(const std::string& player)
{
    std::istringstream names(CommandOutput("playerctl -l"));
    for (std::string name; std::getline(names, name);)
        if (name == player) return true;
    return false;
}

bool StatusBecomes(const std::string& player, const std::string& status)
{
    return PollUntil([&] { return Playerctl(player, "status") == status; }, kWindowDeadline);
}

std::string WriteLongMedia(const std::string& path, MediaKind kind)
{
    if (kind == MediaKind::Wav) {
        EXPECT_TRUE(test_media::WriteWav(path, kLongMediaMs)) << path;
        return path;
    }
    // A note every quarter, rising through an octave and again.
    test_media::MidiTrack track;
    const std::uint32_t endTick = kLongMediaMs / kQuarterMs * kTicksPerQuarter;
    for (std::uint32_t tick = 0; tick < endTick; tick += kTicksPerQuarter)
        track.notes.push_back(
            {tick, kTicksPerQuarter / 2, static_cast<std::uint8_t>(60 + tick / kTicksPerQuarter % 12)});
    track.endTick = endTick;
    EXPECT_TRUE(test_media::WriteMidiTune(path, {1, kTicksPerQuarter, {track}})) << path;
    return path;
}

class PlayerMediaControls : public PlayerTest, public ::testing::WithParamInterface<MediaKind> {
protected:
    bool WaitListed(const std::string& player)
    {
        return PollUntil([&] { return Listed(player); }, kWindowDeadline);
    }
};

TEST_P(PlayerMediaControls, PlayPauseStopSeekAndTellWhatPlays)
{
    const MediaKind kind = GetParam();
    const std::string name = kind == MediaKind::Wav ? "long.wav" : "long.mid";
    const std::string media = WriteLongMedia(PathOf(name), kind);
    Start({media});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(WaitListed(kPlayerName)) << "playerctl -l: " << CommandOutput("playerctl -l");
    // Named to the desktop as the program's version resource names the product.
    EXPECT_NE(
        CommandOutput("dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2." + std::string(kPlayerName) +
                      " /org/mpris/MediaPlayer2 org.freedesktop.DBus.Properties.Get"
                      " string:org.mpris.MediaPlayer2 string:Identity")
            .find("string \"Sonvara\""),
        std::string::npos);

    EXPECT_TRUE(StatusBecomes(kPlayerName, "Playing"));
    EXPECT_EQ(Playerctl(kPlayerName, "metadata --format '{{xesam:title}}|{{xesam:url}}'"), name + "|file://" + media);
    const double lengthS = std::stod(Playerctl(kPlayerName, "metadata mpris:length")) / 1e6;
    EXPECT_NEAR(lengthS, kLongMediaMs / 1000.0, 0.2);

    // Play-pause presses Stop while it plays, and the position stands still.
    Playerctl(kPlayerName, "play-pause");
    EXPECT_TRUE(StatusBecomes(kPlayerName, "Paused"));
    const double paused = PositionS(kPlayerName);
    std::this_thread::sleep_for(kStillnessWatch);
    EXPECT_EQ(PositionS(kPlayerName), paused);
    // And Play when it does not: playing goes on from there.
    Playerctl(kPlayerName, "play-pause");
    EXPECT_TRUE(StatusBecomes(kPlayerName, "Playing"));
    EXPECT_TRUE(PollUntil([&] { return PositionS(kPlayerName) > paused; }, kWindowDeadline));

    // Stop keeps the position, as a pause does.
    Playerctl(kPlayerName, "stop");
    EXPECT_TRUE(StatusBecomes(kPlayerName, "Paused"));
    EXPECT_GT(PositionS(kPlayerName), paused);

    // The slider is dragged there; stopped, the medium stays stopped there.
    Playerctl(kPlayerName, "position " + std::to_string(static_cast<int>(kSeekTargetS)));
    EXPECT_NEAR(PositionS(kPlayerName), kSeekTargetS, kSeekToleranceS);
    EXPECT_EQ(Playerctl(kPlayerName, "status"), "Paused");
    Playerctl(kPlayerName, "play");
    EXPECT_TRUE(StatusBecomes(kPlayerName, "Playing"));
    EXPECT_TRUE(PollUntil([&] { return PositionS(kPlayerName) > kSeekTargetS; }, kWindowDeadline));
    ExpectRunning();
    CloseWithEscape(*dialog);
}

INSTANTIATE_TEST_SUITE_P(WavAndMidi, PlayerMediaControls, ::testing::Values(MediaKind::Wav, MediaKind::Midi),
                         [](const auto& instance) { return std::string(test_media::KindName(instance.param)); });

using PlayerMediaControlsOfTwo = PlayerTest;

// The second player takes the name with its instance; each answers for itself.
TEST_F(PlayerMediaControlsOfTwo, EachInstanceAnswersForItself)
{
    const std::string media = WriteLongMedia(PathOf("long.wav"), MediaKind::Wav);
    auto& first = Start({media});
    ASSERT_TRUE(WaitForDialog());
    ASSERT_TRUE(PollUntil([&] { return Listed(kPlayerName); }, kWindowDeadline));
    ProgramProcess second(DesktopLaunch(SONVARA_PLAYER_PATH, {media}, PathOf("second.raw"), PathOf("second.log")));
    ASSERT_TRUE(second.Started());
    const std::string secondName = std::string(kPlayerName) + ".instance" + std::to_string(second.Pid());
    ASSERT_TRUE(PollUntil([&] { return Listed(secondName); }, kWindowDeadline))
        << "playerctl -l: " << CommandOutput("playerctl -l");

    EXPECT_TRUE(StatusBecomes(secondName, "Playing"));
    Playerctl(secondName, "pause");
    EXPECT_TRUE(StatusBecomes(secondName, "Paused"));
    EXPECT_EQ(Playerctl(kPlayerName, "status"), "Playing");

    // Quit ends each as its Close button does.
    for (const std::string& name : {secondName, std::string(kPlayerName)}) {
        CommandOutput("dbus-send --session --print-reply --dest=org.mpris.MediaPlayer2." + name +
                      " /org/mpris/MediaPlayer2 org.mpris.MediaPlayer2.Quit");
    }
    for (ProgramProcess* player : {&second, &first}) {
        const auto status = player->WaitForExit(kExitDeadline);
        ASSERT_TRUE(status) << "still running after Quit";
        EXPECT_EQ(DescribeWaitStatus(*status), "exit status 0");
    }
}

TEST_F(PlayerMediaControlsOfTwo, WithoutASessionBusThePlayerPlaysAsBefore)
{
    Start({WriteMedia(MediaKind::Wav)}, SONVARA_PLAYER_PATH, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(WaitForSound(test_media::kTestMediaLengthMs + kCompareWindowMs));
    EXPECT_FALSE(Listed(kPlayerName));
    CloseWithEscape(*dialog);
}

// The screen is kept on while a video plays, through a stand-in of the
// desktop's screen saver (or of its portal) that records what it is asked.
struct ScreenSaverLog {
    std::vector<std::string> inhibited;
    std::vector<std::string> released;
    // Every inhibition released once, none released that was not held.
    bool Balanced() const
    {
        auto held = inhibited;
        auto freed = released;
        std::sort(held.begin(), held.end());
        std::sort(freed.begin(), freed.end());
        return held == freed && std::adjacent_find(held.begin(), held.end()) == held.end();
    }
};

class PlayerScreenSaver : public PlayerTest {
protected:
    bool StartStandIn(bool portal)
    {
        const std::string command = Quoted(SONVARA_SCREEN_SAVER_STAND_IN) + " " + Quoted(PathOf("screen-saver.log")) +
                                    (portal ? " --portal" : "");
        m_standIn = std::make_unique<ProgramProcess>(
            DesktopLaunch("/bin/sh", {"-c", "exec " + command}, PathOf("stand-in.raw"), PathOf("stand-in.out")));
        return PollUntil([&] { return Log().ready; }, kWindowDeadline);
    }

    struct Read : ScreenSaverLog {
        bool ready = false;
    };
    Read Log() const
    {
        Read log;
        std::ifstream in(PathOf("screen-saver.log"));
        for (std::string line; std::getline(in, line);) {
            if (line == "ready") log.ready = true;
            if (line.rfind("Inhibit ", 0) == 0) log.inhibited.push_back(line.substr(8));
            if (line.rfind("UnInhibit ", 0) == 0) log.released.push_back(line.substr(10));
        }
        return log;
    }

    bool WaitFor(const std::function<bool(const ScreenSaverLog&)>& condition)
    {
        return PollUntil([&] { return condition(Log()); }, kWindowDeadline);
    }

    void TearDown() override
    {
        if (m_standIn) m_standIn->Signal(SIGTERM);
    }

    std::unique_ptr<ProgramProcess> m_standIn;
};

TEST_F(PlayerScreenSaver, IsInhibitedWhileAVideoPlaysAndReleasedOnStopEndAndClose)
{
    ASSERT_TRUE(StartStandIn(false));
    Start({WriteMedia(MediaKind::Avi)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(PollUntil([&] { return Listed(kPlayerName); }, kWindowDeadline));
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.inhibited.size() == 1; })) << "at play";

    // Each loop ends one play and starts the next.
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.inhibited.size() >= 2; })) << "at the loop";
    EXPECT_FALSE(Log().released.empty());

    Playerctl(kPlayerName, "stop");
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.Balanced(); })) << "at stop";
    const std::size_t beforePlay = Log().inhibited.size();
    Playerctl(kPlayerName, "play");
    EXPECT_TRUE(WaitFor([&](const ScreenSaverLog& log) { return log.inhibited.size() == beforePlay + 1; }));

    // Cycle off (the focus is on Play, the Cycle box three stops further): the end releases.
    for (const char* key : {"Tab", "Tab", "Tab", "space"}) PressKey(*dialog, key);
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.Balanced(); })) << "at the end";
    EXPECT_TRUE(StatusBecomes(kPlayerName, "Paused"));

    Playerctl(kPlayerName, "position 0");
    Playerctl(kPlayerName, "play");
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return !log.Balanced(); })) << "at play after the end";
    CloseWithEscape(*dialog);
    EXPECT_TRUE(Log().Balanced()) << "at close, before the player ended";
}

TEST_F(PlayerScreenSaver, IsReleasedWhenAnotherFileFailsToOpen)
{
    ASSERT_TRUE(StartStandIn(false));
    Start({WriteMedia(MediaKind::Avi)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(PollUntil([&] { return Listed(kPlayerName); }, kWindowDeadline));
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.inhibited.size() == 1; }));
    Playerctl(kPlayerName, "open " + Quoted("file://" + PathOf("missing.avi")));
    EXPECT_TRUE(StatusBecomes(kPlayerName, "Stopped"));
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.Balanced(); }));
    CloseWithEscape(*dialog);
}

TEST_F(PlayerScreenSaver, GoesThroughThePortalWhereTheScreenSaverIsAbsent)
{
    ASSERT_TRUE(StartStandIn(true));
    Start({WriteMedia(MediaKind::Avi)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(WaitFor([](const ScreenSaverLog& log) { return log.inhibited.size() == 1; }));
    CloseWithEscape(*dialog);
    EXPECT_TRUE(Log().Balanced());
}

TEST_F(PlayerScreenSaver, IsLeftAloneBySoundAlone)
{
    ASSERT_TRUE(StartStandIn(false));
    Start({WriteMedia(MediaKind::Wav)});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);
    // Played to its end and started again.
    ASSERT_TRUE(WaitForSound(test_media::kTestMediaLengthMs + kCompareWindowMs));
    CloseWithEscape(*dialog);
    EXPECT_TRUE(Log().inhibited.empty());
    EXPECT_TRUE(Log().released.empty());
}

// A file dragged from another program and dropped on the dialog, over X's
// own drag-and-drop protocol, opens and plays; a folder is refused.
class PlayerDrops : public PlayerTest {
protected:
    std::string Drag(const std::string& path, WindowId dialog)
    {
        // A log of its own for each drag, which the next does not append to.
        const std::string log = PathOf("source-" + std::to_string(++m_drags) + ".out");
        ProgramProcess source(DesktopLaunch(SONVARA_DRAG_SOURCE, {path}, PathOf("source.raw"), log));
        const auto window = WaitForWindow(source.Pid(), "^drag source$", kWindowDeadline);
        const auto from = window ? ClientGeometry(*window) : std::nullopt;
        const auto to = ClientGeometry(dialog);
        if (!from || !to) return "no window";
        DragWithMouse(from->CentreX(), from->CentreY(), to->CentreX(), to->CentreY());
        source.WaitForExit(kExitDeadline);
        // Its output holds the toolkit's own lines too.
        std::ifstream out(log);
        for (std::string line; std::getline(out, line);)
            if (line == "copied" || line == "refused") return line;
        return "no answer";
    }

    int m_drags = 0;
};

TEST_F(PlayerDrops, AFileDraggedFromAnotherProgramOpensAndAFolderIsRefused)
{
    const std::string media = WriteMedia(MediaKind::Wav);
    Start({PathOf("nothing yet.wav")});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);

    EXPECT_EQ(Drag(m_dir.string(), *dialog), "refused");
    std::this_thread::sleep_for(kSilenceWatch);
    EXPECT_EQ(CapturedMs(CapturePath()), 0u) << "a folder played";

    EXPECT_EQ(Drag(media, *dialog), "copied");
    EXPECT_TRUE(WaitForSound(kCompareWindowMs)) << "the dropped file does not play";
    ExpectRunning();
    CloseWithEscape(*dialog);
}

// Started without a file, the player starts GStreamer only once its dialog
// shows; a file dropped then plays.
TEST_F(PlayerDrops, AFileDroppedOnAPlayerStartedWithoutOnePlays)
{
    const std::string media = WriteMedia(MediaKind::Wav);
    Start({});
    const auto dialog = WaitForDialog();
    ASSERT_TRUE(dialog);

    EXPECT_EQ(Drag(media, *dialog), "copied");
    EXPECT_TRUE(WaitForSound(kCompareWindowMs)) << "the dropped file does not play";
    ExpectRunning();
    CloseWithEscape(*dialog);
}

}  // namespace
}  // namespace sonvara::e2e
