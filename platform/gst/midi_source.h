// The sound of a standard MIDI file as a stream for a GStreamer pipeline:
// fluidsynth's own player renders it into an appsrc, and a seek moves the
// player by its events alone, without synthesising what lies before the target.
#pragma once

#include "midi_held_notes.h"
#include "midi_song.h"
#include "midi_sound_font.h"

#include <fluidsynth/types.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace sonvara::gst {

// The General MIDI soundfont every MIDI file plays with.
inline constexpr const char* kSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

// True when the file at `path` starts as a MIDI file, bare or RIFF-wrapped.
bool IsMidiFile(const std::string& path);

struct FluidSynthApi;

class MidiSource {
public:
    // Null when the file cannot be read or timed.
    static std::unique_ptr<MidiSource> Open(const std::string& path);
    ~MidiSource();
    MidiSource(const MidiSource&) = delete;
    MidiSource& operator=(const MidiSource&) = delete;

    std::uint32_t LengthMs() const { return m_song.LengthMs(); }

    // Feeds `appsrc` from now on, from the start; playbin calls this for each
    // pipeline it builds, on whichever thread builds it.
    void Attach(GstElement* appsrc);

private:
    MidiSource(const FluidSynthApi& fluid, std::vector<std::uint8_t> file, MidiSong song, MidiHeldNotes heldNotes);
    bool StartSynth(const MidiPrograms& programs);
    bool StartPlayer();

    // Both run on the pipeline's threads, never at the same time: the source
    // holds its stream lock around each.
    static gboolean OnSeekData(GstAppSrc* appsrc, guint64 offsetNs, gpointer self);
    static void OnNeedData(GstAppSrc* appsrc, guint lengthHint, gpointer self);
    void SeekTo(GstClockTime offsetNs);
    void PushNextBlock(GstAppSrc* appsrc);
    void ApplyPendingSeek();
    void Render(std::uint8_t* samples, std::uint64_t frames);
    void RenderFrames(std::uint8_t* samples, std::uint64_t frames);
    void StrikeHeldNotes(std::uint32_t tick);
    void AddVoicesWhenFew();

    const FluidSynthApi& m_fluid;
    const std::vector<std::uint8_t> m_file;  // the player's copy of the file, read by it from here
    const MidiSong m_song;
    const MidiHeldNotes m_heldNotes;
    const GstClockTime m_lengthNs;
    fluid_settings_t* m_settings = nullptr;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
    std::unique_ptr<MidiSoundFont> m_soundFont;

    std::mutex m_mutex;                        // guards what follows
    GstClockTime m_segmentStartNs = 0;         // where the last seek put the stream
    std::uint64_t m_framesSinceStart = 0;      // rendered since then
    std::optional<std::uint32_t> m_seekTick;   // for the player before it renders again
    std::optional<std::uint32_t> m_chaseTick;  // the player's seek whose held notes are still to strike
    std::uint64_t m_synthFrames = 0;           // rendered by the synth in all, to tell where its blocks begin
};

}  // namespace sonvara::gst
