/*
 * Turns a millisecond count into clock fields by integer division, so 3661999 becomes 1 hour, 1
 * minute and 1 second: "01:01:01".
 */
#include "playback/clock_text.h"

namespace {
constexpr DWORD kMsPerHour = 3600000;
constexpr DWORD kMsPerMinute = 60000;
constexpr DWORD kMsPerSecond = 1000;
}  // namespace

CString ClockText(DWORD ms)
{
    CString text;
    text.Format("%02ld:%02ld:%02ld", static_cast<long>(ms / kMsPerHour), static_cast<long>((ms / kMsPerMinute) % 60),
                static_cast<long>((ms / kMsPerSecond) % 60));
    return text;
}
