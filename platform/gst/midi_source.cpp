#include "midi_source.h"

#include "fluid_synth_api.h"
#include "midi_player_file.h"
#include "open_failure.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sonvara::gst {
namespace {

// A MIDI file is read whole into memory to be played; a larger one is refused.
constexpr std::size_t kLargestMidiFileBytes = 16 * 1024 * 1024;
constexpr int kSampleRateHz = 44100;
constexpr int kChannels = 2;
constexpr std::uint64_t kFramesPerBlock = 1024;  // about 23 ms
constexpr int kSynthBlockFrames = 64;            // what the synth renders between two calls of its player
constexpr std::uint64_t kNanosecondsPerMicrosecond = 1000;
// Voices cost memory whether they sound or not: a tune starts with few and
// gets more while it plays, before it could run short. Over Debian's
// openttd-openmsx tunes, at most 26 voices start within kVoiceCheckFrames and
// none sounds more than 133 at once.
constexpr int kFirstPolyphony = 64;
constexpr int kPolyphonyStep = 64;
constexpr int kLargestPolyphony = 256;
constexpr int kVoiceHeadroom = 40;
constexpr std::uint64_t kVoiceCheckFrames = 256;
constexpr const char* kSampleCaps = "audio/x-raw,format=S16LE,layout=interleaved,rate=44100,channels=2";

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kLargestMidiFileBytes) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<std::uintmax_t>(file.gcount()) != size) return std::nullopt;
    return bytes;
}

bool SoundFontInstalled()
{
    std::error_code error;
    return std::filesystem::exists(kSoundFontPath, error);
}

GstClockTime FramesToNanoseconds(std::uint64_t frames)
{
    return gst_util_uint64_scale_int(frames, GST_SECOND, kSampleRateHz);
}

std::uint64_t NanosecondsToFramesRoundingUp(GstClockTime ns)
{
    return gst_util_uint64_scale_int_ceil(ns, kSampleRateHz, GST_SECOND);
}

}  // namespace

bool IsMidiFile(const std::string& path)
{
    std::array<std::uint8_t, kMidiFileMagicBytes> head{};
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(head.data()), head.size());
    return StartsAsMidiFile(MidiBytes(head).first(static_cast<std::size_t>(file.gcount())));
}

std::unique_ptr<MidiSource> MidiSource::Open(const std::string& path)
{
    const auto file = ReadWholeFile(path);
    if (!file) return nullptr;
    const auto layout = ReadMidiLayout(*file);
    const auto song = MidiSong::Read(*file);
    if (!layout || !song) {
        NoteOpenFailure("damaged file");
        return nullptr;
    }
    const FluidSynthApi* fluid = FluidSynth();
    if (!fluid) return nullptr;
    std::unique_ptr<MidiSource> source(new MidiSource(*fluid, PlayerMidiFile(*layout), *song, MidiHeldNotes(*layout)));
    if (!source->StartSynth(ProgramsOfTune(*layout))) return nullptr;
    return source;
}

MidiSource::MidiSource(const FluidSynthApi& fluid, std::vector<std::uint8_t> file, MidiSong song,
                       MidiHeldNotes heldNotes)
    : m_fluid(fluid),
      m_file(std::move(file)),
      m_song(song),
      m_heldNotes(std::move(heldNotes)),
      m_lengthNs(GstClockTime{m_song.LengthMs()} * GST_MSECOND)
{}

MidiSource::~MidiSource()
{
    if (m_player) {
        m_fluid.fluid_player_stop(m_player);
        m_fluid.delete_fluid_player(m_player);
    }
    // The player goes first: it is a timer of the synth.
    if (m_synth) m_fluid.delete_fluid_synth(m_synth);
    if (m_settings) m_fluid.delete_fluid_settings(m_settings);
}

bool MidiSource::StartSynth(const MidiPrograms& programs)
{
    m_settings = m_fluid.new_fluid_settings();
    if (!m_settings) return false;
    // Only the presets a tune plays are read from the soundfont; the player's
    // clock is the sound rendered, so a seek and its sound agree to the sample.
    m_fluid.fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
    m_fluid.fluid_settings_setstr(m_settings, "player.timing-source", "sample");
    m_fluid.fluid_settings_setnum(m_settings, "synth.sample-rate", kSampleRateHz);
    m_fluid.fluid_settings_setint(m_settings, "synth.polyphony", kFirstPolyphony);
    m_synth = m_fluid.new_fluid_synth(m_settings);
    if (!m_synth) return false;
    if (SoundFontInstalled())
        m_soundFont = std::make_unique<MidiSoundFont>(m_fluid, m_settings, m_synth, kSoundFontPath, programs);
    if (!StartPlayer()) return false;
    // The player reads its file when the synth first calls it: a file it cannot read ends it there.
    std::array<std::int16_t, kSynthBlockFrames * kChannels> discarded{};
    RenderFrames(reinterpret_cast<std::uint8_t*>(discarded.data()), kSynthBlockFrames);
    return m_fluid.fluid_player_get_status(m_player) == FLUID_PLAYER_PLAYING || m_song.LastTick() == 0;
}

void MidiSource::Attach(GstElement* element)
{
    GstAppSrc* appsrc = GST_APP_SRC(element);
    GstCaps* caps = gst_caps_from_string(kSampleCaps);
    g_object_set(appsrc, "caps", caps, "format", GST_FORMAT_TIME, "stream-type", GST_APP_STREAM_TYPE_SEEKABLE,
                 "duration", m_lengthNs, nullptr);
    gst_caps_unref(caps);
    GstAppSrcCallbacks callbacks{};
    callbacks.need_data = &MidiSource::OnNeedData;
    callbacks.seek_data = &MidiSource::OnSeekData;
    gst_app_src_set_callbacks(appsrc, &callbacks, this, nullptr);
    SeekTo(0);
}

gboolean MidiSource::OnSeekData(GstAppSrc*, guint64 offsetNs, gpointer self)
{
    static_cast<MidiSource*>(self)->SeekTo(offsetNs);
    return TRUE;
}

void MidiSource::OnNeedData(GstAppSrc* appsrc, guint, gpointer self)
{
    static_cast<MidiSource*>(self)->PushNextBlock(appsrc);
}

void MidiSource::SeekTo(GstClockTime offsetNs)
{
    const std::lock_guard lock(m_mutex);
    m_segmentStartNs = std::min(offsetNs, m_lengthNs);
    m_framesSinceStart = 0;
    m_seekTick = m_song.TickAt(m_segmentStartNs / kNanosecondsPerMicrosecond);
}

// The player takes one seek between two renderings; only the latest is handed
// on. Its seek replays the events before the target silently, but leaves out
// those at the target when it has passed them already: so it is sent one tick
// early, and the start is a fresh player. Its seek leaves sounding the notes
// struck here for the seek before (StrikeHeldNotes) until the player has struck
// one of its own on their channel: a second seek soon after the first would
// keep them on for good, so every voice ends here.
void MidiSource::ApplyPendingSeek()
{
    if (!m_seekTick) return;
    const std::uint32_t tick = *m_seekTick;
    m_seekTick.reset();
    m_chaseTick.reset();
    if (tick == 0) {
        StartPlayer();
        return;
    }
    m_fluid.fluid_synth_all_sounds_off(m_synth, -1);
    const int lastPlayableTick = std::max(m_fluid.fluid_player_get_total_ticks(m_player), 1);
    const int target = std::min(static_cast<int>(tick), lastPlayableTick);
    m_fluid.fluid_player_seek(m_player, target - 1);
    if (m_fluid.fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING) m_fluid.fluid_player_play(m_player);
    m_chaseTick = static_cast<std::uint32_t>(target);
}

// The player takes a seek when the synth begins its next block, and silences
// every note there: the held notes are struck once that block has begun.
void MidiSource::Render(std::uint8_t* samples, std::uint64_t frames)
{
    if (m_chaseTick) {
        const std::uint64_t intoBlock = m_synthFrames % kSynthBlockFrames;
        const std::uint64_t throughSeekFrame = (intoBlock == 0 ? 0 : kSynthBlockFrames - intoBlock) + 1;
        const std::uint64_t first = std::min(frames, throughSeekFrame);
        RenderFrames(samples, first);
        samples += first * kChannels * sizeof(std::int16_t);
        frames -= first;
        if (first == throughSeekFrame) {
            StrikeHeldNotes(*m_chaseTick);
            m_chaseTick.reset();
        }
    }
    RenderFrames(samples, frames);
}

void MidiSource::RenderFrames(std::uint8_t* samples, std::uint64_t frames)
{
    while (frames > 0) {
        const std::uint64_t chunk = std::min(frames, kVoiceCheckFrames);
        m_fluid.fluid_synth_write_s16(m_synth, static_cast<int>(chunk), samples, 0, kChannels, samples, 1, kChannels);
        m_synthFrames += chunk;
        samples += chunk * kChannels * sizeof(std::int16_t);
        frames -= chunk;
        AddVoicesWhenFew();
    }
}

void MidiSource::AddVoicesWhenFew()
{
    const int polyphony = m_fluid.fluid_synth_get_polyphony(m_synth);
    if (polyphony >= kLargestPolyphony ||
        m_fluid.fluid_synth_get_active_voice_count(m_synth) + kVoiceHeadroom <= polyphony)
        return;
    m_fluid.fluid_synth_set_polyphony(m_synth, std::min(polyphony + kPolyphonyStep, kLargestPolyphony));
}

void MidiSource::StrikeHeldNotes(std::uint32_t tick)
{
    for (const HeldNote& note : m_heldNotes.At(tick)) {
        m_fluid.fluid_synth_noteon(m_synth, note.channel, note.key, note.velocity);
        if (note.releasedUnderPedal) m_fluid.fluid_synth_noteoff(m_synth, note.channel, note.key);
    }
}

bool MidiSource::StartPlayer()
{
    if (m_player) {
        m_fluid.fluid_player_stop(m_player);
        m_fluid.delete_fluid_player(m_player);
        // The reset lets the voices ring out; sounds off ends them at once.
        m_fluid.fluid_synth_system_reset(m_synth);
        m_fluid.fluid_synth_all_sounds_off(m_synth, -1);
    }
    m_player = m_fluid.new_fluid_player(m_synth);
    return m_player && m_fluid.fluid_player_add_mem(m_player, m_file.data(), m_file.size()) == FLUID_OK &&
           m_fluid.fluid_player_play(m_player) == FLUID_OK;
}

void MidiSource::PushNextBlock(GstAppSrc* appsrc)
{
    const std::lock_guard lock(m_mutex);
    const std::uint64_t segmentFrames = NanosecondsToFramesRoundingUp(m_lengthNs - m_segmentStartNs);
    if (m_framesSinceStart >= segmentFrames) {
        gst_app_src_end_of_stream(appsrc);
        return;
    }
    ApplyPendingSeek();
    const std::uint64_t frames = std::min(kFramesPerBlock, segmentFrames - m_framesSinceStart);
    const gsize bytes = frames * kChannels * sizeof(std::int16_t);
    GstBuffer* buffer = gst_buffer_new_allocate(nullptr, bytes, nullptr);
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
        gst_buffer_unref(buffer);
        gst_app_src_end_of_stream(appsrc);
        return;
    }
    Render(map.data, frames);
    gst_buffer_unmap(buffer, &map);
    const GstClockTime startNs = m_segmentStartNs + FramesToNanoseconds(m_framesSinceStart);
    m_framesSinceStart += frames;
    const GstClockTime endNs = std::min(m_segmentStartNs + FramesToNanoseconds(m_framesSinceStart), m_lengthNs);
    GST_BUFFER_PTS(buffer) = startNs;
    GST_BUFFER_DURATION(buffer) = endNs > startNs ? endNs - startNs : 0;
    gst_app_src_push_buffer(appsrc, buffer);
}

}  // namespace sonvara::gst
