// Seek bursts as a user makes them (Page Down pairs, Right triples, fast
// drags) in the real dialog while it plays, with a real sound server as the
// sound device: its sink's own state changes take part in the race. After
// every burst the medium plays on from the last target, shown by the position
// moving on past it and by sound reaching the server's null sink, and the
// position never stands still for as long as the device takes to give a
// stalled pipeline up and rebuild it.
// SONVARA_BURST_ROUNDS sets the rounds per file (each round one burst).
#include "player_harness.h"
#include "pump_until.h"
#include "qt_widgets.h"
#include "scoped_variable.h"
#include "sound_capture.h"
#include "sound_server.h"
#include "test_tunes.h"

#include "pipeline_run.h"
#include "playback/media_commands.h"
#include "progress_watch.h"

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sonvara::reliability {
namespace {

namespace fs = std::filesystem;
using test::PlayerUnderTest;
using test_support::ScopedVariable;
using test_support::SoundServer;

constexpr auto kServerDeadline = std::chrono::seconds(20);
constexpr auto kPlaysOnDeadline = std::chrono::seconds(20);
constexpr auto kPlayBeforeBurst = std::chrono::milliseconds(1300);
constexpr auto kBetweenPageDowns = std::chrono::milliseconds(100);
constexpr auto kBetweenRights = std::chrono::milliseconds(30);
constexpr int kDragMoves = 40;
constexpr int kDragPixelsPerMove = 3;
// How far past the last target the position must get, and how much sound must
// reach the sink meanwhile, for the medium to count as playing on.
constexpr std::uint32_t kPlayOnMs = 1000;
constexpr std::uint32_t kHeardMs = 500;
constexpr double kSoundRms = 200;
// Position reads between two looks at the dialog's events while the medium
// starts again after a burst: a reader of the clock at that moment, as a video
// sink is, can break a sound server's clock.
constexpr int kReadsBetweenEvents = 100;
constexpr auto kStallInterval = std::chrono::nanoseconds(gst::kStallIntervalNs);
constexpr int kDefaultRounds = 3;
constexpr const char* kNullSink = sonvara::test_support::kNullSinkName;

int Rounds()
{
    const char* rounds = std::getenv("SONVARA_BURST_ROUNDS");
    return rounds && std::atoi(rounds) > 0 ? std::atoi(rounds) : kDefaultRounds;
}

using test_support::PumpUntil;

void Pump(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    PumpUntil([&] { return std::chrono::steady_clock::now() >= end; }, span + std::chrono::seconds(1));
}

// What reaches the null sink, recorded from its monitor into a raw file.
class SinkRecording {
public:
    SinkRecording(const SoundServer& server, const std::string& path) : m_path(path)
    {
        const std::string description = "pulsesrc server=" + server.Address() + " device=" + kNullSink + ".monitor ! " +
                                        e2e::CaptureConversion("filesink buffer-mode=unbuffered location=" + path);
        m_pipeline = gst_parse_launch(description.c_str(), nullptr);
        if (m_pipeline) gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
    }
    ~SinkRecording()
    {
        if (!m_pipeline) return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
    SinkRecording(const SinkRecording&) = delete;
    SinkRecording& operator=(const SinkRecording&) = delete;

    std::uint32_t RecordedMs() const { return e2e::CapturedMs(m_path); }
    // How much of what was recorded since `fromMs` was sound, not silence, in
    // slices of a tenth of a second.
    std::uint32_t SoundSinceMs(std::uint32_t fromMs) const
    {
        constexpr std::uint32_t kSliceMs = 100;
        const auto samples = e2e::ReadSamples(m_path);
        const auto endMs = static_cast<std::uint32_t>(samples.size() * 1000 / e2e::kCaptureRateHz);
        std::uint32_t heard = 0;
        for (std::uint32_t at = fromMs; at + kSliceMs <= endMs; at += kSliceMs) {
            if (e2e::Rms(e2e::Slice(samples, at, at + kSliceMs)) > kSoundRms) heard += kSliceMs;
        }
        return heard;
    }

private:
    std::string m_path;
    GstElement* m_pipeline = nullptr;
};

bool Playing(const PlayerUnderTest& p) { return p.m_wDeviceID != 0 && MediaStatusMode(p.m_wDeviceID) == MCI_MODE_PLAY; }

QWidget* Slider(PlayerUnderTest& p) { return test::WidgetOf(p.Item(IDC_POSITION)); }

void PageDownPair(PlayerUnderTest& p)
{
    QTest::keyClick(Slider(p), Qt::Key_PageDown);
    Pump(kBetweenPageDowns);
    QTest::keyClick(Slider(p), Qt::Key_PageDown);
}

void RightTriple(PlayerUnderTest& p)
{
    for (int press = 0; press < 3; ++press) {
        if (press > 0) Pump(kBetweenRights);
        QTest::keyClick(Slider(p), Qt::Key_Right);
    }
}

// Grabs the thumb and moves it back and forth, a few milliseconds a move,
// then lets go to the right of where it was taken.
void FastDrag(PlayerUnderTest& p)
{
    QWidget* slider = Slider(p);
    const QPoint start(slider->width() / 4, slider->height() / 2);
    QTest::mouseMove(slider, start);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, start);
    QPoint at = start;
    for (int move = 0; move < kDragMoves; ++move) {
        const int direction = (move / 10) % 2 == 0 ? 1 : -1;
        at += QPoint(direction * kDragPixelsPerMove, 0);
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &event);
        Pump(std::chrono::milliseconds(5));
    }
    at += QPoint(slider->width() / 4, 0);
    QMouseEvent last(QEvent::MouseMove, QPointF(at), QPointF(slider->mapToGlobal(at)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(slider, &last);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, at);
}

struct Burst {
    const char* name;
    void (*make)(PlayerUnderTest&);
};
const Burst kBursts[] = {{"Page Down pair", PageDownPair}, {"Right triple", RightTriple}, {"fast drag", FastDrag}};

struct BurstFile {
    const char* name;
    const char* fileName;
    std::function<bool(const std::string& path)> write;
};

bool WriteRisingMp3(const std::string& path)
{
    const std::string wav = path + ".wav";
    return test_media::WriteRisingWav(wav, 70000) &&
           test_media::EncodeToFile("filesrc location=" + wav +
                                        " ! wavparse ! audioconvert ! lamemp3enc ! xingmux ! "
                                        "filesink name=sink",
                                    path);
}

bool WriteLongMpeg(const std::string& path)
{
    constexpr int kSeconds = 40;
    return test_media::EncodeToFile(
        "videotestsrc num-buffers=" + std::to_string(kSeconds * 24) +
            " ! video/x-raw,width=176,height=144,framerate=24/1 ! mpeg2enc ! mpegvideoparse ! mpegpsmux name=mux ! "
            "filesink name=sink audiotestsrc num-buffers=" +
            std::to_string(kSeconds * 10) +
            " samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1 ! twolamemp2enc ! mpegaudioparse ! mux.",
        path, 120 * GST_SECOND);
}

const BurstFile kFiles[] = {
    {"FiveMinuteMidi", "tune.mid", [](const std::string& path) { return test_media::WriteRisingMidi(path, 300000); }},
    {"SeventySecondWav", "tone.wav", [](const std::string& path) { return test_media::WriteRisingWav(path, 70000); }},
    {"Mp3", "tone.mp3", WriteRisingMp3},
    {"Mpeg", "clip.mpg", WriteLongMpeg},
};

void PrintTo(const BurstFile& file, std::ostream* out) { *out << file.name; }

class SoundServerBursts : public ::testing::TestWithParam<BurstFile> {
protected:
    void SetUp() override
    {
        m_dir = fs::path(SONVARA_RELIABILITY_WORK_DIR) / "server-bursts" /
                (GetParam().name + std::string("-") + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    fs::path m_dir;
};

// The longest time the position has stood still, from the first reading on.
class StandStill {
public:
    explicit StandStill(DWORD position) : m_position(position) {}
    void Read(DWORD position)
    {
        const auto now = std::chrono::steady_clock::now();
        if (position != m_position) {
            m_position = position;
            m_movedAt = now;
        }
        m_longest = std::max(m_longest, now - m_movedAt);
    }
    std::chrono::steady_clock::duration Longest() const { return m_longest; }

private:
    DWORD m_position;
    std::chrono::steady_clock::time_point m_movedAt = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration m_longest{};
};

// Reads the position as often as it can, taking in the dialog's events
// between reads, until the medium plays past `target`.
void ReadAsItStartsAgain(PlayerUnderTest& p, std::uint32_t target, StandStill& still)
{
    const auto end = std::chrono::steady_clock::now() + kPlaysOnDeadline;
    while (std::chrono::steady_clock::now() < end) {
        for (int read = 0; read < kReadsBetweenEvents; ++read) {
            const DWORD position = MediaStatusPosition(p.m_wDeviceID);
            still.Read(position);
            if (Playing(p) && position > target) return;
        }
        QCoreApplication::processEvents();
    }
}

// One round: from the start, play a while, burst, then wait for the medium to
// play on from where the burst left the slider. False when it did not, or
// when its position stood still for the stall interval on the way; the round
// then leaves the dialog as a user would find it.
bool RoundPlaysOn(PlayerUnderTest& p, const SinkRecording& recording, const Burst& burst, std::string& why)
{
    QTest::keyClick(Slider(p), Qt::Key_Home);
    if (!Playing(p)) p.Click(IDC_PLAY);
    Pump(kPlayBeforeBurst);
    burst.make(p);
    const auto target = static_cast<std::uint32_t>(p.SliderPos());
    const std::uint32_t recordedAtBurst = recording.RecordedMs();
    StandStill still(MediaStatusPosition(p.m_wDeviceID));
    ReadAsItStartsAgain(p, target, still);
    const bool movedOn = PumpUntil(
        [&] {
            const DWORD position = MediaStatusPosition(p.m_wDeviceID);
            still.Read(position);
            return Playing(p) && position >= target + kPlayOnMs && recording.SoundSinceMs(recordedAtBurst) >= kHeardMs;
        },
        kPlaysOnDeadline);
    const auto stoodMs = std::chrono::duration_cast<std::chrono::milliseconds>(still.Longest()).count();
    if (movedOn && still.Longest() < kStallInterval) return true;
    why = std::string(burst.name) + " to " + std::to_string(target) + " ms: " + (Playing(p) ? "playing" : "stopped") +
          " at " + std::to_string(MediaStatusPosition(p.m_wDeviceID)) + " ms, " +
          std::to_string(recording.SoundSinceMs(recordedAtBurst)) + " ms heard since, the position stood still for " +
          std::to_string(stoodMs) + " ms";
    return false;
}

TEST_P(SoundServerBursts, EveryBurstPlaysOnFromTheLastTarget)
{
    const BurstFile& file = GetParam();
    const std::string media = (m_dir / file.fileName).string();
    ASSERT_TRUE(file.write(media));
    SoundServer server(m_dir / "server");
    ScopedVariable address("PULSE_SERVER", server.Address().c_str());
    // The sink the device chooses, with the periods it gives it, as a desktop would have.
    ScopedVariable sink("SONVARA_AUDIO_SINK", "");
    ScopedVariable video("SONVARA_VIDEO_SINK", "fakesink sync=true");
    ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
    ASSERT_TRUE(PumpUntil([&] { return !server.Running() || server.Listening(); }, kServerDeadline))
        << "the sound server did not start";
    ASSERT_TRUE(server.Running()) << "the sound server ended; see " << (m_dir / "server" / "pulseaudio.log");
    const auto recording = std::make_unique<SinkRecording>(server, (m_dir / "sink.raw").string());
    ASSERT_TRUE(PumpUntil([&] { return recording->RecordedMs() > 0; }, kServerDeadline)) << "nothing recorded";

    const int rounds = Rounds();
    int failed = 0;
    std::vector<std::string> failures;
    PlayerUnderTest player([&](PlayerUnderTest& p) {
        ASSERT_NE(p.m_wDeviceID, 0U) << "the medium did not open";
        Slider(p)->setFocus();
        for (int round = 0; round < rounds; ++round) {
            std::string why;
            if (!RoundPlaysOn(p, *recording, kBursts[round % std::size(kBursts)], why)) {
                ++failed;
                failures.push_back("round " + std::to_string(round + 1) + ": " + why);
                std::printf("%s: %s\n", file.name, failures.back().c_str());
                std::fflush(stdout);
            }
        }
        p.Close();
    });
    EXPECT_EQ(test::RunPlayer(player, media), IDOK);
    std::printf("%s: %d of %d bursts left the medium stopped or standing still\n", file.name, failed, rounds);
    EXPECT_EQ(failed, 0) << ::testing::PrintToString(failures);
}

INSTANTIATE_TEST_SUITE_P(Files, SoundServerBursts, ::testing::ValuesIn(kFiles),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace sonvara::reliability
