// Clock text for any count of milliseconds: "hh:mm:ss" with at least two
// digits of unwrapped hours, and the fields read back give the count cut to
// whole seconds.
#include "playback/clock_text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DWORD ms = 0;
    std::memcpy(&ms, data, size < sizeof ms ? size : sizeof ms);

    const CString text = ClockText(ms);
    unsigned long hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
    int consumed = 0;
    if (std::sscanf(text, "%lu:%2u:%2u%n", &hours, &minutes, &seconds, &consumed) != 3 ||
        consumed != text.GetLength() || text.GetLength() < 8) {
        std::abort();
    }
    const unsigned long wholeSeconds = ms / 1000UL;
    if (hours * 3600UL + minutes * 60UL + seconds != wholeSeconds || minutes >= 60 || seconds >= 60) {
        std::abort();
    }
    return 0;
}
