// fluidsynth's functions, looked up when the first MIDI file opens: a run that
// plays no MIDI pays neither the memory nor the time of fluidsynth and the many
// libraries it brings.
#pragma once

#include <fluidsynth.h>

namespace sonvara::gst {

#define SONVARA_FLUID_FUNCTIONS(X)        \
    X(fluid_set_log_function)             \
    X(new_fluid_settings)                 \
    X(delete_fluid_settings)              \
    X(fluid_settings_setint)              \
    X(fluid_settings_setstr)              \
    X(fluid_settings_setnum)              \
    X(new_fluid_synth)                    \
    X(delete_fluid_synth)                 \
    X(fluid_synth_sfload)                 \
    X(fluid_synth_add_sfloader)           \
    X(new_fluid_defsfloader)              \
    X(fluid_sfloader_set_callbacks)       \
    X(fluid_synth_write_s16)              \
    X(fluid_synth_system_reset)           \
    X(fluid_synth_all_sounds_off)         \
    X(fluid_synth_noteon)                 \
    X(fluid_synth_noteoff)                \
    X(fluid_synth_set_polyphony)          \
    X(fluid_synth_get_polyphony)          \
    X(fluid_synth_get_active_voice_count) \
    X(new_fluid_player)                   \
    X(delete_fluid_player)                \
    X(fluid_player_add_mem)               \
    X(fluid_player_play)                  \
    X(fluid_player_stop)                  \
    X(fluid_player_seek)                  \
    X(fluid_player_get_status)            \
    X(fluid_player_get_total_ticks)

struct FluidSynthApi {
#define SONVARA_FLUID_MEMBER(name) decltype(&::name) name = nullptr;
    SONVARA_FLUID_FUNCTIONS(SONVARA_FLUID_MEMBER)
#undef SONVARA_FLUID_MEMBER
};

// Null when the library or one of its functions is missing. Loaded once, and
// never unloaded: its libraries may keep threads and handlers of their own.
const FluidSynthApi* FluidSynth();

}  // namespace sonvara::gst
