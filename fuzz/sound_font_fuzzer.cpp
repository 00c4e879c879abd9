// Any bytes read as a soundfont's preset list, narrowed to any programs and
// keys: never a read past the input, and what is accepted is a preset list that
// narrowing leaves as it is, to the same programs and keys or to every one.
#include "midi_sound_font.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::size_t kSetBytes = sonvara::gst::kMidiPrograms / 8;
static_assert(sonvara::gst::kMidiKeys == sonvara::gst::kMidiPrograms);
constexpr std::size_t kSets = 4;

std::bitset<sonvara::gst::kMidiPrograms> SetFrom(const std::uint8_t* bytes)
{
    std::bitset<sonvara::gst::kMidiPrograms> set;
    for (std::size_t i = 0; i < sonvara::gst::kMidiPrograms; ++i) set[i] = (bytes[i / 8] >> (i % 8)) & 1;
    return set;
}

}  // namespace

// The first bytes choose the melodic programs, the drum kits and the keys
// struck in each; the rest is the preset list.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kSets * kSetBytes) return 0;
    const sonvara::gst::MidiPrograms programs{SetFrom(data), SetFrom(data + kSetBytes), SetFrom(data + 2 * kSetBytes),
                                              SetFrom(data + 3 * kSetBytes)};
    const std::size_t listBytes = size - kSets * kSetBytes;
    // A heap copy of exactly the list, so that AddressSanitizer sees a read past it.
    const auto list = std::make_unique<std::uint8_t[]>(listBytes);
    std::memcpy(list.get(), data + kSets * kSetBytes, listBytes);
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
