#include <gtest/gtest.h>

#include <string>

#include "playback/clock_text.h"

namespace {

struct ClockCase {
    DWORD ms;
    const char* text;
};

TEST(ClockText, HoursMinutesSecondsWithSecondsCutAndHoursUnwrapped)
{
    const ClockCase cases[] = {
        {0, "00:00:00"},         {999, "00:00:00"},        {59999, "00:00:59"},
        {60000, "00:01:00"},     {3599999, "00:59:59"},    {3600000, "01:00:00"},
        {359999999, "99:59:59"}, {360000000, "100:00:00"}, {4294967295U, "1193:02:47"},
    };
    for (const ClockCase& c : cases) {
        EXPECT_EQ(std::string(ClockText(c.ms)), c.text) << c.ms << " ms";
    }
}

// The text the labels show with nothing loaded is the clock of no time at all.
TEST(ClockText, ZeroClockTextIsTheClockOfZero) { EXPECT_EQ(std::string(ClockText(0)), kZeroClockText); }

}  // namespace
