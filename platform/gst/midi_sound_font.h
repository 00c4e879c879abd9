// The soundfont as a tune needs it. fluidsynth keeps some 2 kB for every zone
// of every preset and instrument it reads, whether a tune selects the preset or
// not (over 4 MB for the General MIDI soundfont), so a tune gets a soundfont
// holding only the presets of the programs it can select and the instruments
// they use. Sample headers stay whole, so the sample data is the original file's.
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
using MidiPrograms = std::bitset<kMidiPrograms>;

// The programs a tune can select: those of its program changes in any track
// and 0, where every channel starts and where fluidsynth falls back for a
// program the soundfont lacks. Bank selects are not followed: a program is kept
// in every bank.
MidiPrograms ProgramsOfTune(const MidiFileLayout& layout);

// The body of a soundfont's "pdta" list (the chunks after the list type)
// narrowed to the presets whose program is in `programs`, and the instruments
// they use. Nothing when `presetData` is not a sound preset list.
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

    bool Loaded() const { return m_loaded; }
    bool Narrowed() const { return !m_name.empty(); }

private:
    std::string m_name;  // the narrowed file's name for fluidsynth's loader, empty when loaded whole
    bool m_loaded = false;
};

}  // namespace sonvara::gst
