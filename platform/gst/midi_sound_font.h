// The soundfont as a tune needs it. fluidsynth keeps some 2 kB for every zone
// of every preset and instrument it reads, whether a tune selects the preset or
// not (over 4 MB for the General MIDI soundfont), and loads the samples of
// every zone of a preset a channel selects, so a tune gets a soundfont holding
// only the presets of the programs it can select, the zones of the keys it
// plays and the instruments they use. Sample headers stay whole, so the sample
// data is the original file's.
#pragma once

#include "midi_file.h"

#include <fluidsynth/types.h>

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::gst {

inline constexpr std::size_t kMidiPrograms = 128;
inline constexpr std::size_t kMidiKeys = 128;
// The bank of drum kits, which only a drum channel selects.
inline constexpr std::uint16_t kDrumKitBank = 128;

// The programs a tune can select, by the kind of bank they are looked up in,
// and the keys it can strike in them.
struct MidiPrograms {
    std::bitset<kMidiPrograms> melodic;  // in every bank but the drum kits'
    std::bitset<kMidiPrograms> drumKits;
    std::bitset<kMidiKeys> melodicKeys = std::bitset<kMidiKeys>().set();
    std::bitset<kMidiKeys> drumKitKeys = std::bitset<kMidiKeys>().set();

    bool Selects(std::uint16_t bank, std::uint16_t program) const
    {
        return program < kMidiPrograms && (bank == kDrumKitBank ? drumKits : melodic).test(program);
    }
};

// What the program changes of a tune's tracks select. Every channel starts at
// program 0, where fluidsynth also falls back for a program the soundfont
// lacks; bank selects are not followed (a program is kept in every melodic
// bank). The drum channel's programs are kept in every bank, and drum kits
// only for a tune that plays the drum channel; a tune with SysEx, which may
// make any channel a drum channel, keeps every program it selects in every bank.
// The keys are those of its note-ons: on any channel for the melodic banks (the
// drum channel's programs are kept there too), on the drum channel (any, with
// SysEx) for the drum kits.
MidiPrograms ProgramsOfTune(const MidiFileLayout& layout);

// The body of a soundfont's "pdta" list (the chunks after the list type)
// narrowed to the presets `programs` selects, their zones whose key range
// holds a key it strikes in them, and the instruments those use with their
// zones of those keys; a zone without a link below (a global zone) is kept.
// Nothing when `presetData` is not a sound preset list.
std::optional<std::vector<std::uint8_t>> NarrowPresetData(MidiBytes presetData, const MidiPrograms& programs);

struct FluidSynthApi;

// Loads the soundfont at `path` into `synth` narrowed to `programs`, the
// sample data read from `path` as fluidsynth asks for it; the whole soundfont
// when it cannot be narrowed. The synth must be deleted before this object.
class MidiSoundFont {
public:
    MidiSoundFont(const FluidSynthApi& fluid, fluid_settings_t* settings, fluid_synth_t* synth, const std::string& path,
                  const MidiPrograms& programs);
    ~MidiSoundFont();
    MidiSoundFont(const MidiSoundFont&) = delete;
    MidiSoundFont& operator=(const MidiSoundFont&) = delete;

    bool Narrowed() const { return !m_name.empty(); }

private:
    bool LoadNarrowed(const FluidSynthApi& fluid, fluid_settings_t* settings, fluid_synth_t* synth,
                      const std::string& path, const MidiPrograms& programs);

    std::string m_name;  // the narrowed file's name for fluidsynth's loader, empty when loaded whole
};

}  // namespace sonvara::gst
