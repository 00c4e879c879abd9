// The timing of any bytes read as a standard MIDI file: never a read past the
// input, and where a file is accepted its times and ticks agree, in order and
// within the tune.
#include "midi_song.h"

#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    const auto bytes = std::make_unique<std::uint8_t[]>(size);
    std::copy(data, data + size, bytes.get());
    const auto song = sonvara::gst::MidiSong::Read({bytes.get(), size});
    if (!song) {
        return 0;
    }
    const std::uint64_t endUs = song->MicrosecondsAt(song->LastTick());
    if (std::uint64_t{song->LengthMs()} * 1000 > endUs) {
        std::abort();
    }
    std::uint32_t previousTick = 0;
    for (const std::uint64_t us : {std::uint64_t{0}, endUs / 3, endUs / 2, endUs - endUs / 7, endUs, endUs + 1}) {
        const std::uint32_t tick = song->TickAt(us);
        if (tick > song->LastTick() || tick < previousTick || song->MicrosecondsAt(tick) > us) {
            std::abort();
        }
        previousTick = tick;
    }
    return 0;
}
