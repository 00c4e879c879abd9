#include "program_stream_span.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <span>
#include <vector>

namespace sonvara::gst {
namespace {

// Enough for the first and the last packets of every stream at any common bit rate.
constexpr std::size_t kScanWindowBytes = 512 * 1024;
constexpr std::uint64_t kClockHz = 90000;
constexpr std::uint64_t kNanosecondsPerSecond = 1000000000;
constexpr std::uint64_t kTimestampMask = (std::uint64_t{1} << 33) - 1;
// A timestamp this far after the clock reference is one just before it, wrapped.
constexpr std::uint64_t kWrappedFrom = std::uint64_t{1} << 32;
constexpr std::uint8_t kPackStart = 0xBA;
constexpr std::size_t kStartCodeBytes = 4;
constexpr std::size_t kPesHeaderBytes = 6;  // start code and packet length
constexpr std::size_t kMpeg1MaxStuffingBytes = 16;
constexpr std::size_t kMpeg1PackBytes = 12;
constexpr std::size_t kMpeg2PackBytes = 14;            // before its stuffing
constexpr std::uint8_t kFirstPacketWithLength = 0xBB;  // the system header, then the streams

using Bytes = std::span<const std::uint8_t>;

bool IsStartCode(Bytes bytes, std::size_t at)
{
    return at + kStartCodeBytes <= bytes.size() && bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1;
}

bool StartsWithPack(Bytes head) { return IsStartCode(head, 0) && head[3] == kPackStart; }

// Private stream 1 (AC-3, LPCM), audio and video streams carry timestamps.
bool CarriesTimestamps(std::uint8_t streamId) { return streamId == 0xBD || (streamId >= 0xC0 && streamId <= 0xEF); }

// The 33-bit timestamp with marker bits, as written in a PES header.
std::uint64_t Timestamp33(const std::uint8_t* p)
{
    return (((std::uint64_t{p[0]} >> 1) & 0x07u) << 30) | (std::uint64_t{p[1]} << 22) |
           ((std::uint64_t{p[2]} >> 1) << 15) | (std::uint64_t{p[3]} << 7) | (p[4] >> 1);
}

// MPEG-1's pack field starts with the bits 0010, MPEG-2's with 01.
bool IsMpeg1PackField(std::uint8_t first) { return (first & 0xF0) == 0x20; }
bool IsMpeg2PackField(std::uint8_t first) { return (first & 0xC0) == 0x40; }

// The clock reference of a pack header starting at `at`, MPEG-1 or MPEG-2.
std::optional<std::uint64_t> PackClockReference(Bytes bytes, std::size_t at)
{
    const std::size_t field = at + kStartCodeBytes;
    if (field + 5 > bytes.size()) return std::nullopt;
    const std::uint8_t* p = bytes.data() + field;
    if (IsMpeg1PackField(p[0])) return Timestamp33(p);
    if (IsMpeg2PackField(p[0]))
        return (((std::uint64_t{p[0]} >> 3) & 0x07u) << 30) | ((std::uint64_t{p[0]} & 0x03u) << 28) |
               (std::uint64_t{p[1]} << 20) | ((std::uint64_t{p[2]} >> 3) << 15) |
               ((std::uint64_t{p[2]} & 0x03u) << 13) | (std::uint64_t{p[3]} << 5) | (p[4] >> 3);
    return std::nullopt;
}

// The presentation timestamp of the PES packet starting at `at`, if it has one.
std::optional<std::uint64_t> PacketTimestamp(Bytes bytes, std::size_t at)
{
    std::size_t p = at + kPesHeaderBytes;
    if (p + 3 > bytes.size()) return std::nullopt;
    if ((bytes[p] & 0xC0) == 0x80) {
        const bool hasTimestamp = (bytes[p + 1] & 0x80) != 0;
        p += 3;
        if (!hasTimestamp || p + 5 > bytes.size()) return std::nullopt;
        return Timestamp33(bytes.data() + p);
    }
    for (std::size_t stuffing = 0; p < bytes.size() && bytes[p] == 0xFF && stuffing < kMpeg1MaxStuffingBytes;
         ++stuffing)
        ++p;
    if (p < bytes.size() && (bytes[p] & 0xC0) == 0x40) p += 2;  // buffer size field
    if (p + 5 > bytes.size() || (bytes[p] & 0xE0) != 0x20) return std::nullopt;
    return Timestamp33(bytes.data() + p);
}

struct Timestamps {
    std::optional<std::uint64_t> clockReference;  // of the first pack
    std::vector<std::uint64_t> presentation;      // in file order
    std::uint64_t leadTicks = 0;                  // the most a packet is presented after its pack's clock
};

// The length field of a system header or PES packet starting at `at`.
std::size_t PacketBytes(Bytes bytes, std::size_t at)
{
    if (at + kPesHeaderBytes > bytes.size()) return kStartCodeBytes;
    return kPesHeaderBytes + ((std::size_t{bytes[at + 4]} << 8) | bytes[at + 5]);
}

// The bytes a pack header takes, MPEG-2 with its stuffing.
std::size_t PackBytes(Bytes bytes, std::size_t at)
{
    const std::size_t field = at + kStartCodeBytes;
    if (field < bytes.size() && IsMpeg2PackField(bytes[field]))
        return field + 9 < bytes.size() ? kMpeg2PackBytes + (bytes[field + 9] & 0x07u) : kStartCodeBytes;
    return kMpeg1PackBytes;
}

// Ticks after the clock reference; a timestamp just before it counts as 0.
std::uint64_t TicksAfter(std::uint64_t clockReference, std::uint64_t timestamp)
{
    const std::uint64_t ticks = (timestamp - clockReference) & kTimestampMask;
    return ticks >= kWrappedFrom ? 0 : ticks;
}

// Walks from packet to packet, so that start codes inside a payload are skipped;
// a window that starts inside a packet finds the next start code by itself.
Timestamps ScanTimestamps(Bytes bytes)
{
    Timestamps found;
    std::optional<std::uint64_t> packClock;
    std::size_t at = 0;
    while (at + kStartCodeBytes <= bytes.size()) {
        if (!IsStartCode(bytes, at)) {
            ++at;
            continue;
        }
        const std::uint8_t code = bytes[at + 3];
        if (code == kPackStart) {
            packClock = PackClockReference(bytes, at);
            if (!found.clockReference) found.clockReference = packClock;
            at += PackBytes(bytes, at);
        } else if (code >= kFirstPacketWithLength) {
            if (CarriesTimestamps(code))
                if (const auto timestamp = PacketTimestamp(bytes, at)) {
                    found.presentation.push_back(*timestamp);
                    if (packClock) found.leadTicks = std::max(found.leadTicks, TicksAfter(*packClock, *timestamp));
                }
            at += PacketBytes(bytes, at);
        } else {
            ++at;
        }
    }
    return found;
}

std::vector<std::uint8_t> ReadBytes(std::ifstream& file, std::uint64_t from, std::size_t count)
{
    std::vector<std::uint8_t> bytes(count);
    file.seekg(static_cast<std::streamoff>(from));
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    file.clear();
    return bytes;
}

std::uint64_t TicksToNanoseconds(std::uint64_t ticks) { return ticks * kNanosecondsPerSecond / kClockHz; }

}  // namespace

std::optional<int> PackHeaderVersion(Bytes head)
{
    if (!StartsWithPack(head) || head.size() <= kStartCodeBytes) return std::nullopt;
    if (IsMpeg1PackField(head[kStartCodeBytes])) return 1;
    if (IsMpeg2PackField(head[kStartCodeBytes])) return 2;
    return std::nullopt;
}

std::optional<ProgramStreamSpan> ProgramStreamSpanOf(Bytes head, Bytes tail)
{
    if (!StartsWithPack(head)) return std::nullopt;
    const Timestamps first = ScanTimestamps(head);
    if (!first.clockReference || first.presentation.empty()) return std::nullopt;
    const Timestamps last = ScanTimestamps(tail);
    if (last.presentation.empty()) return std::nullopt;

    const std::uint64_t reference = *first.clockReference;
    std::uint64_t startTicks = TicksAfter(reference, first.presentation.front());
    for (const std::uint64_t timestamp : first.presentation)
        startTicks = std::min(startTicks, TicksAfter(reference, timestamp));
    std::uint64_t endTicks = 0;
    for (const std::uint64_t timestamp : last.presentation)
        endTicks = std::max(endTicks, TicksAfter(reference, timestamp));
    if (endTicks <= startTicks) return std::nullopt;
    const std::uint64_t leadTicks = std::min(std::max(first.leadTicks, last.leadTicks), endTicks);
    return ProgramStreamSpan{TicksToNanoseconds(startTicks), TicksToNanoseconds(endTicks),
                             TicksToNanoseconds(leadTicks)};
}

std::optional<ProgramStreamSpan> ReadProgramStreamSpan(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(std::max<std::streamoff>(file.tellg(), 0));
    // Every file but MIDI comes here: the windows are read only for a program stream.
    if (!StartsWithPack(ReadBytes(file, 0, kStartCodeBytes))) return std::nullopt;
    const std::vector<std::uint8_t> head =
        ReadBytes(file, 0, static_cast<std::size_t>(std::min<std::uint64_t>(size, kScanWindowBytes)));
    if (size <= kScanWindowBytes) return ProgramStreamSpanOf(head, head);
    return ProgramStreamSpanOf(head, ReadBytes(file, size - kScanWindowBytes, kScanWindowBytes));
}

}  // namespace sonvara::gst
