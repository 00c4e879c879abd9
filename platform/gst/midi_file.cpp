/*
 * Reads MIDI files in two stages, working on views into the caller's bytes, which must outlive the
 * results. ReadMidiLayout unwraps a RIFF container if there is one, checks the header and collects
 * the track bodies; ForEachMidiEvent then walks one such body and hands its events to a callback.
 * Truncated chunks and tracks are used as far as they go, while malformed headers and events are
 * refused.
 */
#include "midi_file.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>

namespace sonvara::gst {
namespace {

constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kHeaderBodyBytes = 6;
constexpr std::size_t kRiffFormTypeBytes = 4;
constexpr int kLongestVariableLength = 4;
// fluidsynth's player counts ticks in an int.
constexpr std::uint64_t kLargestTick = std::numeric_limits<std::int32_t>::max();
constexpr std::uint16_t kSmpteDivisionBit = 0x8000;

// Does no bounds check: the caller must have made sure that `count` bytes exist at `at`. The bytes
// 01 E0 give 480.
std::uint32_t BigEndian(MidiBytes bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

std::uint32_t LittleEndian32(MidiBytes bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
    return value;
}

bool HasTag(MidiBytes bytes, std::size_t at, std::string_view tag)
{
    return bytes.size() >= at + tag.size() &&
           std::equal(tag.begin(), tag.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// The body of the chunk whose header is at `at`, cut at the end of `bytes`.
MidiBytes ChunkBody(MidiBytes bytes, std::size_t at, std::uint32_t declaredLength)
{
    // Needs a whole header at `at`; otherwise the subtraction below would wrap and the cut would
    // not hold.
    const std::size_t body = at + kChunkHeaderBytes;
    return bytes.subspan(body, std::min<std::size_t>(declaredLength, bytes.size() - body));
}

bool IsRiffMidi(MidiBytes file) { return HasTag(file, 0, "RIFF") && HasTag(file, kChunkHeaderBytes, "RMID"); }

// The standard MIDI file inside a RIFF "RMID" file's "data" chunk, or the bytes themselves.
MidiBytes StandardMidiBytes(MidiBytes file)
{
    if (!IsRiffMidi(file)) return file;
    // The tag test has already proved that these 12 bytes exist, so the subtraction in the loop
    // cannot wrap.
    std::size_t at = kChunkHeaderBytes + kRiffFormTypeBytes;
    while (file.size() - at >= kChunkHeaderBytes) {
        const std::uint32_t length = LittleEndian32(file, at + 4);
        if (HasTag(file, at, "data")) return ChunkBody(file, at, length);
        // RIFF chunks are padded to an even length: a chunk at 12 with 5 bytes of data puts the
        // next at 12 + 8 + 5 + 1 = 26. The sum is 64-bit so that a huge declared length cannot
        // wrap and send the walk backwards.
        const std::uint64_t next = std::uint64_t{at} + kChunkHeaderBytes + length + (length & 1);
        if (next >= file.size()) break;
        at = static_cast<std::size_t>(next);
    }
    return {};
}

std::optional<SmpteDivision> ReadSmpteDivision(std::uint16_t division)
{
    constexpr std::array<std::pair<int, std::uint32_t>, 4> kFrameRates{
        {{24, 2400}, {25, 2500}, {29, 2997}, {30, 3000}}};
    // The high byte holds the negated frame rate as a signed number. For 0xE728, 0xE7 is -25,
    // giving code 25 and 40 ticks per frame, so the result is {2500, 40}. Code 29 stands for 29.97
    // frames per second.
    const int code = -static_cast<std::int8_t>(division >> 8);
    const std::uint32_t ticksPerFrame = division & 0xFF;
    for (const auto& [rateCode, hundredths] : kFrameRates)
        if (code == rateCode && ticksPerFrame > 0) return SmpteDivision{hundredths, ticksPerFrame};
    return std::nullopt;
}

// Reads a variable-length number at `at`, moving past it; nothing when the track ends inside it.
std::optional<std::uint32_t> VariableLength(MidiBytes track, std::size_t& at)
{
    std::uint32_t value = 0;
    // Each byte adds seven bits, and a clear top bit ends the number: 81 48 gives 1 * 128 + 72 =
    // 200. After four bytes the value is taken as it is, even if the last one asks for more, so it
    // stays within 28 bits.
    for (int i = 0; i < kLongestVariableLength; ++i) {
        if (at >= track.size()) return std::nullopt;
        const std::uint8_t byte = track[at++];
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) return value;
    }
    return value;
}

// Program change and channel pressure carry one data byte, the other channel messages two.
// Meaningful only for a channel status.
std::size_t ChannelDataBytes(std::uint8_t status)
{
    const std::uint8_t kind = status & 0xF0;
    return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// A payload preceded by its variable length at `at`; nothing when the track ends inside it.
std::optional<MidiBytes> LengthPrefixed(MidiBytes track, std::size_t& at)
{
    const auto length = VariableLength(track, at);
    // `at` never exceeds the track size here, so the subtraction is exact and the comparison
    // cannot overflow.
    if (!length || *length > track.size() - at) return std::nullopt;
    const MidiBytes payload = track.subspan(at, *length);
    at += *length;
    return payload;
}

}  // namespace

bool StartsAsMidiFile(MidiBytes head) { return HasTag(head, 0, "MThd") || IsRiffMidi(head); }

std::optional<MidiFileLayout> ReadMidiLayout(MidiBytes bytes)
{
    const MidiBytes file = StandardMidiBytes(bytes);
    // Also catches the empty result for a RIFF file without a "data" chunk.
    if (file.size() < kChunkHeaderBytes + kHeaderBodyBytes || !HasTag(file, 0, "MThd")) return std::nullopt;
    const std::uint32_t headerBytes = BigEndian(file, 4, 4);
    // A header longer than the six known bytes is accepted and skipped; the upper bound keeps the
    // first track offset inside the file.
    if (headerBytes < kHeaderBodyBytes || headerBytes > file.size() - kChunkHeaderBytes) return std::nullopt;
    MidiFileLayout layout;
    layout.header.format = static_cast<std::uint16_t>(BigEndian(file, 8, 2));
    const std::uint32_t trackCount = BigEndian(file, 10, 2);
    const auto division = static_cast<std::uint16_t>(BigEndian(file, 12, 2));
    if (division & kSmpteDivisionBit) {
        layout.header.smpte = ReadSmpteDivision(division);
        if (!layout.header.smpte) return std::nullopt;
    } else if (division == 0) {
        return std::nullopt;
    }
    layout.header.ticksPerQuarter = layout.header.smpte ? 0 : division;

    std::size_t at = kChunkHeaderBytes + headerBytes;
    // Only "MTrk" chunks count towards the declared number; others are stepped over. A file with
    // fewer tracks than declared is accepted if it has at least one. Bodies are cut at the file's
    // end, so `at` cannot pass it.
    while (layout.tracks.size() < trackCount && file.size() - at >= kChunkHeaderBytes) {
        const MidiBytes body = ChunkBody(file, at, BigEndian(file, at + 4, 4));
        if (HasTag(file, at, "MTrk")) layout.tracks.push_back(body);
        at += kChunkHeaderBytes + body.size();
    }
    if (layout.tracks.empty()) return std::nullopt;
    return layout;
}

// Events are delivered as they are read, so a visitor may already have seen some when the verdict
// is Refused. A track that breaks off inside an event still counts as Read, without that last
// event.
TrackVerdict ForEachMidiEvent(MidiBytes track, const std::function<void(const MidiEvent&)>& visit)
{
    std::size_t at = 0;
    std::uint64_t tick = 0;
    std::uint8_t runningStatus = 0;
    while (at < track.size()) {
        const auto delta = VariableLength(track, at);
        if (!delta || at >= track.size()) break;
        tick += *delta;
        // Checked after every delta, each below 2^28, so the 64-bit sum cannot overflow first and
        // the narrowing below loses nothing.
        if (tick > kLargestTick) return TrackVerdict::Refused;
        MidiEvent event{static_cast<std::uint32_t>(tick), track[at], 0, {}};
        if (event.status == kMidiMetaStatus) {
            if (at + 2 > track.size()) break;
            event.metaType = track[at + 1];
            at += 2;
            const auto payload = LengthPrefixed(track, at);
            if (!payload) break;
            event.data = *payload;
        } else if (event.status == kMidiSysExStatus || event.status == kMidiSysExContinuationStatus) {
            ++at;
            const auto payload = LengthPrefixed(track, at);
            if (!payload) break;
            event.data = *payload;
        } else {
            // A byte with a clear top bit is already data and reuses the last channel status, so
            // `at` stays put. After 90 3C 40, the bytes 00 3E 40 are a delta of 0 and another 90
            // event with data 3E 40. Zero can mean "none yet" because a real status has its top
            // bit set.
            if (event.status & 0x80) {
                if (event.status > kMidiSysExStatus) return TrackVerdict::Refused;
                runningStatus = event.status;
                ++at;
            } else if (runningStatus == 0) {
                return TrackVerdict::Refused;
            }
            event.status = runningStatus;
            const std::size_t dataBytes = ChannelDataBytes(runningStatus);
            if (dataBytes > track.size() - at) break;
            event.data = track.subspan(at, dataBytes);
            at += dataBytes;
        }
        visit(event);
        // The end marker is passed to the visitor first; bytes after it are ignored.
        if (event.status == kMidiMetaStatus && event.metaType == kMidiEndOfTrackMeta) break;
    }
    return TrackVerdict::Read;
}

}  // namespace sonvara::gst
