/*
 * Works out over which ticks each melodic key sounds and answers which of those spans cross a
 * given tick. The constructor reduces the tracks to key, pedal and channel-off changes, merges
 * them by tick and feeds them to KeyTracker, which appends one span per note-on to m_notes and
 * fills in its ends as later changes arrive. At just scans that list, so it depends on the spans
 * standing in note-on order.
 */
#include "midi_held_notes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace sonvara::gst {
namespace {

constexpr std::size_t kChannels = 16;
constexpr std::size_t kKeys = 128;
constexpr std::uint8_t kSustainController = 64;
constexpr std::uint8_t kPedalDownFrom = 64;
constexpr std::uint8_t kAllSoundOffController = 120;
constexpr std::uint8_t kResetControllersController = 121;
constexpr std::uint8_t kAllNotesOffController = 123;
// Marks an offTick or releaseTick not yet known. A note that nothing lets go keeps it, so At goes
// on reporting it as held.
constexpr std::uint32_t kNever = std::numeric_limits<std::uint32_t>::max();

enum class Change : std::uint8_t { KeyDown, KeyUp, PedalDown, PedalUp, AllNotesOff, AllSoundOff };

struct ChannelEvent {
    std::uint32_t tick;
    Change change;
    std::uint8_t channel;
    std::uint8_t key;
    std::uint8_t velocity;
};

std::optional<ChannelEvent> ChannelEventOf(const MidiEvent& event)
{
    const std::uint8_t kind = event.status & 0xF0;
    const auto channel = static_cast<std::uint8_t>(event.status & 0x0F);
    // Program changes and channel pressure carry one data byte, so the size test drops them along
    // with the system events.
    if (event.status >= 0xF0 || event.data.size() < 2) return std::nullopt;
    const std::uint8_t first = event.data[0] & 0x7F;
    const std::uint8_t second = event.data[1] & 0x7F;
    // A note-on of velocity 0 is a note-off and falls to the next line: 92 3C 00 becomes KeyUp for
    // channel 2, key 60.
    if (kind == 0x90 && second > 0) return ChannelEvent{event.tick, Change::KeyDown, channel, first, second};
    if (kind == 0x80 || kind == 0x90) return ChannelEvent{event.tick, Change::KeyUp, channel, first, 0};
    if (kind != 0xB0) return std::nullopt;
    switch (first) {
    case kSustainController:
        return ChannelEvent{event.tick, second >= kPedalDownFrom ? Change::PedalDown : Change::PedalUp, channel, 0, 0};
    case kResetControllersController: return ChannelEvent{event.tick, Change::PedalUp, channel, 0, 0};
    case kAllNotesOffController: return ChannelEvent{event.tick, Change::AllNotesOff, channel, 0, 0};
    case kAllSoundOffController: return ChannelEvent{event.tick, Change::AllSoundOff, channel, 0, 0};
    default: return std::nullopt;
    }
}

// Follows the keys and the pedal of every channel through the events in the
// order the player sends them.
class KeyTracker {
public:
    explicit KeyTracker(std::vector<HeldNoteSpan>& notes) : m_notes(notes) {}

    void Apply(const ChannelEvent& event)
    {
        Channel& channel = m_channels[event.channel];
        switch (event.change) {
        case Change::KeyDown:
            // A key struck again first ends its earlier note, so a key has at most one open span.
            LetGo(event.channel, event.key, event.tick);
            // Taken before the push, this is the new span's index. An index stays good when the
            // vector reallocates, as a pointer would not.
            channel.sounding[event.key] = m_notes.size();
            m_notes.push_back({event.tick, kNever, kNever, event.channel, event.key, event.velocity});
            break;
        case Change::KeyUp: KeyUp(event.channel, event.key, event.tick); break;
        case Change::PedalDown: channel.pedalDown = true; break;
        case Change::PedalUp:
            channel.pedalDown = false;
            // Keys still down keep sounding. One struck at 0, released at 100 under the pedal and
            // let go here at 300 has offTick 100 and releaseTick 300.
            for (std::uint8_t key = 0; key < kKeys; ++key)
                if (IsReleasedKey(event.channel, key)) LetGo(event.channel, key, event.tick);
            break;
        case Change::AllNotesOff:
            // Counts as a note-off for each key, so a pedal that is down still holds the notes;
            // AllSoundOff cuts them regardless.
            for (std::uint8_t key = 0; key < kKeys; ++key) KeyUp(event.channel, key, event.tick);
            break;
        case Change::AllSoundOff:
            for (std::uint8_t key = 0; key < kKeys; ++key) LetGo(event.channel, key, event.tick);
            break;
        }
    }

private:
    struct Channel {
        std::array<std::optional<std::size_t>, kKeys> sounding{};  // the note each key sounds
        bool pedalDown = false;
    };

    bool IsReleasedKey(std::uint8_t channel, std::uint8_t key) const
    {
        const auto& note = m_channels[channel].sounding[key];
        // An open note with a known offTick is one the pedal caught.
        return note && m_notes[*note].offTick != kNever;
    }

    void KeyUp(std::uint8_t channel, std::uint8_t key, std::uint32_t tick)
    {
        const auto& note = m_channels[channel].sounding[key];
        // A second note-off must not move the tick of the first.
        if (!note || m_notes[*note].offTick != kNever) return;
        m_notes[*note].offTick = tick;
        if (!m_channels[channel].pedalDown) LetGo(channel, key, tick);
    }

    // The sound of the key ends here, whatever held it.
    void LetGo(std::uint8_t channel, std::uint8_t key, std::uint32_t tick)
    {
        auto& note = m_channels[channel].sounding[key];
        if (!note) return;
        HeldNoteSpan& span = m_notes[*note];
        // Keeps the earlier note-off of a note the pedal held; for a key still down, kNever gives
        // way to `tick`.
        span.offTick = std::min(span.offTick, tick);
        span.releaseTick = tick;
        note.reset();
    }

    std::vector<HeldNoteSpan>& m_notes;
    std::array<Channel, kChannels> m_channels{};
};

}  // namespace

MidiHeldNotes::MidiHeldNotes(const MidiFileLayout& layout)
{
    std::vector<ChannelEvent> events;
    for (const MidiBytes track : layout.tracks) {
        ForEachMidiEvent(track, [&](const MidiEvent& event) {
            const auto channelEvent = ChannelEventOf(event);
            if (channelEvent && channelEvent->channel != kMidiDrumChannel) events.push_back(*channelEvent);
        });
    }
    // At one tick the player sends the tracks in order: a stable sort keeps it.
    std::stable_sort(events.begin(), events.end(),
                     [](const ChannelEvent& a, const ChannelEvent& b) { return a.tick < b.tick; });
    KeyTracker tracker(m_notes);
    for (const ChannelEvent& event : events) tracker.Apply(event);
    m_notes.shrink_to_fit();
}

std::vector<HeldNote> MidiHeldNotes::At(std::uint32_t tick) const
{
    std::vector<HeldNote> held;
    for (const HeldNoteSpan& note : m_notes) {
        // The spans follow the sorted events, so no later one can start before `tick`.
        if (note.onTick >= tick) break;
        if (note.releaseTick <= tick) continue;
        // With offTick 100 and releaseTick 300, At(200) marks the note as released under the pedal
        // and At(300) leaves it out.
        held.push_back({note.channel, note.key, note.velocity, note.offTick <= tick});
    }
    return held;
}

}  // namespace sonvara::gst
