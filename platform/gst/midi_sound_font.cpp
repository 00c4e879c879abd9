/*
 * Gives fluidsynth a soundfont cut down to what one tune plays, without writing a new file.
 * ProgramsOfTune gathers the programs and keys from the events, NarrowPresetData copies the
 * presets, zones and instruments they need, and NarrowFile records where the new preset list
 * replaces the old one. The loader callbacks then serve a joined view: RIFF header and list from
 * memory, the rest, samples included, from the original file. MidiSoundFont enters that view in
 * gNarrowedFiles under a name of its own before loading and removes it when destroyed; when
 * narrowing or its load fails, it loads the original path instead.
 */
#include "midi_sound_font.h"

#include "fluid_synth_api.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace sonvara::gst {
namespace {

constexpr std::uint8_t kProgramChangeStatus = 0xC0;
constexpr std::uint8_t kNoteOnStatus = 0x90;
constexpr std::size_t kChunkHeaderBytes = 8;
constexpr std::size_t kListTypeBytes = 4;
constexpr std::size_t kRiffHeadBytes = kChunkHeaderBytes + kListTypeBytes;  // "RIFF", size, "sfbk"
// The General MIDI soundfont's preset list is some 200 kB; a larger one is not narrowed.
constexpr std::uint32_t kLargestPresetListBytes = 4 * 1024 * 1024;

// The generators that link a zone to the level below it.
constexpr std::uint16_t kInstrumentGenerator = 41;
constexpr std::uint16_t kSampleGenerator = 53;
constexpr std::uint16_t kKeyRangeGenerator = 43;

// The record layouts as the soundfont stores them: the Bytes constants are the strides from record
// to record, the At constants the offsets of 16-bit fields within one.
constexpr std::size_t kPresetHeaderBytes = 38;
constexpr std::size_t kPresetNumberAt = 20;
constexpr std::size_t kPresetBankAt = 22;
constexpr std::size_t kPresetBagAt = 24;
constexpr std::size_t kInstrumentHeaderBytes = 22;
constexpr std::size_t kInstrumentBagAt = 20;
constexpr std::size_t kBagBytes = 4;
constexpr std::size_t kModulatorBytes = 10;
constexpr std::size_t kGeneratorBytes = 4;
constexpr std::size_t kSampleHeaderBytes = 46;

// Low byte first: 34 12 reads as 0x1234. The caller makes sure that both bytes exist.
std::uint16_t LittleEndian16(MidiBytes bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::uint32_t LittleEndian32(MidiBytes bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void PutLittleEndian16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value)
{
    out[at] = static_cast<std::uint8_t>(value);
    out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void AppendLittleEndian32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool HasTag(MidiBytes bytes, std::size_t at, std::string_view tag)
{
    // The size test comes first, so bytes too short for the tag give false and are not read past
    // their end.
    return bytes.size() >= at + tag.size() && std::memcmp(bytes.data() + at, tag.data(), tag.size()) == 0;
}

// The records of one chunk of the preset list; the last is its terminal record.
struct Records {
    // A view into the list's body, which has to outlive the records.
    MidiBytes bytes;
    std::size_t recordBytes = 0;

    // Counts the terminal record too: the usable records are those below Count() - 1.
    std::size_t Count() const { return bytes.size() / recordBytes; }
    MidiBytes At(std::size_t index) const { return bytes.subspan(index * recordBytes, recordBytes); }
    std::uint16_t Field(std::size_t index, std::size_t at) const { return LittleEndian16(At(index), at); }
};

// One level of the preset list: its headers (presets or instruments) and their zones.
struct Level {
    Records headers;
    std::size_t bagAt = 0;  // where a header holds the index of its first zone
    Records bags;
    Records modulators;
    Records generators;
};

struct PresetList {
    Level presets;
    Level instruments;
    Records samples;
};

struct Span {
    std::size_t first = 0;
    std::size_t end = 0;
};

// The indices [first, end) that record `index` and the next one give in the
// field at `at`: nothing when they run backwards or past the last record of `into`.
std::optional<Span> SpanOf(const Records& records, std::size_t index, std::size_t at, const Records& into)
{
    // A record stores just where its span starts; the end is the start given by the next record.
    // `index` must therefore lie before the terminal record.
    const Span span{records.Field(index, at), records.Field(index + 1, at)};
    // The end may be the index of the terminal record but not beyond: of 10 records, 9 is the
    // highest end accepted. Equal first and end make an empty span.
    if (span.first > span.end || span.end >= into.Count()) return std::nullopt;
    return span;
}

struct ChunkInfo {
    std::string_view id;
    std::size_t recordBytes;
};
// The order matters: ReadPresetList picks its results by position in this table, and
// NarrowPresetData writes its chunk bodies in the same order.
constexpr std::array<ChunkInfo, 9> kPresetChunks{{{"phdr", kPresetHeaderBytes},
                                                  {"pbag", kBagBytes},
                                                  {"pmod", kModulatorBytes},
                                                  {"pgen", kGeneratorBytes},
                                                  {"inst", kInstrumentHeaderBytes},
                                                  {"ibag", kBagBytes},
                                                  {"imod", kModulatorBytes},
                                                  {"igen", kGeneratorBytes},
                                                  {"shdr", kSampleHeaderBytes}}};

std::optional<PresetList> ReadPresetList(MidiBytes body)
{
    std::array<std::optional<Records>, kPresetChunks.size()> found;
    // The length test below keeps `at` within the body, so this unsigned subtraction cannot wrap.
    // Chunks with an unknown tag are stepped over, and of two with the same tag the later one
    // counts.
    for (std::size_t at = 0; body.size() - at >= kChunkHeaderBytes;) {
        const std::uint32_t length = LittleEndian32(body, at + 4);
        if (length > body.size() - at - kChunkHeaderBytes) return std::nullopt;
        for (std::size_t i = 0; i < kPresetChunks.size(); ++i)
            if (HasTag(body, at, kPresetChunks[i].id))
                found[i] = Records{body.subspan(at + kChunkHeaderBytes, length), kPresetChunks[i].recordBytes};
        at += kChunkHeaderBytes + length;
    }
    // All nine chunks must be there, in whole records and with at least the terminal one. The code
    // after this relies on it wherever it takes Count() - 1.
    for (const auto& records : found)
        if (!records || records->bytes.size() % records->recordBytes != 0 || records->Count() == 0) return std::nullopt;
    return PresetList{{*found[0], kPresetBagAt, *found[1], *found[2], *found[3]},
                      {*found[4], kInstrumentBagAt, *found[5], *found[6], *found[7]},
                      *found[8]};
}

// One zone of a header: its bag, the amounts of its `link` generators (none
// for a global zone) and the keys its key range holds.
struct Zone {
    std::size_t bag = 0;
    std::vector<std::uint16_t> links;
    // A zone without a key range sounds on every key.
    std::bitset<kMidiKeys> keys = std::bitset<kMidiKeys>().set();
};

// A key range as its generator's amount gives it, low key first; one that runs
// backwards holds every key, so that its zone is never the one left out.
std::bitset<kMidiKeys> KeysInRange(std::uint16_t amount)
{
    // The low byte is the lowest key, the high byte the highest: 0x483C holds the keys 60 to 72.
    // The highest is capped at the last key, because bitset::set throws beyond it.
    const std::size_t lowest = amount & 0xFF;
    const std::size_t highest = std::min<std::size_t>(amount >> 8, kMidiKeys - 1);
    std::bitset<kMidiKeys> keys;
    if (lowest > highest) return keys.set();
    for (std::size_t key = lowest; key <= highest; ++key) keys.set(key);
    return keys;
}

// The zones of header `index`, each link below `limit`: nothing when a zone or
// an amount lies outside its chunk.
std::optional<std::vector<Zone>> ZonesOf(const Level& level, std::size_t index, std::uint16_t link, std::size_t limit)
{
    // Fails for a header whose zones run outside the bag chunk. `index` must not be the terminal
    // header, which has no next record to end its span.
    const auto bags = SpanOf(level.headers, index, level.bagAt, level.bags);
    if (!bags) return std::nullopt;
    std::vector<Zone> zones;
    for (std::size_t bag = bags->first; bag < bags->end; ++bag) {
        const auto generators = SpanOf(level.bags, bag, 0, level.generators);
        // A bag holds the index of its first generator at 0 and of its first modulator at 2. The
        // modulator span is not used here, but checking it lets CopyLevel index the same records
        // without tests of its own.
        if (!generators || !SpanOf(level.bags, bag, 2, level.modulators)) return std::nullopt;
        Zone zone;
        zone.bag = bag;
        for (std::size_t g = generators->first; g < generators->end; ++g) {
            const std::uint16_t type = level.generators.Field(g, 0);
            const std::uint16_t amount = level.generators.Field(g, 2);
            if (type == kKeyRangeGenerator) zone.keys = KeysInRange(amount);
            if (type != link) continue;
            // `limit` is the index of the terminal record below, so a link equal to it already
            // points at no real instrument or sample.
            if (amount >= limit) return std::nullopt;
            zone.links.push_back(amount);
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

// The bags of the zones that sound one of `keys`. fluidsynth takes a first
// zone without a link for the global zone and leaves out any later one, so the
// first stays and the later go: a later one kept would become the global zone
// once the zones before it were left out.
std::vector<std::size_t> ZonesOfKeys(const std::vector<Zone>& zones, const std::bitset<kMidiKeys>& keys)
{
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const bool global = zones[i].links.empty();
        // A first zone without links stays whatever its keys are, since its generators apply to
        // the zones after it. A zone with links stays when it shares at least one key with the
        // tune.
        if (global ? i == 0 : (zones[i].keys & keys).any()) kept.push_back(zones[i].bag);
    }
    return kept;
}

struct LevelChunks {
    std::vector<std::uint8_t> headers, bags, modulators, generators;
};

void Append(std::vector<std::uint8_t>& out, MidiBytes record) { out.insert(out.end(), record.begin(), record.end()); }

// Writes where a zone's records begin, so it has to be called before the zone's generators and
// modulators are appended.
void AppendBag(std::vector<std::uint8_t>& bags, std::size_t generators, std::size_t modulators)
{
    const std::size_t at = bags.size();
    bags.resize(at + kBagBytes);
    PutLittleEndian16(bags, at, static_cast<std::uint16_t>(generators));
    PutLittleEndian16(bags, at + 2, static_cast<std::uint16_t>(modulators));
}

// A header of a level kept, with the bags of the zones it keeps.
struct KeptHeader {
    std::size_t index = 0;
    std::vector<std::size_t> bags;
};

// The headers `kept` of `level` (checked by ZonesOf) with the zones they keep,
// in order, and the terminal records; each `link` generator's amount goes
// through `relink`.
LevelChunks CopyLevel(const Level& level, const std::vector<KeptHeader>& kept, std::uint16_t link,
                      const std::map<std::uint16_t, std::uint16_t>& relink)
{
    LevelChunks out;
    // Copies a header and points it at the next bag to be written, so it has to run before the
    // header's own bags are appended. With two headers keeping 3 and 2 zones, the indices are 0
    // and 3, and the terminal header gets 5.
    const auto appendHeader = [&](std::size_t index) {
        const std::size_t at = out.headers.size();
        Append(out.headers, level.headers.At(index));
        PutLittleEndian16(out.headers, at + level.bagAt, static_cast<std::uint16_t>(out.bags.size() / kBagBytes));
    };
    for (const KeptHeader& header : kept) {
        appendHeader(header.index);
        for (const std::size_t bag : header.bags) {
            AppendBag(out.bags, out.generators.size() / kGeneratorBytes, out.modulators.size() / kModulatorBytes);
            for (std::size_t g = level.bags.Field(bag, 0); g < level.bags.Field(bag + 1, 0); ++g) {
                const std::size_t at = out.generators.size();
                Append(out.generators, level.generators.At(g));
                // The amount is looked up first, but the generator is changed just when its type
                // is `link`, as other generators may hold the same number by chance. A link
                // missing from `relink` keeps its amount.
                if (const auto found = relink.find(level.generators.Field(g, 2));
                    level.generators.Field(g, 0) == link && found != relink.end())
                    PutLittleEndian16(out.generators, at + 2, found->second);
            }
            for (std::size_t m = level.bags.Field(bag, 2); m < level.bags.Field(bag + 1, 2); ++m)
                Append(out.modulators, level.modulators.At(m));
        }
    }
    // The terminal header and bag carry the final counts, which end the spans of the last kept
    // header and zone. The terminal modulator and generator follow after that, outside every zone.
    appendHeader(level.headers.Count() - 1);
    AppendBag(out.bags, out.generators.size() / kGeneratorBytes, out.modulators.size() / kModulatorBytes);
    Append(out.modulators, level.modulators.At(level.modulators.Count() - 1));
    Append(out.generators, level.generators.At(level.generators.Count() - 1));
    return out;
}

// Writes no pad byte: each record size in kPresetChunks is even, so a body of whole records is
// too.
void AppendChunk(std::vector<std::uint8_t>& out, std::string_view id, MidiBytes body)
{
    out.insert(out.end(), id.begin(), id.end());
    AppendLittleEndian32(out, static_cast<std::uint32_t>(body.size()));
    Append(out, body);
}

// The narrowed soundfont as fluidsynth's loader reads it: the original file
// with its preset list replaced.
struct NarrowedFile {
    std::string path;
    std::uint64_t originalBytes = 0;
    std::uint64_t listStart = 0;  // the original preset list chunk, its header included
    std::uint64_t listEnd = 0;
    std::array<std::uint8_t, kChunkHeaderBytes> riffHeader{};
    std::vector<std::uint8_t> list;  // the narrowed preset list chunk

    // The length fluidsynth sees. An original of 1000 bytes whose list fills 600 to 900, replaced
    // by a list of 100 bytes, comes to 800.
    std::uint64_t Bytes() const { return originalBytes - (listEnd - listStart) + list.size(); }
};

struct OpenNarrowedFile {
    // Keeps the narrowed file alive while this handle is open, even after its name has left
    // gNarrowedFiles.
    std::shared_ptr<const NarrowedFile> file;
    int fd = -1;
    std::uint64_t position = 0;
};

// Guards the map alone. The files in it are const, so the read callbacks use them without the
// lock.
std::mutex gNarrowedFilesMutex;
std::map<std::string, std::shared_ptr<const NarrowedFile>> gNarrowedFiles;  // by the name fluidsynth is given

bool ReadFileAt(int fd, std::uint64_t offset, std::uint8_t* into, std::size_t count)
{
    while (count > 0) {
        // pread may return fewer bytes than asked for, so the loop goes on from where it stopped.
        // It leaves the descriptor's own offset alone. Reaching the end of the file early counts
        // as a failure.
        const ssize_t got = ::pread(fd, into, count, static_cast<off_t>(offset));
        if (got <= 0) return false;
        into += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Reads from where `open` stands as far as the part of the file it stands in goes.
bool ReadPart(OpenNarrowedFile& open, std::uint8_t*& into, std::size_t& count)
{
    const NarrowedFile& file = *open.file;
    const std::uint64_t at = open.position;
    // Where the narrowed list ends in the joined view; file.listEnd is where the old one ended in
    // the original.
    const std::uint64_t listEnd = file.listStart + file.list.size();
    const auto take = [&](std::uint64_t partEnd) {
        return static_cast<std::size_t>(std::min<std::uint64_t>(count, partEnd - at));
    };
    std::size_t taken = 0;
    // Four parts follow one another: the new RIFF header, the original up to its list, the new
    // list, and the original after its old list. Up to listStart, offsets are the same in the view
    // and in the original.
    if (at < file.riffHeader.size()) {
        taken = take(file.riffHeader.size());
        std::memcpy(into, file.riffHeader.data() + at, taken);
    } else if (at < file.listStart) {
        taken = take(file.listStart);
        if (!ReadFileAt(open.fd, at, into, taken)) return false;
    } else if (at < listEnd) {
        taken = take(listEnd);
        std::memcpy(into, file.list.data() + (at - file.listStart), taken);
    } else {
        taken = count;
        // Behind the list, the offset shifts by the difference in list size. With the old list at
        // 600 to 900 and a new one of 100 bytes, position 750 reads the original at 950.
        if (!ReadFileAt(open.fd, at - listEnd + file.listEnd, into, taken)) return false;
    }
    // Moves the caller's pointer and count along with the position, so that ReadNarrowed can call
    // again for the next part.
    open.position += taken;
    into += taken;
    count -= taken;
    return true;
}

void* OpenNarrowed(const char* name)
{
    std::shared_ptr<const NarrowedFile> file;
    {
        const std::lock_guard lock(gNarrowedFilesMutex);
        const auto found = gNarrowedFiles.find(name);
        // A name not in the map, such as the plain path of the fallback load, is declined here.
        if (found == gNarrowedFiles.end()) return nullptr;
        // The copied pointer lets the lock go before the file is opened, and keeps the entry alive
        // should it be erased meanwhile.
        file = found->second;
    }
    const int fd = ::open(file->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return new OpenNarrowedFile{std::move(file), fd, 0};
}

int ReadNarrowed(void* buffer, fluid_long_long_t count, void* handle)
{
    auto& open = *static_cast<OpenNarrowedFile*>(handle);
    // The position cannot pass the end, because SeekNarrowed and this test both hold it there, so
    // the subtraction does not wrap. A read that asks for more than is left fails before it copies
    // anything.
    if (count < 0 || static_cast<std::uint64_t>(count) > open.file->Bytes() - open.position) return FLUID_FAILED;
    auto* into = static_cast<std::uint8_t*>(buffer);
    auto left = static_cast<std::size_t>(count);
    // One read may cross from part to part; each pass takes at least one byte.
    while (left > 0)
        if (!ReadPart(open, into, left)) return FLUID_FAILED;
    return FLUID_OK;
}

int SeekNarrowed(void* handle, fluid_long_long_t offset, int origin)
{
    auto& open = *static_cast<OpenNarrowedFile*>(handle);
    const auto bytes = static_cast<fluid_long_long_t>(open.file->Bytes());
    fluid_long_long_t from = 0;
    if (origin == SEEK_CUR) from = static_cast<fluid_long_long_t>(open.position);
    else if (origin == SEEK_END) from = bytes;
    else if (origin != SEEK_SET) return FLUID_FAILED;
    // Compared without adding first, so a huge offset cannot overflow. In a view of 800 bytes,
    // -100 from SEEK_END lands at 700 and +1 fails; the end itself is a valid position.
    if (offset < -from || offset > bytes - from) return FLUID_FAILED;
    open.position = static_cast<std::uint64_t>(from + offset);
    return FLUID_OK;
}

fluid_long_long_t TellNarrowed(void* handle)
{
    return static_cast<fluid_long_long_t>(static_cast<OpenNarrowedFile*>(handle)->position);
}

int CloseNarrowed(void* handle)
{
    const auto* open = static_cast<OpenNarrowedFile*>(handle);
    ::close(open->fd);
    // Ends the handle that OpenNarrowed created, and with it this handle's share in the narrowed
    // file.
    delete open;
    return FLUID_OK;
}

// Where the preset list chunk of the soundfont in `fd` lies, and its body.
struct FoundPresetList {
    std::uint64_t fileBytes = 0;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::vector<std::uint8_t> body;
};

std::optional<FoundPresetList> FindPresetList(int fd)
{
    const off_t size = ::lseek(fd, 0, SEEK_END);
    std::array<std::uint8_t, kRiffHeadBytes> head{};
    // A failed lseek returns -1 and is caught by the size test as well.
    if (size < static_cast<off_t>(head.size()) || !ReadFileAt(fd, 0, head.data(), head.size()) ||
        !HasTag(head, 0, "RIFF") || !HasTag(head, kChunkHeaderBytes, "sfbk"))
        return std::nullopt;
    const auto bytes = static_cast<std::uint64_t>(size);
    // Walks the top-level chunks. `at` moves to an `end` already checked against the file size, so
    // the subtraction cannot wrap.
    for (std::uint64_t at = kRiffHeadBytes; bytes - at >= kRiffHeadBytes;) {
        std::array<std::uint8_t, kRiffHeadBytes> chunk{};
        if (!ReadFileAt(fd, at, chunk.data(), chunk.size())) return std::nullopt;
        const std::uint32_t length = LittleEndian32(chunk, 4);
        // A chunk of odd length is followed by a pad byte that its length leaves out: length 7
        // takes 8 + 7 + 1 = 16 bytes. The sum is made in 64 bits, so a length near the 32-bit
        // limit does not wrap.
        const std::uint64_t end = at + kChunkHeaderBytes + length + (length & 1);
        if (end > bytes) return std::nullopt;
        if (HasTag(chunk, 0, "LIST") && HasTag(chunk, kChunkHeaderBytes, "pdta") && length >= kListTypeBytes &&
            length <= kLargestPresetListBytes) {
            // The length in the chunk header counts the "pdta" type as well; the body kept here
            // starts after it.
            FoundPresetList found{bytes, at, end, std::vector<std::uint8_t>(length - kListTypeBytes)};
            if (!ReadFileAt(fd, at + kRiffHeadBytes, found.body.data(), found.body.size())) return std::nullopt;
            return found;
        }
        at = end;
    }
    return std::nullopt;
}

std::shared_ptr<const NarrowedFile> NarrowFile(const std::string& path, const MidiPrograms& programs)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    const auto found = FindPresetList(fd);
    ::close(fd);
    if (!found) return nullptr;
    const auto body = NarrowPresetData(found->body, programs);
    if (!body) return nullptr;
    auto file = std::make_shared<NarrowedFile>();
    // OpenNarrowed opens this path anew for each handle. The offsets below hold as long as the
    // file there stays as it was read.
    file->path = path;
    file->originalBytes = found->fileBytes;
    file->listStart = found->start;
    file->listEnd = found->end;
    file->list.insert(file->list.end(), {'L', 'I', 'S', 'T'});
    AppendLittleEndian32(file->list, static_cast<std::uint32_t>(kListTypeBytes + body->size()));
    file->list.insert(file->list.end(), {'p', 'd', 't', 'a'});
    Append(file->list, *body);
    std::vector<std::uint8_t> riff{'R', 'I', 'F', 'F'};
    // The RIFF size counts all but its own 8-byte header. It depends on Bytes(), so the list has
    // to be complete by now.
    AppendLittleEndian32(riff, static_cast<std::uint32_t>(file->Bytes() - kChunkHeaderBytes));
    std::copy(riff.begin(), riff.end(), file->riffHeader.begin());
    return file;
}

std::string NewNarrowedName(const std::string& path)
{
    // The count sets apart two narrowings of the same path, which may be cut for different tunes
    // and live side by side.
    static std::atomic<unsigned> count{0};
    return path + "#narrowed-" + std::to_string(++count);
}

}  // namespace

MidiPrograms ProgramsOfTune(const MidiFileLayout& layout)
{
    std::bitset<kMidiPrograms> melodicChannels;
    std::bitset<kMidiPrograms> drumChannel;
    std::bitset<kMidiKeys> keys;
    std::bitset<kMidiKeys> drumKeys;
    bool drumsPlayed = false;
    bool anySysEx = false;
    for (const MidiBytes track : layout.tracks) {
        ForEachMidiEvent(track, [&](const MidiEvent& event) {
            // SysEx messages can turn other channels into drum channels. Once a tune holds one,
            // programs and keys are no longer split by channel below.
            if (event.status == kMidiSysExStatus || event.status == kMidiSysExContinuationStatus) anySysEx = true;
            if (event.status >= kMidiSysExStatus) return;
            const bool onDrumChannel = (event.status & 0x0F) == kMidiDrumChannel;
            // Any channel message on the drum channel counts, not just a note.
            drumsPlayed = drumsPlayed || onDrumChannel;
            if ((event.status & 0xF0) == kNoteOnStatus && !event.data.empty()) {
                // A note-on of velocity 0 adds its key too, which can widen the set but not lose a
                // key that is played.
                keys.set(event.data[0] & 0x7F);
                if (onDrumChannel) drumKeys.set(event.data[0] & 0x7F);
            }
            if ((event.status & 0xF0) != kProgramChangeStatus || event.data.empty()) return;
            (onDrumChannel ? drumChannel : melodicChannels).set(event.data[0] & 0x7F);
        });
    }
    MidiPrograms programs;
    programs.melodic = melodicChannels | drumChannel;
    // Program 0 is what a channel plays before its first program change. Without SysEx, program 40
    // on a melodic channel and 16 on the drum channel give melodic 0, 16 and 40, and drumKits 0
    // and 16.
    programs.melodic.set(0);
    if (anySysEx) programs.drumKits = programs.melodic;
    else if (drumsPlayed) programs.drumKits = drumChannel.set(0);
    programs.melodicKeys = keys;
    programs.drumKitKeys = anySysEx ? keys : drumKeys;
    return programs;
}

std::optional<std::vector<std::uint8_t>> NarrowPresetData(MidiBytes presetData, const MidiPrograms& programs)
{
    const auto list = ReadPresetList(presetData);
    if (!list) return std::nullopt;
    const Level& presets = list->presets;
    const Level& instruments = list->instruments;
    // Leaves out the terminal record, so that no zone can link to it.
    const std::size_t instrumentCount = instruments.headers.Count() - 1;
    std::vector<KeptHeader> keptPresets;
    std::map<std::uint16_t, std::bitset<kMidiKeys>> instrumentKeys;  // by the original index
    for (std::size_t preset = 0; preset + 1 < presets.headers.Count(); ++preset) {
        const std::uint16_t bank = presets.headers.Field(preset, kPresetBankAt);
        if (!programs.Selects(bank, presets.headers.Field(preset, kPresetNumberAt))) continue;
        const auto zones = ZonesOf(presets, preset, kInstrumentGenerator, instrumentCount);
        if (!zones) return std::nullopt;
        const auto& keys = bank == kDrumKitBank ? programs.drumKitKeys : programs.melodicKeys;
        keptPresets.push_back({preset, ZonesOfKeys(*zones, keys)});
        for (const Zone& zone : *zones)
            for (const std::uint16_t instrument : zone.links) instrumentKeys[instrument] |= zone.keys & keys;
    }
    std::vector<KeptHeader> keptInstruments;
    std::map<std::uint16_t, std::uint16_t> newInstrument;  // by the original index
    for (const auto& [instrument, keys] : instrumentKeys) {
        // No kept zone links to such an instrument. Those that a kept zone does link have a key
        // here and so get a new index, which leaves no old index in the copied presets.
        if (keys.none()) continue;
        const auto zones = ZonesOf(instruments, instrument, kSampleGenerator, list->samples.Count() - 1);
        if (!zones) return std::nullopt;
        // The new index is the place the instrument is about to take in keptInstruments, so the
        // two lines belong together. Of the originals 4, 9 and 12 with 9 dropped, 4 becomes 0 and
        // 12 becomes 1.
        newInstrument.emplace(instrument, static_cast<std::uint16_t>(keptInstruments.size()));
        keptInstruments.push_back({instrument, ZonesOfKeys(*zones, keys)});
    }
    const LevelChunks presetChunks = CopyLevel(presets, keptPresets, kInstrumentGenerator, newInstrument);
    // Nothing to relink: the sample headers are written back whole, so the sample indices stay
    // valid.
    const LevelChunks instrumentChunks = CopyLevel(instruments, keptInstruments, kSampleGenerator, {});
    std::vector<std::uint8_t> out;
    const std::array<MidiBytes, kPresetChunks.size()> bodies{
        presetChunks.headers,        presetChunks.bags,           presetChunks.modulators,
        presetChunks.generators,     instrumentChunks.headers,    instrumentChunks.bags,
        instrumentChunks.modulators, instrumentChunks.generators, list->samples.bytes};
    for (std::size_t i = 0; i < bodies.size(); ++i) AppendChunk(out, kPresetChunks[i].id, bodies[i]);
    return out;
}

MidiSoundFont::MidiSoundFont(const FluidSynthApi& fluid, fluid_settings_t* settings, fluid_synth_t* synth,
                             const std::string& path, const MidiPrograms& programs)
{
    if (!LoadNarrowed(fluid, settings, synth, path, programs)) fluid.fluid_synth_sfload(synth, path.c_str(), 1);
}

bool MidiSoundFont::LoadNarrowed(const FluidSynthApi& fluid, fluid_settings_t* settings, fluid_synth_t* synth,
                                 const std::string& path, const MidiPrograms& programs)
{
    auto file = NarrowFile(path, programs);
    fluid_sfloader_t* loader = file ? fluid.new_fluid_defsfloader(settings) : nullptr;
    if (!loader) return false;
    // Replaces the default loader's file access but leaves the parsing to it, so it reads the
    // joined view like a file on disk.
    fluid.fluid_sfloader_set_callbacks(loader, OpenNarrowed, ReadNarrowed, SeekNarrowed, TellNarrowed, CloseNarrowed);
    // From here on the synth owns the loader and frees it.
    fluid.fluid_synth_add_sfloader(synth, loader);
    m_name = NewNarrowedName(path);
    {
        // The entry must be in place before the load, whose open callback looks it up. The lock
        // must be gone by then: OpenNarrowed takes the same mutex, and holding it across the load
        // would deadlock.
        const std::lock_guard lock(gNarrowedFilesMutex);
        gNarrowedFiles.emplace(m_name, std::move(file));
    }
    if (fluid.fluid_synth_sfload(synth, m_name.c_str(), 1) != FLUID_FAILED) return true;
    const std::lock_guard lock(gNarrowedFilesMutex);
    gNarrowedFiles.erase(m_name);
    // An empty name tells the destructor that there is no entry to remove.
    m_name.clear();
    return false;
}

MidiSoundFont::~MidiSoundFont()
{
    if (m_name.empty()) return;
    const std::lock_guard lock(gNarrowedFilesMutex);
    // Handles still open keep their own share of the file, but the name can no longer be opened.
    // This object therefore has to live as long as fluidsynth may open it.
    gNarrowedFiles.erase(m_name);
}

}  // namespace sonvara::gst
