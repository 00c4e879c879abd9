/*
 * Makes damaged files in memory: clean media cut short, with random bytes changed or with header
 * fields set to extreme values, then MIDI files built byte by byte, clean media under other
 * extensions and files that hold no medium. DamageFile does the first three for one medium,
 * finding its places by searching for marker bytes rather than parsing the format. Field edits are
 * closures run on a fresh copy of the clean bytes, so one edit's damage doesn't reach the next.
 * Fixed seeds keep the random choices repeatable. File names must differ, since the caller writes
 * them into one directory.
 */
#include "damaged_media.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string_view>

namespace sonvara::reliability {
namespace {

constexpr std::uint32_t kAllOnes32 = 0xFFFFFFFF;
constexpr std::size_t kHeaderRegionBytes = 512;    // where most parsers' decisions are made
constexpr std::size_t kMarkerOccurrencesUsed = 3;  // landmarks per marker
// Serves both as the declared track count and as the number of tracks written, so that header
// tells the truth. It has to fit the 16-bit count field.
constexpr int kThousandsOfTracks = 3000;

// Byte helpers

Bytes FromText(std::string_view text) { return Bytes(text.begin(), text.end()); }

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// Most significant byte first: 480 in 2 bytes is appended as 01 E0.
void AppendBigEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
    }
}

// Writes stop at the end of the buffer and don't grow it, so a field that the end of the file cuts
// through is written in part. 0x0102 with width 2 is stored as 02 01.
void PutLittleEndian(Bytes& bytes, std::size_t offset, std::uint64_t value, int width)
{
    for (int i = 0; i < width && offset + static_cast<std::size_t>(i) < bytes.size(); ++i) {
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

void PutBigEndian(Bytes& bytes, std::size_t offset, std::uint32_t value, int width)
{
    for (int i = 0; i < width && offset + static_cast<std::size_t>(i) < bytes.size(); ++i) {
        bytes[offset + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((value >> (8 * (width - 1 - i))) & 0xFF);
    }
}

// Goes by content alone, so marker bytes that happen to occur inside sample data count as well.
// The search resumes one byte after a hit, and the cast matters because a signed char 0xFF would
// compare as -1 and not as 255.
std::vector<std::size_t> FindAll(const Bytes& bytes, std::string_view marker, std::size_t limit)
{
    std::vector<std::size_t> found;
    auto from = bytes.begin();
    while (found.size() < limit) {
        from = std::search(from, bytes.end(), marker.begin(), marker.end(),
                           [](std::uint8_t byte, char ch) { return byte == static_cast<std::uint8_t>(ch); });
        if (from == bytes.end()) {
            break;
        }
        found.push_back(static_cast<std::size_t>(from - bytes.begin()));
        ++from;
    }
    return found;
}

std::optional<std::size_t> FindFirst(const Bytes& bytes, std::string_view marker)
{
    const auto found = FindAll(bytes, marker, 1);
    return found.empty() ? std::nullopt : std::optional(found.front());
}

// The loop body runs before the test, so 0 gives "0" and not an empty string; 500 gives "1f4".
std::string Hex(std::size_t value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return text;
}

// Cuts

std::vector<std::string_view> StructureMarkers(const std::string& extension)
{
    using namespace std::string_view_literals;
    if (extension == "wav") {
        return {"RIFF"sv, "fmt "sv, "data"sv};
    }
    if (extension == "avi") {
        return {"RIFF"sv, "LIST"sv, "avih"sv, "strh"sv, "strf"sv, "movi"sv, "idx1"sv, "00db"sv, "01wb"sv};
    }
    if (extension == "mid") {
        return {"MThd"sv, "MTrk"sv, "\xFF\x51\x03"sv};
    }
    if (extension == "ogg") {
        return {"OggS"sv, "\x01vorbis"sv, "\x03vorbis"sv, "\x05vorbis"sv};
    }
    // The sv suffix keeps the leading NUL bytes; as plain C strings these markers would have
    // length 0. MPG and MPEG both end up here, as does an extension not listed above.
    return {"\0\0\1\xBA"sv, "\0\0\1\xBB"sv, "\0\0\1\xB3"sv, "\0\0\1\xB8"sv, "\0\0\1\xE0"sv, "\0\0\1\xC0"sv};
}

// Offsets inside a marker's identifier, inside its size field and just after
// its header; for an index, inside its entries too.
std::vector<std::size_t> LandmarkCuts(const Bytes& clean, const std::string& extension, int limit)
{
    std::set<std::size_t> cuts;
    for (const auto marker : StructureMarkers(extension)) {
        for (const auto at : FindAll(clean, marker, kMarkerOccurrencesUsed)) {
            // A marker at offset 36 gives cuts at 38, 42 and 48. The set sorts them and merges
            // those that neighbouring markers share.
            for (const std::size_t into : {std::size_t{2}, std::size_t{6}, std::size_t{12}}) {
                cuts.insert(at + into);
            }
        }
    }
    if (const auto index = FindFirst(clean, "idx1")) {
        // Counted to the end of the file, not by the index's declared size. The first cut lands 7
        // bytes into the first entry; with 1000 bytes from the marker on, the second lands 503
        // bytes after it.
        const std::size_t entries = clean.size() - *index;
        cuts.insert(*index + 8 + 7);
        cuts.insert(*index + entries / 2 + 3);
    }
    std::vector<std::size_t> inside;
    for (const auto cut : cuts) {
        // A cut at 0 would leave an empty file and one at the full size an undamaged one.
        if (cut > 0 && cut < clean.size()) {
            inside.push_back(cut);
        }
    }
    if (static_cast<int>(inside.size()) <= limit) {
        return inside;
    }
    std::vector<std::size_t> spread;
    for (int i = 0; i < limit; ++i) {
        // Picks evenly spaced elements: with 30 cuts and a limit of 24, i = 4 takes element 5 and
        // i = 23 takes element 28. Taking the first 24 instead would leave the end of the file
        // without cuts.
        spread.push_back(inside[inside.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(limit)]);
    }
    return spread;
}

std::vector<std::size_t> CutPoints(const Bytes& clean, const std::string& extension, const CorpusSize& size)
{
    std::set<std::size_t> points;
    for (const auto cut : LandmarkCuts(clean, extension, size.landmarkCutsPerKind)) {
        points.insert(cut);
    }
    for (int i = 1; i <= size.evenCutsPerKind; ++i) {
        // Dividing by one more than the count keeps the last cut below the full size: 1000 bytes
        // and 12 cuts give 76, 153 and so on up to 923.
        points.insert(clean.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(size.evenCutsPerKind + 1));
    }
    points.insert(1);
    points.insert(clean.size() - 1);
    if (clean.size() > 13) {
        points.insert(clean.size() - 13);
    }
    // A short file can produce 0 above, as 10 * 1 / 13 does, and so does size - 1 for a single
    // byte.
    points.erase(0);
    return {points.begin(), points.end()};
}

// Flips

Bytes WithFlips(const Bytes& clean, unsigned seed, int flips, bool headerOnly)
{
    Bytes bytes = clean;
    std::mt19937 random(seed);
    const std::size_t region = headerOnly ? std::min(clean.size(), kHeaderRegionBytes) : clean.size();
    // Needs a non-empty file, or region - 1 would wrap to a huge offset; DamageFile returns early
    // for empty input.
    std::uniform_int_distribution<std::size_t> offset(0, region - 1);
    // Starts at 1 because XOR with 0 would leave the byte as it was. Offsets can repeat, so 8
    // flips change at most 8 bytes.
    std::uniform_int_distribution<int> mask(1, 255);
    for (int i = 0; i < flips; ++i) {
        bytes[offset(random)] ^= static_cast<std::uint8_t>(mask(random));
    }
    return bytes;
}

// Extreme header fields

struct FieldEdit {
    // Becomes part of the file name, so it must be unique within its kind.
    std::string name;
    // Changes the bytes in place and leaves them alone when its marker is missing, which
    // DamageFile relies on to drop the edit.
    std::function<void(Bytes&)> apply;
};

// The offset counts from the first byte of the marker, so 4 is the field right after a four-letter
// identifier. The closure keeps a string_view and runs after this function has returned, so the
// marker must be a literal or something else that outlives the edit.
FieldEdit LittleEndianField(std::string name, std::string_view marker, std::size_t offset, std::uint64_t value,
                            int width)
{
    return {std::move(name), [marker, offset, value, width](Bytes& bytes) {
                for (const auto at : FindAll(bytes, marker, kMarkerOccurrencesUsed)) {
                    PutLittleEndian(bytes, at + offset, value, width);
                }
            }};
}

FieldEdit BigEndianField(std::string name, std::string_view marker, std::size_t offset, std::uint32_t value, int width)
{
    return {std::move(name), [marker, offset, value, width](Bytes& bytes) {
                for (const auto at : FindAll(bytes, marker, kMarkerOccurrencesUsed)) {
                    PutBigEndian(bytes, at + offset, value, width);
                }
            }};
}

// A chunk starts with a 4-byte identifier and a 4-byte size, so its body begins at offset 8. In
// the fmt chunk that puts the format tag at 8, the channels at 10, the sample rate at 12, the byte
// rate at 16, the block alignment at 20 and the bits per sample at 22.
std::vector<FieldEdit> WavEdits()
{
    return {
        LittleEndianField("riffsize-ffffffff", "RIFF", 4, kAllOnes32, 4),
        LittleEndianField("fmtsize-ffffffff", "fmt ", 4, kAllOnes32, 4),
        LittleEndianField("fmtsize-0", "fmt ", 4, 0, 4),
        LittleEndianField("datasize-ffffffff", "data", 4, kAllOnes32, 4),
        LittleEndianField("datasize-0", "data", 4, 0, 4),
        LittleEndianField("format-0", "fmt ", 8, 0, 2),
        LittleEndianField("format-fffe", "fmt ", 8, 0xFFFE, 2),
        LittleEndianField("channels-0", "fmt ", 10, 0, 2),
        LittleEndianField("channels-ffff", "fmt ", 10, 0xFFFF, 2),
        LittleEndianField("rate-0", "fmt ", 12, 0, 4),
        LittleEndianField("rate-ffffffff", "fmt ", 12, kAllOnes32, 4),
        LittleEndianField("byterate-0", "fmt ", 16, 0, 4),
        LittleEndianField("align-0", "fmt ", 20, 0, 2),
        LittleEndianField("bits-0", "fmt ", 22, 0, 2),
        LittleEndianField("bits-ffff", "fmt ", 22, 0xFFFF, 2),
    };
}

FieldEdit EveryIndexEntry(std::string name, std::size_t fieldOffset)
{
    constexpr std::size_t kIndexEntryBytes = 16;
    return {std::move(name), [fieldOffset](Bytes& bytes) {
                const auto index = FindFirst(bytes, "idx1");
                if (!index) {
                    return;
                }
                // Entries begin after the identifier and size. The walk goes on to the end of the
                // file whatever size the index declares, and an entry that doesn't fit whole is
                // left as it is.
                for (std::size_t entry = *index + 8; entry + kIndexEntryBytes <= bytes.size();
                     entry += kIndexEntryBytes) {
                    PutLittleEndian(bytes, entry + fieldOffset, kAllOnes32, 4);
                }
            }};
}

// In the sums, 8 steps over the chunk's identifier and size and the second number is the offset
// inside its body. LIST, strh and strf occur more than once in a file with several streams, so an
// edit there can change up to three of them.
std::vector<FieldEdit> AviEdits()
{
    return {
        LittleEndianField("riffsize-ffffffff", "RIFF", 4, kAllOnes32, 4),
        LittleEndianField("listsize-ffffffff", "LIST", 4, kAllOnes32, 4),
        LittleEndianField("listsize-0", "LIST", 4, 0, 4),
        LittleEndianField("idx1size-ffffffff", "idx1", 4, kAllOnes32, 4),
        LittleEndianField("idx1size-0", "idx1", 4, 0, 4),
        LittleEndianField("usperframe-0", "avih", 8, 0, 4),
        LittleEndianField("totalframes-ffffffff", "avih", 8 + 16, kAllOnes32, 4),
        LittleEndianField("streams-0", "avih", 8 + 24, 0, 4),
        LittleEndianField("streams-ffffffff", "avih", 8 + 24, kAllOnes32, 4),
        LittleEndianField("width-ffffffff", "avih", 8 + 32, kAllOnes32, 4),
        LittleEndianField("height-0", "avih", 8 + 36, 0, 4),
        LittleEndianField("strhsize-ffffffff", "strh", 4, kAllOnes32, 4),
        LittleEndianField("scale-0", "strh", 8 + 20, 0, 4),
        LittleEndianField("rate-0", "strh", 8 + 24, 0, 4),
        LittleEndianField("length-ffffffff", "strh", 8 + 32, kAllOnes32, 4),
        LittleEndianField("samplesize-ffffffff", "strh", 8 + 44, kAllOnes32, 4),
        LittleEndianField("strfsize-ffffffff", "strf", 4, kAllOnes32, 4),
        LittleEndianField("chunksize-ffffffff", "00db", 4, kAllOnes32, 4),
        EveryIndexEntry("indexoffsets-ffffffff", 8),
        EveryIndexEntry("indexsizes-ffffffff", 12),
    };
}

// Offsets follow the MThd chunk: length at 4, format at 8, track count at 10, division at 12. In
// 0xE700 the set top bit selects SMPTE time, E7 being -25 for 25 frames a second, and the low byte
// gives 0 ticks per frame. The tempo value sits right after its three marker bytes.
std::vector<FieldEdit> MidiEdits()
{
    return {
        BigEndianField("headersize-ffffffff", "MThd", 4, kAllOnes32, 4),
        BigEndianField("format-2", "MThd", 8, 2, 2),
        BigEndianField("tracks-0", "MThd", 10, 0, 2),
        BigEndianField("tracks-ffff", "MThd", 10, 0xFFFF, 2),
        BigEndianField("division-0", "MThd", 12, 0, 2),
        BigEndianField("division-smpte0", "MThd", 12, 0xE700, 2),
        BigEndianField("tracksize-ffffffff", "MTrk", 4, kAllOnes32, 4),
        BigEndianField("tracksize-pastend", "MTrk", 4, 0x00010000, 4),
        BigEndianField("tempo-0", "\xFF\x51\x03", 3, 0, 3),
        BigEndianField("tempo-ffffff", "\xFF\x51\x03", 3, 0xFFFFFF, 3),
    };
}

// Ogg pages carry a checksum; an edit that should reach the parser recomputes it.
std::uint32_t OggChecksum(const Bytes& bytes, std::size_t begin, std::size_t end)
{
    // Ogg's CRC takes the highest bit first, starts at 0 and has no final inversion, so the common
    // reflected CRC-32 gives other values. The page's own checksum field must be zero while this
    // runs.
    constexpr std::uint32_t kPolynomial = 0x04C11DB7;
    std::uint32_t crc = 0;
    for (std::size_t i = begin; i < end; ++i) {
        crc ^= static_cast<std::uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x80000000U) ? (crc << 1) ^ kPolynomial : crc << 1;
        }
    }
    return crc;
}

void RecomputeOggChecksums(Bytes& bytes)
{
    constexpr std::size_t kPageHeaderBytes = 27;
    constexpr std::size_t kChecksumOffset = 22;
    for (const auto page : FindAll(bytes, "OggS", bytes.size())) {
        if (page + kPageHeaderBytes > bytes.size()) {
            continue;
        }
        // The last header byte holds the number of segments, and a table with one length byte for
        // each follows. Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        const std::size_t segments = bytes[page + kPageHeaderBytes - 1];
        std::size_t end = page + kPageHeaderBytes + segments;
        // The table itself would run past the end, so its lengths can't be read.
        if (end > bytes.size()) {
            continue;
        }
        for (std::size_t i = 0; i < segments; ++i) {
            end += bytes[page + kPageHeaderBytes + i];
        }
        end = std::min(end, bytes.size());
        // Zeroed first, because the sum is defined over the page with this field at 0; the old
        // value would otherwise go into the new one.
        PutLittleEndian(bytes, page + kChecksumOffset, 0, 4);
        PutLittleEndian(bytes, page + kChecksumOffset, OggChecksum(bytes, page, end), 4);
    }
}

// The edit has to run before the checksums are taken. When it finds nothing to change, recomputing
// correct checksums gives the same bytes, so DamageFile still sees an unchanged file and drops it.
FieldEdit CheckedOgg(FieldEdit edit)
{
    return {edit.name, [apply = edit.apply](Bytes& bytes) {
                apply(bytes);
                RecomputeOggChecksums(bytes);
            }};
}

// Searches without a real limit, since the last page is wanted and not one of the first three. Its
// granule position is where a reader can learn the length of the stream.
FieldEdit LastOggPage(std::string name, std::size_t offset, std::uint64_t value, int width)
{
    return CheckedOgg({std::move(name), [offset, value, width](Bytes& bytes) {
                           const auto pages = FindAll(bytes, "OggS", bytes.size());
                           if (!pages.empty()) {
                               PutLittleEndian(bytes, pages.back() + offset, value, width);
                           }
                       }});
}

std::vector<FieldEdit> OggEdits()
{
    constexpr std::size_t kGranuleOffset = 6;
    constexpr std::size_t kSequenceOffset = 18;
    // All ones as a granule position means that no packet ends on the page. The identification
    // header is 7 marker bytes and a 4-byte version, which puts the channels at 11, the rate at 12
    // and the block sizes at 28. The last edit skips CheckedOgg, so its pages keep checksums that
    // no longer match.
    return {
        LastOggPage("lastgranule-none", kGranuleOffset, ~std::uint64_t{0}, 8),
        LastOggPage("lastgranule-huge", kGranuleOffset, 0x7FFFFFFFFFFFFFFF, 8),
        LastOggPage("lastgranule-0", kGranuleOffset, 0, 8),
        CheckedOgg(LittleEndianField("granules-huge", "OggS", kGranuleOffset, 0x7FFFFFFFFFFFFFFF, 8)),
        CheckedOgg(LittleEndianField("sequence-ffffffff", "OggS", kSequenceOffset, kAllOnes32, 4)),
        CheckedOgg(LittleEndianField("pageflags-ff", "OggS", 5, 0xFF, 1)),
        CheckedOgg(LittleEndianField("channels-0", "\x01vorbis", 11, 0, 1)),
        CheckedOgg(LittleEndianField("rate-0", "\x01vorbis", 12, 0, 4)),
        CheckedOgg(LittleEndianField("rate-ffffffff", "\x01vorbis", 12, kAllOnes32, 4)),
        CheckedOgg(LittleEndianField("rate-80000000", "\x01vorbis", 12, 0x80000000, 4)),
        CheckedOgg(LittleEndianField("blocksizes-ff", "\x01vorbis", 28, 0xFF, 1)),
        LittleEndianField("granules-unchecked", "OggS", kGranuleOffset, 0x7FFFFFFFFFFFFFFF, 8),
    };
}

std::vector<FieldEdit> MpegEdits()
{
    using namespace std::string_view_literals;
    // After the sequence header's start code come 12 bits of width and 12 of height, so 3 bytes at
    // offset 4 set both. Byte 7 holds two 4-bit codes: 0x10 gives aspect code 1 with frame rate
    // code 0, and 0x1F gives frame rate code 15. The packet edits overwrite the 16-bit length
    // after the start code.
    return {
        BigEndianField("picturesize-0", "\0\0\1\xB3"sv, 4, 0, 3),
        BigEndianField("picturesize-max", "\0\0\1\xB3"sv, 4, 0xFFFFFF, 3),
        BigEndianField("framerate-0", "\0\0\1\xB3"sv, 7, 0x10, 1),
        BigEndianField("framerate-15", "\0\0\1\xB3"sv, 7, 0x1F, 1),
        BigEndianField("bitrate-0", "\0\0\1\xB3"sv, 8, 0, 2),
        BigEndianField("videopes-ffff", "\0\0\1\xE0"sv, 4, 0xFFFF, 2),
        BigEndianField("videopes-0", "\0\0\1\xE0"sv, 4, 0, 2),
        BigEndianField("audiopes-ffff", "\0\0\1\xC0"sv, 4, 0xFFFF, 2),
        BigEndianField("pack-ff", "\0\0\1\xBA"sv, 4, kAllOnes32, 4),
        BigEndianField("systemheader-ffff", "\0\0\1\xBB"sv, 4, 0xFFFF, 2),
    };
}

std::vector<FieldEdit> EditsFor(const std::string& extension)
{
    if (extension == "wav") {
        return WavEdits();
    }
    if (extension == "avi") {
        return AviEdits();
    }
    if (extension == "mid") {
        return MidiEdits();
    }
    if (extension == "ogg") {
        return OggEdits();
    }
    // Also reached by an unknown extension; edits whose markers are missing there change nothing
    // and make no files.
    return MpegEdits();
}

// MIDI from scratch

constexpr std::uint32_t kTicksPerQuarter = 480;

// `declaredTrackLength`, when given, replaces each track's true length.
Bytes MidiFile(std::uint16_t format, std::uint16_t declaredTracks, std::uint16_t division,
               const std::vector<Bytes>& tracks, std::optional<std::uint32_t> declaredTrackLength = std::nullopt)
{
    Bytes file = FromText("MThd");
    // The header's body is three 16-bit fields, hence 6.
    AppendBigEndian(file, 6, 4);
    AppendBigEndian(file, format, 2);
    // Written as given and not taken from the tracks, so a header can promise 65535 tracks while
    // one follows.
    AppendBigEndian(file, declaredTracks, 2);
    AppendBigEndian(file, division, 2);
    for (const auto& events : tracks) {
        Append(file, "MTrk");
        AppendBigEndian(file, declaredTrackLength.value_or(static_cast<std::uint32_t>(events.size())), 4);
        file.insert(file.end(), events.begin(), events.end());
    }
    return file;
}

// Takes a string_view with its length spelled out, because the events contain NUL bytes: a plain
// literal starting with \x00 would arrive empty.
Bytes Events(std::string_view bytes) { return FromText(bytes); }

// The wait before a note's end is the delta 83 60, which is 3 * 128 + 96 = 480 ticks, one quarter
// at kTicksPerQuarter. The length 22 is 9 + 9 + 4 and has to follow a change to the bytes.
const Bytes& NoteEvents()
{
    // Two quarter notes, then the end of the track.
    static const Bytes kEvents =
        Events(std::string_view("\x00\x90\x3C\x64\x83\x60\x80\x3C\x40"
                                "\x00\x90\x40\x64\x83\x60\x80\x40\x40"
                                "\x00\xFF\x2F\x00",
                                22));
    return kEvents;
}

Bytes Concat(const Bytes& a, const Bytes& b)
{
    Bytes joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    return joined;
}

std::vector<Bytes> ThousandsOfTracks()
{
    std::vector<Bytes> tracks(kThousandsOfTracks, NoteEvents());
    return tracks;
}

}  // namespace

std::vector<DamagedFile> DamageFile(const Bytes& clean, const std::string& extension, const CorpusSize& size)
{
    std::vector<DamagedFile> files;
    // CutPoints and WithFlips both compute size - 1, which would wrap for an empty file.
    if (clean.empty()) {
        return files;
    }
    const std::string stem = extension + "-";
    const std::string suffix = "." + extension;
    for (const auto cut : CutPoints(clean, extension, size)) {
        // The offset in hex keeps the names apart, as CutPoints returns no offset twice; a WAV
        // file cut at 500 is wav-cut-1f4.wav.
        files.push_back({stem + "cut-" + Hex(cut) + suffix,
                         Bytes(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(cut))});
    }
    for (int seed = 1; seed <= size.flipSeedsPerKind; ++seed) {
        // Odd seeds change bytes in the first 512 only and even ones anywhere, so 16 seeds give 8
        // files of both sorts.
        const bool headerOnly = seed % 2 == 1;
        // Seed 1 for wav gives 7919 + 3 = 7922. Extensions of the same length share their seed
        // values, so their header flips fall on the same offsets when the files have at least 512
        // bytes.
        const auto seedValue = static_cast<unsigned>(seed) * 7919U + static_cast<unsigned>(extension.size());
        files.push_back({stem + (headerOnly ? "headerflip-" : "flip-") + std::to_string(seed) + suffix,
                         WithFlips(clean, seedValue, size.flipsPerFile, headerOnly)});
    }
    for (const auto& edit : EditsFor(extension)) {
        Bytes bytes = clean;
        edit.apply(bytes);
        // An edit may find no marker, or a field that already holds the value; without this test a
        // clean file would run under the name of a damaged one.
        if (bytes != clean) {
            files.push_back({stem + edit.name + suffix, std::move(bytes)});
        }
    }
    return files;
}

// Needs no clean medium. The midi- prefix keeps these names apart from the mid- names that
// DamageFile makes, where tempo-0 exists too.
std::vector<DamagedFile> HostileMidiFiles()
{
    // 07 A1 20 is 500000 microseconds per quarter, or 120 beats a minute.
    const Bytes tempo = Events(std::string_view("\x00\xFF\x51\x03\x07\xA1\x20", 7));
    const Bytes tempoZero = Events(std::string_view("\x00\xFF\x51\x03\x00\x00\x00", 7));
    // The first event starts with a data byte, and no earlier status exists for it to continue.
    const Bytes runningWithoutStatus = Events(std::string_view("\x00\x3C\x64\x83\x60\x3C\x00\x00\xFF\x2F\x00", 11));
    // A delta time goes on while the top bit of its bytes is set; here the track ends before a
    // byte without it.
    const Bytes endlessDelta = Events(std::string_view("\x00\x90\x3C\x64\x8F\x8F\x8F\x8F\x8F\x8F\x8F\x8F", 12));
    // The length 8F FF FF 7F decodes to 33554431, while three bytes of text follow.
    const Bytes hugeMeta =
        Events(std::string_view("\x00\xFF\x01\x8F\xFF\xFF\x7F"
                                "abc",
                                10));
    const Bytes hugeSysEx = Events(std::string_view("\x00\xF0\x8F\xFF\xFF\x7F\xF7", 7));
    // FF FF FF 7F is 268435455, the largest delta four bytes can hold. At 480 ticks and 500000
    // microseconds per quarter that lasts more than 77 hours.
    const Bytes longestDelta =
        Events(std::string_view("\x00\x90\x3C\x64\xFF\xFF\xFF\x7F\x80\x3C\x40\x00\xFF\x2F\x00", 15));
    // Nearly 16.8 s per quarter. With a division of 1 and the longest delta the length comes to
    // about 4.5 million million ms, far beyond 32 bits.
    const Bytes slowestTempo = Events(std::string_view("\x00\xFF\x51\x03\xFF\xFF\xFF", 7));
    const Bytes noEndOfTrack = Events(std::string_view("\x00\x90\x3C\x64\x83\x60\x80\x3C\x40", 9));
    const Bytes unknownStatus = Events(std::string_view("\x00\xF4\x00\xF5\x00\xF9\x00\xFD\x00\xFF\x2F\x00", 12));

    constexpr std::uint16_t kMaxTracks = 0xFFFF;
    constexpr std::uint32_t kBytesPastTheEnd = 5000;
    const Bytes notes = Concat(tempo, NoteEvents());
    // The notes take 7 + 22 = 29 bytes, so the track declares 5029.
    const auto pastTheEnd = static_cast<std::uint32_t>(notes.size()) + kBytesPastTheEnd;
    // In tracklength-fffffff8 the declared length plus the 8 bytes of the chunk header is exactly
    // 2 to the power 32, which wraps to 0 in 32-bit arithmetic.
    std::vector<DamagedFile> files = {
        {"midi-tracklength-pastend.mid", MidiFile(0, 1, kTicksPerQuarter, {notes}, pastTheEnd)},
        {"midi-tracklength-ffffffff.mid", MidiFile(0, 1, kTicksPerQuarter, {notes}, kAllOnes32)},
        {"midi-tempo-0.mid", MidiFile(0, 1, kTicksPerQuarter, {Concat(tempoZero, NoteEvents())})},
        {"midi-runningstatus-nostatus.mid", MidiFile(0, 1, kTicksPerQuarter, {runningWithoutStatus})},
        {"midi-thousands-of-tracks.mid", MidiFile(1, kThousandsOfTracks, kTicksPerQuarter, ThousandsOfTracks())},
        {"midi-declares-65535-tracks.mid", MidiFile(1, kMaxTracks, kTicksPerQuarter, {NoteEvents()})},
        {"midi-endless-delta.mid", MidiFile(0, 1, kTicksPerQuarter, {endlessDelta})},
        {"midi-huge-meta.mid", MidiFile(0, 1, kTicksPerQuarter, {hugeMeta})},
        {"midi-huge-sysex.mid", MidiFile(0, 1, kTicksPerQuarter, {hugeSysEx})},
        {"midi-longest-delta.mid", MidiFile(0, 1, kTicksPerQuarter, {Concat(tempo, longestDelta)})},
        {"midi-slowest-tempo-longest-delta.mid", MidiFile(0, 1, 1, {Concat(slowestTempo, longestDelta)})},
        {"midi-no-end-of-track.mid", MidiFile(0, 1, kTicksPerQuarter, {noEndOfTrack})},
        {"midi-unknown-status.mid", MidiFile(0, 1, kTicksPerQuarter, {unknownStatus})},
        {"midi-tracklength-fffffff8.mid", MidiFile(0, 1, kTicksPerQuarter, {notes}, kAllOnes32 - 7)},
        {"midi-header-only.mid", MidiFile(0, 1, kTicksPerQuarter, {})},
        {"midi-division-0.mid", MidiFile(0, 1, 0, {NoteEvents()})},
        {"midi-empty-tracks.mid", MidiFile(1, 3, kTicksPerQuarter, {Bytes{}, Bytes{}, Bytes{}})},
    };
    // One status byte to a file, followed by an ordinary note, so trouble with one value shows
    // under its own name.
    for (const std::uint8_t status : std::array<std::uint8_t, 4>{0xF1, 0xF4, 0xF9, 0xFE}) {
        const Bytes lone{0x00, status, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x40, 0x00, 0xFF, 0x2F, 0x00};
        files.push_back({"midi-status-" + Hex(status) + ".mid", MidiFile(0, 1, kTicksPerQuarter, {lone})});
    }
    return files;
}

std::vector<DamagedFile> UnderWrongExtensions(const Bytes& clean, const std::string& extension,
                                              const std::vector<std::string>& otherExtensions)
{
    std::vector<DamagedFile> files;
    for (const auto& other : otherExtensions) {
        // Skips the medium's own extension, where the unchanged bytes would be a valid file. Pairs
        // such as MPG and MPEG have to be left out by the caller.
        if (other != extension) {
            files.push_back({extension + "-as." + other, clean});
        }
    }
    return files;
}

std::vector<DamagedFile> NonMediaFiles(const std::vector<std::string>& extensions)
{
    constexpr std::size_t kNoiseBytes = 4096;
    constexpr unsigned kNoiseSeed = 20260101;
    std::mt19937 random(kNoiseSeed);
    // Draws int and narrows afterwards, as uniform_int_distribution isn't defined for 8-bit types.
    // The noise is made once, so the files differ in their extension alone.
    std::uniform_int_distribution<int> byte(0, 255);
    Bytes noise(kNoiseBytes);
    for (auto& b : noise) {
        b = static_cast<std::uint8_t>(byte(random));
    }
    std::vector<DamagedFile> files;
    for (const auto& extension : extensions) {
        files.push_back({"text-as." + extension, FromText("This is a note, not a medium.\n")});
        files.push_back({"noise-as." + extension, noise});
        files.push_back({"onebyte-as." + extension, Bytes{0x52}});
    }
    return files;
}

}  // namespace sonvara::reliability
