// Real General MIDI tunes made elsewhere (Debian's openttd-openmsx, format 0
// and 1, many tracks, tempo maps, long held notes) through the device: each
// opens with the length fluidsynth's own player takes to play it, ends exactly
// there, and sounds from where a seek lands.
#include "midi_device.h"
#include "test_tunes.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace sonvara::midi_test;

// Listed in scripts/install-deps.sh: its absence is a failure, not a skip.
constexpr const char* kCorpusFileList = "/var/lib/dpkg/info/openttd-openmsx.list";

std::vector<std::string> CorpusFiles()
{
    std::vector<std::string> files;
    std::ifstream list(kCorpusFileList);
    for (std::string line; std::getline(list, line);)
        if (line.size() > 4 && line.ends_with(".mid") && fs::is_regular_file(line)) files.push_back(line);
    return files;
}

constexpr int kReferenceRateHz = 44100;
constexpr int kReferenceBlockFrames = 64;

// What fluidsynth's own player makes of a file, left to itself: rendered
// without a soundfont, faster than real time, until it reports the file done,
// with the time of every note it strikes and lets go. Its clock counts whole
// milliseconds and rounds ticks, and it is asked once a block: its times are
// within kReferenceToleranceMs of the exact ones.
struct ReferenceRun {
    double lengthMs = 0;
    std::vector<std::pair<double, double>> notesMs;  // from note-on to note-off

    bool SoundsBetween(double fromMs, double toMs) const
    {
        return std::any_of(notesMs.begin(), notesMs.end(),
                           [&](const auto& note) { return note.first < toMs && note.second > fromMs; });
    }
};

class ReferencePlayer {
public:
    static std::optional<ReferenceRun> Play(const std::string& path)
    {
        ReferencePlayer reference;
        return reference.Run(path);
    }

private:
    static constexpr double kStruckDrumMs = 200;  // a drum's note-off means nothing to its sound
    static constexpr int kDrumChannel = 9;

    ReferencePlayer() : m_settings(new_fluid_settings()), m_synth(nullptr), m_player(nullptr)
    {
        fluid_settings_setstr(m_settings, "player.timing-source", "sample");
        fluid_settings_setnum(m_settings, "synth.sample-rate", kReferenceRateHz);
        m_synth = new_fluid_synth(m_settings);
        m_player = new_fluid_player(m_synth);
        fluid_player_set_playback_callback(m_player, &ReferencePlayer::OnEvent, this);
    }
    ~ReferencePlayer()
    {
        delete_fluid_player(m_player);
        delete_fluid_synth(m_synth);
        delete_fluid_settings(m_settings);
    }
    ReferencePlayer(const ReferencePlayer&) = delete;
    ReferencePlayer& operator=(const ReferencePlayer&) = delete;

    double NowMs() const { return static_cast<double>(m_frames) * 1000 / kReferenceRateHz; }

    static int OnEvent(void* self, fluid_midi_event_t* event)
    {
        static_cast<ReferencePlayer*>(self)->Note(event);
        return FLUID_OK;
    }

    void Note(fluid_midi_event_t* event)
    {
        const int type = fluid_midi_event_get_type(event);
        const int channel = fluid_midi_event_get_channel(event);
        const int key = fluid_midi_event_get_key(event);
        if ((type != 0x90 && type != 0x80) || channel < 0 || channel > 15 || key < 0 || key > 127) return;
        auto& on = m_on[static_cast<std::size_t>(channel)][static_cast<std::size_t>(key)];
        const bool struck = type == 0x90 && fluid_midi_event_get_velocity(event) > 0;
        if (on) m_run.notesMs.push_back({*on, NowMs()});
        on.reset();
        if (struck && channel == kDrumChannel) m_run.notesMs.push_back({NowMs(), NowMs() + kStruckDrumMs});
        else if (struck) on = NowMs();
    }

    std::optional<ReferenceRun> Run(const std::string& path)
    {
        if (fluid_player_add(m_player, path.c_str()) != FLUID_OK || fluid_player_play(m_player) != FLUID_OK)
            return std::nullopt;
        std::vector<float> left(kReferenceBlockFrames), right(kReferenceBlockFrames);
        constexpr std::uint64_t kLongestFrames = std::uint64_t{kReferenceRateHz} * 3600;
        while (m_frames < kLongestFrames) {
            fluid_synth_write_float(m_synth, kReferenceBlockFrames, left.data(), 0, 1, right.data(), 0, 1);
            if (fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING) {
                m_run.lengthMs = NowMs();
                for (auto& channel : m_on)
                    for (auto& on : channel)
                        if (on) m_run.notesMs.push_back({*on, NowMs()});
                return m_run;
            }
            m_frames += kReferenceBlockFrames;
        }
        return std::nullopt;
    }

    fluid_settings_t* m_settings;
    fluid_synth_t* m_synth;
    fluid_player_t* m_player;
    std::uint64_t m_frames = 0;
    ReferenceRun m_run;
    std::array<std::array<std::optional<double>, 128>, 16> m_on{};
};

constexpr double kReferenceToleranceMs = 6;

// The player rests a while after a file's last event before it calls the file
// done, for its notes to ring out: measured on a tune of one second by hand.
double ReferenceTailMs(const std::string& scratch)
{
    constexpr double kOneNoteTuneMs = 1000;  // two quarters at 120 beats per minute
    const sonvara::test_media::MidiTune oneNote{0, 480, {{0, 0, {{0, 960, 60}}, {}, 0}}};
    if (!sonvara::test_media::WriteMidiTune(scratch, oneNote)) return 0;
    const auto run = ReferencePlayer::Play(scratch);
    return (run ? run->lengthMs : kOneNoteTuneMs) - kOneNoteTuneMs;
}
constexpr std::uint32_t kBeforeTheEndMs = 300;
constexpr std::uint32_t kListenMs = 1500;
constexpr double kAudibleRms = 30;

// What a listen captured and how its wait ended, for a failure to name its cause.
struct Listen {
    std::vector<std::int16_t> samples;
    DWORD lastPositionMs = 0;
    bool playing = false;  // the device's mode when the wait ended
    bool stalled = false;  // nothing more was written for kPlayDeadline
    std::chrono::milliseconds waited{0};

    std::string Account() const
    {
        const auto firstSound = std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; });
        const auto soundMs = [](std::ptrdiff_t count) { return count * 1000 / sonvara::e2e::kCaptureRateHz; };
        return "captured " + std::to_string(soundMs(std::ssize(samples))) + " ms, first sound at " +
               (firstSound == samples.end() ? std::string("none")
                                            : std::to_string(soundMs(firstSound - samples.begin())) + " ms") +
               "; last position " + std::to_string(lastPositionMs) + ", mode " + (playing ? "play" : "stopped") +
               (stalled ? ", the capture stood still" : "") + " after " + std::to_string(waited.count()) + " ms";
    }
};

class MidiCorpus : public MidiFiles, public ::testing::WithParamInterface<std::string> {
protected:
    // The sound rendered from `targetMs` on, for kListenMs or to the end, as fast as the device can.
    // The wait reads the capture itself: the sink's position runs ahead of what
    // it has written, and a buffering filesink drops what it holds when paused.
    Listen HeardFrom(const std::string& media, DWORD targetMs, DWORD lengthMs)
    {
        const std::string capture = PathOf("capture.raw");
        fs::remove(capture);
        Listen listen;
        {
            const ScopedVariable sink(
                kAudioSinkVariable,
                sonvara::e2e::CaptureConversion("filesink buffer-mode=unbuffered sync=false location=" + capture)
                    .c_str());
            OpenMidi device(media);
            if (!device.id()) return {};
            SeekTo(device.id(), targetMs);
            EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), targetMs) << "the seek landed elsewhere";
            Simple(device.id(), MCI_PLAY);
            const DWORD wantedMs = std::min(targetMs + kListenMs, lengthMs) - targetMs;
            const auto start = std::chrono::steady_clock::now();
            auto deadline = start + kPlayDeadline;
            for (std::uint32_t heardMs = 0; heardMs < wantedMs;) {
                listen.playing = Status(device.id(), MCI_STATUS_MODE) == MCI_MODE_PLAY;
                listen.lastPositionMs = Status(device.id(), MCI_STATUS_POSITION);
                if (!listen.playing) break;
                const std::uint32_t nowMs = sonvara::e2e::CapturedMs(capture);
                if (nowMs != heardMs) deadline = std::chrono::steady_clock::now() + kPlayDeadline;
                heardMs = nowMs;
                listen.stalled = std::chrono::steady_clock::now() > deadline;
                if (listen.stalled) break;
                std::this_thread::sleep_for(kPollPeriod);
            }
            listen.waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            Simple(device.id(), MCI_STOP);
        }
        listen.samples = sonvara::e2e::ReadSamples(capture);
        return listen;
    }
};

TEST(MidiCorpusFiles, ThePackageOfRealTunesIsInstalled)
{
    EXPECT_GE(CorpusFiles().size(), 20u) << "openttd-openmsx is listed in scripts/install-deps.sh; run it";
}

TEST_P(MidiCorpus, OpensEndsExactlyAndSoundsWhereASeekLands)
{
    const std::string& path = GetParam();
    const double tailMs = ReferenceTailMs(PathOf("one-note.mid"));
    const auto reference = ReferencePlayer::Play(path);
    ASSERT_TRUE(reference) << "fluidsynth's own player does not play it";
    DWORD lengthMs = 0;
    {
        OpenMidi device(path);
        ASSERT_NE(device.id(), 0u) << "it does not open";
        lengthMs = Status(device.id(), MCI_STATUS_LENGTH);
        EXPECT_NEAR(lengthMs, reference->lengthMs - tailMs, kReferenceToleranceMs) << "its length is not the player's";
        SeekTo(device.id(), lengthMs - kBeforeTheEndMs);
        ASSERT_TRUE(device.PlayToTheEnd());
        EXPECT_EQ(Status(device.id(), MCI_STATUS_POSITION), lengthMs) << "it did not end at its length";
    }
    for (const DWORD target : {lengthMs / 2, lengthMs / 10 * 9}) {
        SCOPED_TRACE(target);
        const Listen heard = HeardFrom(path, target, lengthMs);
        // Some tunes rest at their end: silence there is what the player itself plays.
        if (reference->SoundsBetween(target, target + kListenMs))
            EXPECT_GT(sonvara::e2e::Rms(heard.samples), kAudibleRms) << "silent after a seek: " << heard.Account();
        else
            EXPECT_LT(sonvara::e2e::Rms(heard.samples), kAudibleRms)
                << "sound where the tune rests: " << heard.Account();
    }
}

INSTANTIATE_TEST_SUITE_P(OpenMsx, MidiCorpus, ::testing::ValuesIn(CorpusFiles()), [](const auto& test) {
    std::string name = fs::path(test.param).stem().string();
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(MidiCorpus);

}  // namespace
