// Any bytes read as a soundfont's preset list, narrowed to any programs: never
// a read past the input, and what is accepted is a preset list that narrowing
// leaves as it is, to the same programs or to every program.
#include "midi_sound_font.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kProgramBytes = sonvara::gst::kMidiPrograms / 8;

std::bitset<sonvara::gst::kMidiPrograms> ProgramsFrom(const std::uint8_t* bytes)
{
    std::bitset<sonvara::gst::kMidiPrograms> programs;
    for (std::size_t i = 0; i < sonvara::gst::kMidiPrograms; ++i) programs[i] = (bytes[i / 8] >> (i % 8)) & 1;
    return programs;
}

}  // namespace

// The first bytes choose the melodic programs and the drum kits; the rest is the preset list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2 * kProgramBytes) return 0;
    const sonvara::gst::MidiPrograms programs{ProgramsFrom(data), ProgramsFrom(data + kProgramBytes)};
    const std::size_t listBytes = size - 2 * kProgramBytes;
    // A heap copy of exactly the list, so that AddressSanitizer sees a read past it.
    const auto list = std::make_unique<std::uint8_t[]>(listBytes);
    std::memcpy(list.get(), data + 2 * kProgramBytes, listBytes);
    const auto narrowed = sonvara::gst::NarrowPresetData({list.get(), listBytes}, programs);
    if (!narrowed) return 0;
    const sonvara::gst::MidiPrograms every{std::bitset<sonvara::gst::kMidiPrograms>().set(),
                                           std::bitset<sonvara::gst::kMidiPrograms>().set()};
    for (const auto& again : {programs, every}) {
        const auto twice = sonvara::gst::NarrowPresetData(*narrowed, again);
        if (!twice || *twice != *narrowed) std::abort();
    }
    return 0;
}
