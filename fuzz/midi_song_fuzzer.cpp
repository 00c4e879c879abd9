// The timing of any bytes read as a standard MIDI file: never a read past the
// input, and where a file is accepted its times and ticks agree, in order and
// within the tune, the copy written for the player times the same, and the
// notes held at a tick are notes a channel can play.
#include "midi_file.h"
#include "midi_held_notes.h"
#include "midi_player_file.h"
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
    const auto layout = sonvara::gst::ReadMidiLayout({bytes.get(), size});
    if (!layout) std::abort();
    const std::vector<std::uint8_t> copy = sonvara::gst::PlayerMidiFile(*layout);
    const auto played = sonvara::gst::MidiSong::Read(copy);
    if (!played || played->LastTick() != song->LastTick()) std::abort();
    // SMPTE time becomes a tempo that may round by a few parts in 10^8.
    if (!layout->header.smpte && played->LengthMs() != song->LengthMs()) std::abort();
    const sonvara::gst::MidiHeldNotes heldNotes(*layout);
    for (const std::uint32_t tick : {std::uint32_t{0}, song->LastTick() / 2, song->LastTick()}) {
        for (const auto& note : heldNotes.At(tick))
            if (note.channel > 15 || note.key > 127 || note.velocity == 0 || note.velocity > 127) std::abort();
    }
    return 0;
}
