// The sound-server sinks playbin chooses get the device's longer periods.
#include "sinks.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <string>

namespace {

struct Periods {
    gint64 latencyUs = 0;
    gint64 bufferUs = 0;
};

Periods PeriodsOf(GstElement* sink)
{
    Periods periods;
    g_object_get(sink, "latency-time", &periods.latencyUs, "buffer-time", &periods.bufferUs, nullptr);
    return periods;
}

class SinkPeriods : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr)); }
};

TEST_P(SinkPeriods, SoundServerSinkGetsLongerPeriodsThanGStreamersWithRoomForSeveral)
{
    GstElement* sink = gst_element_factory_make(GetParam(), nullptr);
    if (!sink) GTEST_SKIP() << GetParam() << " is not installed";
    gst_object_ref_sink(sink);
    const Periods before = PeriodsOf(sink);
    sonvara::gst::LengthenSoundServerPeriods(sink);
    const Periods after = PeriodsOf(sink);
    gst_object_unref(sink);
    EXPECT_GT(after.latencyUs, before.latencyUs);
    EXPECT_GE(after.bufferUs, before.bufferUs);
    EXPECT_GE(after.bufferUs, 2 * after.latencyUs) << "a buffer of fewer than two periods underruns";
}

INSTANTIATE_TEST_SUITE_P(Sinks, SinkPeriods, testing::Values("pulsesink", "alsasink"),
                         [](const auto& param) { return std::string(param.param); });

}  // namespace
