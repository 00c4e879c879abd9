// A tune that holds more notes at once than the voices the synth starts with:
// the first note struck must sound on to its end, as in the same tune with few
// notes. Had the voices not grown while the crowd came in, the oldest voice
// would have been taken for a newer note, and the first note fall silent.
#include "midi_device.h"
#include "test_tunes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace sonvara::midi_test;
using namespace sonvara::test_media;

constexpr std::uint8_t kOrganProgram = 19;    // sustains for as long as a key is down
constexpr std::uint8_t kFirstKey = 45;        // 110 Hz, far below every key of the crowd
constexpr double kFirstKeyPartialHz = 220.0;  // the organ's strongest partial at that key, its octave
constexpr std::uint8_t kCrowdLowestKey = 84;  // 1047 Hz and up
constexpr std::uint8_t kCrowdKeysPerChannel = 12;
constexpr std::uint8_t kDrumChannel = 9;
constexpr std::uint8_t kVelocity = 40;  // loud enough to hear, soft enough that the crowd does not clip
// Keys come in one by one, as in real tunes; each organ key sounds two voices,
// so 70 keys need two steps of voices past the first 64, and 120
// nearly all of the most the synth may grow to (256).
constexpr std::uint32_t kCrowdFromMs = 500;
constexpr std::uint32_t kCrowdStepMs = 30;
constexpr std::uint32_t kTuneMs = 6000;
constexpr std::uint32_t kListenFromMs = 4500;
constexpr std::uint32_t kListenToMs = 5500;

constexpr std::uint32_t TicksAt(std::uint32_t ms) { return ms * 480 / 500; }

// The first key held from the start to the end, under `crowd` keys struck one
// by one from kCrowdFromMs on, each on a channel and key of its own, all held
// to the end too.
MidiTune CrowdTune(int crowd)
{
    MidiTune tune{1, 480, {{0, kOrganProgram, {{0, TicksAt(kTuneMs), kFirstKey}}, {}, TicksAt(kTuneMs), kVelocity}}};
    for (int i = 0; i < crowd; ++i) {
        const int lane = i / kCrowdKeysPerChannel;
        auto channel = static_cast<std::uint8_t>(lane + 1);
        if (channel >= kDrumChannel) ++channel;
        if (static_cast<int>(tune.tracks.size()) <= lane + 1)
            tune.tracks.push_back({channel, kOrganProgram, {}, {}, TicksAt(kTuneMs), kVelocity});
        const std::uint32_t from = kCrowdFromMs + static_cast<std::uint32_t>(i) * kCrowdStepMs;
        tune.tracks.back().notes.push_back({TicksAt(from), TicksAt(kTuneMs) - TicksAt(from),
                                            static_cast<std::uint8_t>(kCrowdLowestKey + i % kCrowdKeysPerChannel)});
    }
    return tune;
}

// The amplitude of the sound's component at `hz`, the best within a hertz.
double ToneAmplitude(std::span<const std::int16_t> samples, double hz)
{
    double best = 0;
    for (const double near : {hz - 1, hz, hz + 1}) {
        std::complex<double> sum;
        for (std::size_t n = 0; n < samples.size(); ++n)
            sum +=
                static_cast<double>(samples[n]) *
                std::polar(1.0, -2 * std::numbers::pi * near * static_cast<double>(n) / sonvara::e2e::kCaptureRateHz);
        best = std::max(best, 2 * std::abs(sum) / static_cast<double>(samples.size()));
    }
    return best;
}

class MidiPolyphony : public MidiSeekSound {
protected:
    double FirstKeyLate(int crowd)
    {
        const std::string media = PathOf("crowd" + std::to_string(crowd) + ".mid");
        EXPECT_TRUE(WriteMidiTune(media, CrowdTune(crowd)));
        const auto heard = Heard(media, [](MCIDEVICEID) {});
        const auto late = sonvara::e2e::Slice(heard, kListenFromMs, kListenToMs);
        EXPECT_GT(sonvara::e2e::Rms(late), 100) << "with " << crowd << " keys the tune is silent";
        return ToneAmplitude(late, kFirstKeyPartialHz);
    }
};

TEST_F(MidiPolyphony, TheFirstNoteSoundsOnUnderMoreKeysThanTheFirstVoices)
{
    const double underFew = FirstKeyLate(8);
    ASSERT_GT(underFew, 50) << "the first key is not heard even under a few others";
    for (const int crowd : {70, 120}) {
        SCOPED_TRACE(std::to_string(crowd) + " keys held over it");
        EXPECT_GT(FirstKeyLate(crowd), underFew * 0.7) << "a voice of the first key was taken for a later one";
    }
}

}  // namespace
