// A sound sink whose clock leaps far ahead and then stands still, as a sound
// server's client library makes pulsesink's after a quick restart: the device
// plays on from where it stood, well before its stall interval would rebuild
// the pipeline.
#include "mci_calls.h"
#include "poll_until.h"
#include "progress_watch.h"
#include "scoped_variable.h"
#include "scratch_directory.h"
#include "test_media.h"

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

using namespace sonvara::test_support;

constexpr const char* kLeapSinkName = "sonvaraleapsink";
// A century: the leaps seen from the sound server were of centuries.
constexpr GstClockTime kLeapNs = static_cast<GstClockTime>(GST_SECOND) * 3600 * 24 * 365 * 100;
constexpr std::uint32_t kMediumMs = 6000;
constexpr std::uint32_t kTargetMs = 3000;
// Played on from the target by this much, in less than half the stall interval.
constexpr std::uint32_t kPlayedOnMs = 400;
constexpr auto kPlaysOnWithin = std::chrono::nanoseconds(sonvara::gst::kStallIntervalNs) / 2;

// Clocks made before LeapEveryClock leap; those made after it keep time.
std::atomic<int> g_clocksMade{0};
std::atomic<int> g_leapBelow{0};

struct LeapClock {
    GstSystemClock parent;
    int number;
};
struct LeapClockClass {
    GstSystemClockClass parent_class;
};
G_DEFINE_TYPE(LeapClock, leap_clock, GST_TYPE_SYSTEM_CLOCK)

GstClockTime LeapClockTime(GstClock* clock)
{
    const auto* self = reinterpret_cast<LeapClock*>(clock);
    // Once leapt it holds its time, as the broken stream does.
    if (self->number < g_leapBelow.load()) return kLeapNs;
    return GST_CLOCK_CLASS(leap_clock_parent_class)->get_internal_time(clock);
}

void leap_clock_class_init(LeapClockClass* klass) { GST_CLOCK_CLASS(klass)->get_internal_time = LeapClockTime; }
void leap_clock_init(LeapClock* self) { self->number = g_clocksMade.fetch_add(1); }

void LeapEveryClock() { g_leapBelow.store(g_clocksMade.load()); }

// A sink that takes every buffer in time and offers a LeapClock.
struct LeapSink {
    GstBaseSink parent;
    GstClock* clock;
};
struct LeapSinkClass {
    GstBaseSinkClass parent_class;
};
G_DEFINE_TYPE(LeapSink, leap_sink, GST_TYPE_BASE_SINK)

GstClock* ProvideLeapClock(GstElement* element)
{
    return GST_CLOCK(gst_object_ref(reinterpret_cast<LeapSink*>(element)->clock));
}

void DisposeLeapSink(GObject* object)
{
    gst_clear_object(&reinterpret_cast<LeapSink*>(object)->clock);
    G_OBJECT_CLASS(leap_sink_parent_class)->dispose(object);
}

GstFlowReturn TakeBuffer(GstBaseSink*, GstBuffer*) { return GST_FLOW_OK; }

void leap_sink_class_init(LeapSinkClass* klass)
{
    static GstStaticPadTemplate sinkTemplate =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
    GstElementClass* element = GST_ELEMENT_CLASS(klass);
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_set_static_metadata(element, "Leaping clock sink", "Sink/Audio",
                                          "Takes sound in time by a clock that can leap", "Sonvara");
    element->provide_clock = ProvideLeapClock;
    G_OBJECT_CLASS(klass)->dispose = DisposeLeapSink;
    GST_BASE_SINK_CLASS(klass)->render = TakeBuffer;
}

void leap_sink_init(LeapSink* self)
{
    self->clock = GST_CLOCK(g_object_new(leap_clock_get_type(), nullptr));
    gst_object_ref_sink(self->clock);
    gst_base_sink_set_sync(GST_BASE_SINK(self), TRUE);
    GST_OBJECT_FLAG_SET(self, GST_ELEMENT_FLAG_PROVIDE_CLOCK);
}

class ClockLeap : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        gst_init(nullptr, nullptr);
        ASSERT_TRUE(gst_element_register(nullptr, kLeapSinkName, GST_RANK_NONE, leap_sink_get_type()));
    }
    void SetUp() override { ASSERT_TRUE(sonvara::test_media::WriteWav(m_path, kMediumMs)); }
    void TearDown() override
    {
        if (m_id) Close(m_id);
    }

    // Opens the medium and plays it until its position has moved on.
    void OpenPlaying()
    {
        m_id = Open(m_path);
        ASSERT_NE(m_id, 0u);
        ASSERT_EQ(SetMilliseconds(m_id), 0u);
        ASSERT_EQ(Play(m_id), 0u);
        ASSERT_TRUE(PollUntil([&] { return Position(m_id) > 200; })) << "it does not play";
    }

    ScratchDirectory m_scratch;
    const std::string m_path = (m_scratch.path() / "tone.wav").string();
    ScopedVariable m_sink{"SONVARA_AUDIO_SINK", kLeapSinkName};
    MCIDEVICEID m_id = 0;
};

// The leap comes while a seek is on its way, between two checks of the
// device: only the clock's own readings tell of it.
TEST_F(ClockLeap, DuringASeekWhilePlayingPlaysOnFromTheTargetAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlaying());
    const MCIDEVICEID id = m_id;

    ASSERT_EQ(SeekTo(id, kTargetMs), 0u);
    LeapEveryClock();
    ASSERT_EQ(Play(id), 0u);
    const auto leapt = std::chrono::steady_clock::now();
    const bool playedOn = PollUntil([&] { return Position(id) >= kTargetMs + kPlayedOnMs; }, kPlaysOnWithin);
    const auto waited = std::chrono::steady_clock::now() - leapt;
    EXPECT_TRUE(playedOn) << "still at " << Position(id) << " ms after "
                          << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    EXPECT_LT(Position(id), kMediumMs - 1000) << "raced on to the end";
    EXPECT_TRUE(IsPlaying(id));
}

// The leap comes while it plays: the next command's check finds it.
TEST_F(ClockLeap, WhilePlayingPlaysOnFromWhereItStood)
{
    ASSERT_NO_FATAL_FAILURE(OpenPlaying());
    const MCIDEVICEID id = m_id;

    LeapEveryClock();
    const std::uint32_t stoodAt = Position(id);
    EXPECT_TRUE(PollUntil([&] { return Position(id) >= stoodAt + kPlayedOnMs; }, kPlaysOnWithin))
        << "still at " << Position(id) << " ms, from " << stoodAt;
    EXPECT_LT(Position(id), kMediumMs - 1000) << "raced on to the end";
}

}  // namespace
