// The soundfont narrowed to the programs a tune can select: the presets kept
// are exactly those, every tune sounds the same to the sample as with the whole
// soundfont (real tunes, late program changes, banks the soundfont lacks, drum
// kits), and a damaged preset list is refused rather than read.
#include "midi_sound_font.h"
#include "fluid_synth_api.h"
#include "midi_file.h"
#include "midi_song.h"
#include "midi_source.h"

#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

using namespace sonvara::gst;
namespace fs = std::filesystem;

using Bytes = std::vector<std::uint8_t>;

// Listed in scripts/install-deps.sh: its absence is a failure, not a skip.
constexpr const char* kCorpusFileList = "/var/lib/dpkg/info/openttd-openmsx.list";
constexpr int kRateHz = 44100;
// Matches FluidSynth's default internal block of 64 frames. A window of 44100 frames is not a
// whole number of blocks, so Render() runs 690 of them, 44160 frames, for each tick.
constexpr int kBlockFrames = 64;
constexpr int kWindowFrames = kRateHz;
// Low enough for a quiet tune to pass, and above zero so that two silent renderings are not taken
// for a match.
constexpr float kSoundingPeak = 0.01f;

// The highest byte goes first: with `bytes` at 4 the shifts are 24, 16, 8 and 0. Bits above the
// bytes asked for are dropped.
void PutBigEndian(Bytes& out, std::uint32_t value, int bytes)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A format 0 file of `events` at 480 ticks a quarter and 120 beats a minute.
struct TimedEvent {
    // Ticks since the event before it, not since the start, which is why lists of events can
    // simply be put end to end.
    std::uint32_t delta = 0;
    Bytes message;
};

Bytes MidiFileOf(const std::vector<TimedEvent>& events)
{
    Bytes track;
    for (const TimedEvent& event : events) {
        // A delta is written seven bits a byte, highest group first, with the top bit set on every
        // byte but the last. 480 is 0x1E0: the low group gives 0x60, the rest is 3 and goes in
        // front as 0x83, so the bytes are 83 60. A delta of 0 still takes its one byte.
        Bytes delta{static_cast<std::uint8_t>(event.delta & 0x7F)};
        for (std::uint32_t rest = event.delta >> 7; rest > 0; rest >>= 7)
            delta.insert(delta.begin(), static_cast<std::uint8_t>(0x80 | (rest & 0x7F)));
        track.insert(track.end(), delta.begin(), delta.end());
        track.insert(track.end(), event.message.begin(), event.message.end());
    }
    // The end-of-track event comes at the tick of the last event. It has to be in the track before
    // the length is taken below, as the chunk's length counts it.
    track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
    // Format 0, one track, and a division of 0x01E0, which is 480 ticks a quarter. No tempo event
    // is written, so the MIDI default of 120 beats a minute holds.
    Bytes file{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0, 'M', 'T', 'r', 'k'};
    PutBigEndian(file, static_cast<std::uint32_t>(track.size()), 4);
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

// Four quarter notes of `key` on `channel`, from now on.
std::vector<TimedEvent> Notes(std::uint8_t channel, std::uint8_t key)
{
    // Each release comes 480 ticks after its strike and the next strike at the same tick, so the
    // four notes fill 1920 ticks, two seconds. The channel is put into the status byte's low four
    // bits and must be 0 to 15.
    std::vector<TimedEvent> notes;
    for (int i = 0; i < 4; ++i) {
        notes.push_back({0, {static_cast<std::uint8_t>(0x90 | channel), key, 100}});
        notes.push_back({480, {static_cast<std::uint8_t>(0x80 | channel), key, 0}});
    }
    return notes;
}

// Since deltas are relative, each part starts at the tick where the part before it ended.
std::vector<TimedEvent> Joined(std::initializer_list<std::vector<TimedEvent>> parts)
{
    std::vector<TimedEvent> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One FluidSynth synth and player rendering a tune into memory, with no audio driver. Two of them
// given the same tune and the same ticks can be compared sample by sample.
class Synth {
public:
    // `narrowed` to the programs of `tune`, or the whole soundfont.
    Synth(const Bytes& tune, bool narrowed) : m_settings(new_fluid_settings())
    {
        // The settings must be in place before the synth, the soundfont and the player are made
        // from them. With dynamic loading, a preset's samples are read when a channel selects it
        // rather than all at once.
        fluid_settings_setint(m_settings, "synth.dynamic-sample-loading", 1);
        // The player's clock counts rendered samples instead of system time, so events fall on the
        // same frames however fast the machine renders. Exact comparison depends on it.
        fluid_settings_setstr(m_settings, "player.timing-source", "sample");
        fluid_settings_setnum(m_settings, "synth.sample-rate", kRateHz);
        m_synth = new_fluid_synth(m_settings);
        const auto layout = ReadMidiLayout(tune);
        // A tune whose layout cannot be read gets the whole soundfont even when narrowing was
        // asked for. SoundFont() is then null, which ExpectSoundsAsWhole() checks before it
        // compares.
        if (narrowed && layout)
            m_soundFont = std::make_unique<MidiSoundFont>(*FluidSynth(), m_settings, m_synth, kSoundFontPath,
                                                          ProgramsOfTune(*layout));
        else fluid_synth_sfload(m_synth, kSoundFontPath, 1);
        m_player = new_fluid_player(m_synth);
        fluid_player_add_mem(m_player, tune.data(), tune.size());
        fluid_player_play(m_player);
    }
    ~Synth()
    {
        // The player goes before the synth it drives, and the synth before the soundfont object
        // made for it. The explicit reset is needed because members are destroyed only after this
        // body, when the settings would already be gone.
        delete_fluid_player(m_player);
        delete_fluid_synth(m_synth);
        m_soundFont.reset();
        delete_fluid_settings(m_settings);
    }
    // A copy would delete the same FluidSynth handles a second time.
    Synth(const Synth&) = delete;
    Synth& operator=(const Synth&) = delete;

    const MidiSoundFont* SoundFont() const { return m_soundFont.get(); }

    // The sound of kWindowFrames from each of `ticks`, reached by a seek.
    std::vector<float> Render(const std::vector<std::uint32_t>& ticks)
    {
        std::vector<float> sound;
        std::vector<float> left(kBlockFrames), right(kBlockFrames);
        for (const std::uint32_t tick : ticks) {
            // Tick 0 means no seek at all, so it stands for the start only as the first of
            // `ticks`, while the player has not moved yet.
            if (tick > 0) fluid_player_seek(m_player, static_cast<int>(tick));
            // A short tune may have ended within the window before. The player must be started
            // again, or the window after the seek would hold no new notes.
            if (fluid_player_get_status(m_player) != FLUID_PLAYER_PLAYING) fluid_player_play(m_player);
            for (int frames = 0; frames < kWindowFrames; frames += kBlockFrames) {
                fluid_synth_write_float(m_synth, kBlockFrames, left.data(), 0, 1, right.data(), 0, 1);
                // The sound is kept as 64 left samples, then 64 right, block after block. It is
                // not interleaved as a player would want it, but both renderings share the layout,
                // which is enough to compare them.
                sound.insert(sound.end(), left.begin(), left.end());
                sound.insert(sound.end(), right.begin(), right.end());
            }
        }
        return sound;
    }

    // Bank and program of every preset of the soundfont loaded.
    std::set<std::pair<int, int>> Presets() const
    {
        std::set<std::pair<int, int>> presets;
        // Index 0 is the top of the synth's soundfont stack, and the constructor loads just one.
        // If loading failed there is none, and the set stays empty.
        fluid_sfont_t* sfont = fluid_synth_get_sfont(m_synth, 0);
        if (!sfont) return presets;
        fluid_sfont_iteration_start(sfont);
        while (fluid_preset_t* preset = fluid_sfont_iteration_next(sfont))
            presets.emplace(fluid_preset_get_banknum(preset), fluid_preset_get_num(preset));
        return presets;
    }

private:
    fluid_settings_t* m_settings;
    fluid_synth_t* m_synth = nullptr;
    fluid_player_t* m_player = nullptr;
    // Null when the whole soundfont was loaded straight into the synth.
    std::unique_ptr<MidiSoundFont> m_soundFont;
};

float Peak(const std::vector<float>& sound)
{
    float peak = 0;
    for (const float sample : sound) peak = std::max(peak, std::abs(sample));
    return peak;
}

// The first sample where two renderings part, or their common length.
std::size_t FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    // The search stops at the end of the shorter rendering, so the result equals a.size() when `b`
    // begins with all of `a`. Renderings of the same ticks have the same length, which makes that
    // result mean equality.
    const auto [left, right] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(left - a.begin());
}

std::vector<std::uint32_t> StartMiddleAndNearEnd(const Bytes& tune)
{
    const auto song = MidiSong::Read(tune);
    if (!song) return {0};
    // Four quarter notes end at tick 1920 and give 0, 960 and 1728. Dividing by 10 before
    // multiplying by 9 keeps the product from passing the last tick.
    return {0, song->LastTick() / 2, song->LastTick() / 10 * 9};
}

void ExpectSoundsAsWhole(const Bytes& tune, const std::string& name)
{
    const auto ticks = StartMiddleAndNearEnd(tune);
    Synth whole(tune, false);
    Synth narrowed(tune, true);
    // A failed assertion leaves only this function, so the caller still goes on to its next tune.
    ASSERT_NE(narrowed.SoundFont(), nullptr) << name;
    // Had the soundfont been left whole, the comparison below would pass without testing any
    // narrowing.
    EXPECT_TRUE(narrowed.SoundFont()->Narrowed()) << name;
    const auto expected = whole.Render(ticks);
    const auto heard = narrowed.Render(ticks);
    EXPECT_GT(Peak(expected), kSoundingPeak) << name;
    EXPECT_EQ(FirstDifference(expected, heard), expected.size()) << name << " parts from the whole soundfont's sound";
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened reads as empty, so callers have to notice an empty result
    // themselves.
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

// The presets of a narrowed soundfont among those of the whole one, by bank and program.
struct KeptPresets {
    std::set<std::pair<int, int>> whole, narrowed;
};

KeptPresets PresetsFor(const Bytes& tune) { return {Synth(tune, false).Presets(), Synth(tune, true).Presets()}; }

TEST(MidiSoundFont, KeepsThePresetsOfTheTunesProgramsAndNoOther)
{
    constexpr int kDrumKits = 128;
    // Channel 1 selects program 48 and channel 9, the drum channel, program 25. Program 0 is
    // expected in both groups as well, since every channel starts on it.
    const Bytes tune = MidiFileOf(Joined({{{0, {0xC1, 48}}, {0, {0xC9, 25}}}, Notes(1, 60), Notes(9, 38)}));
    const auto layout = ReadMidiLayout(tune);
    ASSERT_TRUE(layout);
    const MidiPrograms programs = ProgramsOfTune(*layout);
    EXPECT_EQ(programs.melodic, MidiPrograms().melodic.set(0).set(25).set(48))
        << "the drum channel's programs are kept in melodic banks too";
    EXPECT_EQ(programs.drumKits, MidiPrograms().drumKits.set(0).set(25));
    EXPECT_EQ(programs.melodicKeys, std::bitset<kMidiKeys>().set(38).set(60))
        << "a drum channel's keys are kept in melodic banks too";
    EXPECT_EQ(programs.drumKitKeys, std::bitset<kMidiKeys>().set(38));

    const auto [whole, narrowed] = PresetsFor(tune);
    // Selects() decides what is expected here, so the presets named one by one further down also
    // check that its answer is the right one.
    std::set<std::pair<int, int>> expected;
    std::copy_if(whole.begin(), whole.end(), std::inserter(expected, expected.end()), [&](const auto& preset) {
        return programs.Selects(static_cast<std::uint16_t>(preset.first), static_cast<std::uint16_t>(preset.second));
    });
    EXPECT_GT(whole.size(), 100u);
    EXPECT_EQ(narrowed, expected);
    for (const std::pair<int, int>& preset : {std::pair{0, 0}, {0, 48}, {0, 25}, {kDrumKits, 0}, {kDrumKits, 25}})
        EXPECT_EQ(narrowed.count(preset), 1u) << preset.first << ":" << preset.second;
    // The whole soundfont does have this kit, so its absence on the next line comes from
    // narrowing.
    EXPECT_EQ(whole.count({kDrumKits, 48}), 1u);
    EXPECT_EQ(narrowed.count({kDrumKits, 48}), 0u) << "a melodic channel's program selects no drum kit";
}

TEST(MidiSoundFont, TuneWithoutDrumsKeepsNoDrumKit)
{
    const auto [whole, narrowed] = PresetsFor(MidiFileOf(Joined({{{0, {0xC1, 48}}}, Notes(1, 60)})));
    // Program 0 stays although channel 1 changes to 48 before its first note.
    EXPECT_EQ(narrowed, (std::set<std::pair<int, int>>{{0, 0}, {0, 48}}));
}

// GS "use for rhythm part", to every device: part 1 (channel 1) becomes a drum part.
const Bytes kChannelOneDrums{0xF0, 10, 0x41, 0x7F, 0x42, 0x12, 0x40, 0x11, 0x15, 0x01, 0x19, 0xF7};

TEST(MidiSoundFont, TuneWithSysExKeepsItsProgramsInEveryBank)
{
    // No note is on channel 9 here. The kit must stay all the same, because the SysEx message can
    // turn an ordinary channel into a drum part.
    const auto [whole, narrowed] = PresetsFor(MidiFileOf(Joined({{{0, kChannelOneDrums}}, Notes(0, 38)})));
    EXPECT_EQ(narrowed.count({128, 0}), 1u);
}

TEST(MidiSoundFont, SoundsAsTheWholeSoundFontDoes)
{
    // Each tune needs a preset or key that narrowing could wrongly drop. In the late change, eight
    // notes fill 3840 ticks, so the middle window starts at 1920, the very tick of the change to
    // program 73.
    const struct {
        const char* name;
        Bytes tune;
    } cases[] = {
        {"the first program", MidiFileOf(Notes(0, 60))},
        {"a program changed late", MidiFileOf(Joined({Notes(0, 60), {{0, {0xC0, 73}}}, Notes(0, 72)}))},
        {"a bank the soundfont lacks", MidiFileOf(Joined({{{0, {0xB0, 0, 5}}, {0, {0xC0, 20}}}, Notes(0, 60)}))},
        {"a drum kit", MidiFileOf(Joined({{{0, {0xC9, 25}}}, Notes(9, 38)}))},
        {"drums of the first kit", MidiFileOf(Notes(9, 36))},
        {"drums on a channel SysEx makes a drum part", MidiFileOf(Joined({{{0, kChannelOneDrums}}, Notes(0, 38)}))},
        {"the lowest and highest keys of a kit and a piano",
         MidiFileOf(Joined({Notes(9, 35), Notes(9, 81), Notes(0, 21), Notes(0, 108)}))},
    };
    for (const auto& c : cases) ExpectSoundsAsWhole(c.tune, c.name);
}

TEST(MidiSoundFont, RealTunesSoundAsWithTheWholeSoundFont)
{
    std::ifstream list(kCorpusFileList);
    ASSERT_TRUE(list) << "openttd-openmsx is listed in scripts/install-deps.sh but not installed";
    int tunes = 0;
    for (std::string line; std::getline(list, line);) {
        // A dpkg list names every installed path, directories included, so only MIDI files that
        // exist on disk are taken.
        if (!line.ends_with(".mid") || !fs::is_regular_file(line)) continue;
        ++tunes;
        ExpectSoundsAsWhole(ReadFile(line), fs::path(line).filename().string());
    }
    // Without this, a list naming no MIDI file would pass with nothing compared.
    EXPECT_GT(tunes, 0);
}

// A preset list of two presets, each of one zone with one instrument of one
// zone with one sample: "B" (program 5) plays instrument 0, "A" (program 0) instrument 1.
struct PresetList {
    // Named after the sub-chunks of a SoundFont "pdta" list. Every array ends in a terminal
    // record, which closes the range of the entry before it.
    Bytes phdr, pbag, pmod, pgen, inst, ibag, imod, igen, shdr;

    static void Put16(Bytes& out, std::uint16_t value)
    {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    void PutPreset(char name, std::uint8_t bag, std::uint8_t program)
    {
        // A preset header is 38 bytes: the name at 0, the program at 20, the bank at 22 and the
        // first zone at 24. The bank stays 0, a melodic one, and the high bytes stay 0 because the
        // values fit in one.
        Bytes record(38, 0);
        record[0] = static_cast<std::uint8_t>(name);
        record[20] = program;
        record[24] = bag;
        phdr.insert(phdr.end(), record.begin(), record.end());
    }

    PresetList()
    {
        // The preset for program 0 comes second, so keeping it alone forces its zone and
        // instrument to be renumbered. 'E' is the terminal header, and its zone index of 2 ends
        // the zones of 'A'.
        PutPreset('B', 0, 5);
        PutPreset('A', 1, 0);
        PutPreset('E', 2, 0);
        // Zone n starts at generator n and modulator 0. The third record is the terminal one.
        for (std::uint16_t bag = 0; bag <= 2; ++bag) {
            Put16(pbag, bag);
            Put16(pbag, 0);
            Put16(ibag, bag);
            Put16(ibag, 0);
        }
        pmod = Bytes(10, 0);
        imod = Bytes(10, 0);
        for (std::uint16_t instrument = 0; instrument < 2; ++instrument) {
            // Generator 41 links a preset zone to an instrument, and 53 links an instrument zone
            // to a sample.
            Put16(pgen, 41);
            Put16(pgen, instrument);
            Put16(igen, 53);
            Put16(igen, instrument);
        }
        pgen.insert(pgen.end(), 4, 0);
        igen.insert(igen.end(), 4, 0);
        for (std::uint8_t bag = 0; bag < 3; ++bag) {
            inst.insert(inst.end(), 22, 0);
            inst[inst.size() - 22] = static_cast<std::uint8_t>('0' + bag);
            // An instrument record is 22 bytes with its first zone in the last two. The third
            // record is terminal, like the third sample header below.
            inst[inst.size() - 2] = static_cast<std::uint8_t>(bag);
        }
        shdr = Bytes(46 * 3, 0);
    }

    Bytes Body() const
    {
        Bytes body;
        // The format fixes this order of the nine chunks.
        const std::pair<const char*, const Bytes*> chunks[] = {{"phdr", &phdr}, {"pbag", &pbag}, {"pmod", &pmod},
                                                               {"pgen", &pgen}, {"inst", &inst}, {"ibag", &ibag},
                                                               {"imod", &imod}, {"igen", &igen}, {"shdr", &shdr}};
        for (const auto& [id, bytes] : chunks) {
            body.insert(body.end(), id, id + 4);
            // Lengths are little-endian, unlike those in a MIDI file. No padding is written, as
            // every undamaged chunk here has an even length.
            for (int shift = 0; shift < 32; shift += 8)
                body.push_back(static_cast<std::uint8_t>(bytes->size() >> shift));
            body.insert(body.end(), bytes->begin(), bytes->end());
        }
        return body;
    }
};

Bytes ChunkOf(const Bytes& body, const char* id)
{
    for (std::size_t at = 0; at + 8 <= body.size();) {
        // The length leaves out the eight bytes of id and length, hence the 8 added both to copy
        // the content and to step on. The body must be well formed; an id that is not in it gives
        // an empty result.
        const std::size_t length = body[at + 4] | body[at + 5] << 8 | body[at + 6] << 16 | body[at + 7] << 24;
        if (std::equal(id, id + 4, body.begin() + static_cast<std::ptrdiff_t>(at)))
            return Bytes(body.begin() + static_cast<std::ptrdiff_t>(at + 8),
                         body.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        at += 8 + length;
    }
    return {};
}

// The body of the "pdta" list of the soundfont every MIDI file plays with.
Bytes SoundFontPresetData()
{
    const Bytes file = ReadFile(kSoundFontPath);
    const std::string_view tag("pdta");
    const auto found = std::search(file.begin(), file.end(), tag.begin(), tag.end());
    // The tag follows "LIST" and a four-byte length, so the list's header starts eight bytes
    // before it.
    if (found == file.end() || found - file.begin() < 8) return {};
    const auto at = static_cast<std::size_t>(found - file.begin()) - 8;
    const std::size_t length = file[at + 4] | file[at + 5] << 8 | file[at + 6] << 16 | file[at + 7] << 24;
    // The list's length includes the four bytes of the tag. A length of 100 therefore yields a
    // body of 96 bytes, from `at` + 12 up to `at` + 108.
    if (length < 4 || at + 8 + length > file.size()) return {};
    return Bytes(file.begin() + static_cast<std::ptrdiff_t>(at + 12),
                 file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
}

TEST(MidiSoundFont, KeepsTheZonesOfTheKeysATunePlays)
{
    const Bytes list = SoundFontPresetData();
    ASSERT_FALSE(list.empty());
    MidiPrograms programs{std::bitset<kMidiPrograms>().set(0), std::bitset<kMidiPrograms>().set(0)};
    // The key sets are still at their defaults here. This result is the measure for the one
    // narrowed to a few keys of the same two presets.
    const auto everyKey = NarrowPresetData(list, programs);
    programs.melodicKeys = std::bitset<kMidiKeys>().set(60);
    programs.drumKitKeys = std::bitset<kMidiKeys>().set(36).set(38);
    const auto someKeys = NarrowPresetData(list, programs);
    ASSERT_TRUE(everyKey && someKeys);
    // A zone record takes four bytes, and the last one is the terminal record, which is no zone.
    const auto zones = [](const Bytes& narrowed) { return ChunkOf(narrowed, "ibag").size() / 4 - 1; };
    EXPECT_GT(zones(*everyKey), 60u) << "the piano's and the standard kit's zones";
    EXPECT_LT(zones(*someKeys), zones(*everyKey) / 4) << "zones of keys the tune never strikes were kept";
    EXPECT_EQ(ChunkOf(*someKeys, "phdr").size(), ChunkOf(*everyKey, "phdr").size()) << "a preset was left out";
}

TEST(MidiSoundFont, NarrowedListLinksTheKeptPresetToItsInstrumentRenumbered)
{
    // Only melodic program 0 is kept, so 'B' goes with its zone and instrument 0, and 'A' moves
    // from zone 1 and instrument 1 to 0 in both.
    const auto narrowed = NarrowPresetData(PresetList().Body(), MidiPrograms{std::bitset<kMidiPrograms>().set(0), {}});
    ASSERT_TRUE(narrowed);
    const Bytes phdr = ChunkOf(*narrowed, "phdr");
    ASSERT_EQ(phdr.size(), 2u * 38);
    EXPECT_EQ(phdr[0], 'A');
    EXPECT_EQ(phdr[38], 'E');
    EXPECT_EQ(phdr[38 + 24], 1) << "the terminal header counts one zone";
    // The one zone starts at generator 0, and the terminal record ends it at generator 1.
    EXPECT_EQ(ChunkOf(*narrowed, "pbag"), (Bytes{0, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(ChunkOf(*narrowed, "pgen"), (Bytes{41, 0, 0, 0, 0, 0, 0, 0})) << "instrument 1 is now instrument 0";
    const Bytes inst = ChunkOf(*narrowed, "inst");
    ASSERT_EQ(inst.size(), 2u * 22);
    EXPECT_EQ(inst[0], '1');
    EXPECT_EQ(ChunkOf(*narrowed, "igen"), (Bytes{53, 0, 1, 0, 0, 0, 0, 0})) << "the sample keeps its index";
    // All sample headers stay, even that of the dropped instrument, which is why sample indexes
    // need no renumbering.
    EXPECT_EQ(ChunkOf(*narrowed, "shdr"), PresetList().shdr);
}

TEST(MidiSoundFont, DamagedPresetListIsRefused)
{
    // With every program selected, no damaged entry can go unnoticed by belonging to a preset that
    // is left out.
    const MidiPrograms kEveryProgram{std::bitset<kMidiPrograms>().set(), std::bitset<kMidiPrograms>().set()};
    // Each case breaks one field of a valid list. Starting 'B' at zone 2 puts it after 'A' at zone
    // 1; an index of 9 passes the three records there are, and 7 passes the two instruments or
    // samples.
    const struct {
        const char* name;
        void (*damage)(PresetList&);
    } cases[] = {
        {"no sample headers", [](PresetList& list) { list.shdr.clear(); }},
        {"a header cut short", [](PresetList& list) { list.phdr.pop_back(); }},
        {"zones running backwards", [](PresetList& list) { list.phdr[24] = 2; }},
        {"a zone past the last", [](PresetList& list) { list.phdr[2 * 38 + 24] = 9; }},
        {"generators past the last", [](PresetList& list) { list.pbag[2 * 4] = 9; }},
        {"an instrument past the last", [](PresetList& list) { list.pgen[4 + 2] = 7; }},
        {"a sample past the last", [](PresetList& list) { list.igen[4 + 2] = 7; }},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so one kind of damage cannot hide another.
        PresetList list;
        c.damage(list);
        EXPECT_FALSE(NarrowPresetData(list.Body(), kEveryProgram).has_value()) << c.name;
    }
    Bytes cut = PresetList().Body();
    // The cut falls in the last chunk, whose header still announces 138 bytes while 128 are left.
    cut.resize(cut.size() - 10);
    EXPECT_FALSE(NarrowPresetData(cut, kEveryProgram).has_value()) << "a chunk cut by the end";
    EXPECT_FALSE(NarrowPresetData({}, kEveryProgram).has_value()) << "nothing";
}

}  // namespace
