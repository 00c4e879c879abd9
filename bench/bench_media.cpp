/*
 * Fills a media directory with the files the benchmarks play and turns a benchmark's command line
 * into that directory and a count. A kind's file comes from a GStreamer pipeline description, the
 * tests' WAV writer or a generated MIDI tune, chosen by one switch. A file already there with any
 * content is kept, so repeated runs measure the same media, and a changed pipeline or length takes
 * effect only once the old file is gone. Argument handling writes the media before it returns, so
 * a benchmark must check the failure status before it opens anything.
 */
#include "bench_media.h"

#include "pipeline_run.h"
#include "test_media.h"
#include "test_tunes.h"

#include <gst/gst.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace sonvara::bench {
namespace {

constexpr GstClockTime kEncodeTimeoutNs = 120 * GST_SECOND;
constexpr std::uint16_t kMidiTicksPerQuarter = 480;
constexpr std::uint32_t kMidiQuarterMs = 500;  // 120 beats per minute
// Both the set written and the set the benchmarks loop over; a kind added here also needs a case
// in WriteKind, or the whole write reports failure.
constexpr std::array kBenchKinds{MediaKind::Wav, MediaKind::Ogg, MediaKind::Midi,
                                 MediaKind::Mp3, MediaKind::Avi, MediaKind::Mpg};

// 15 s of a tone (MP3 with the Xing header an encoder writes, which holds the length) at 44.1 kHz in buffers of 0.1 s;
// video frame counts match at their rates.
constexpr const char* kMp3Pipeline =
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2 ! "
    "lamemp3enc ! xingmux ! id3v2mux ! filesink name=sink";
constexpr const char* kOggPipeline =
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2 ! "
    "vorbisenc ! oggmux ! filesink name=sink";
// 300 frames at 20 per second and 150 buffers of 4410 samples at 44100 per second both give 15 s,
// so neither stream outlasts the other.
constexpr const char* kAviPipeline =
    "videotestsrc num-buffers=300 ! video/x-raw,width=320,height=240,framerate=20/1 ! videoconvert ! "
    "jpegenc ! avimux name=mux ! filesink name=sink "
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2,format=S16LE ! mux.";
constexpr const char* kMpgPipeline =
    "videotestsrc num-buffers=360 ! video/x-raw,width=352,height=288,framerate=24/1 ! mpeg2enc ! "
    "mpegvideoparse ! mpegpsmux name=mux ! filesink name=sink "
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2 ! "
    "twolamemp2enc ! mpegaudioparse ! mux.";

// A tune of quarter notes on two channels (piano and strings), so that a seek
// lands among sounding notes and the synthesizer has more than one preset.
test_media::MidiTune BenchTune(std::uint32_t lengthMs)
{
    constexpr std::array<std::uint8_t, 8> kMelody{60, 62, 64, 65, 67, 69, 71, 72};
    constexpr std::uint8_t kStrings = 0x30;
    test_media::MidiTrack melody;
    // Tempo is in microseconds per quarter: 500 ms becomes 500000.
    melody.tempos = {{0, kMidiQuarterMs * 1000}};
    test_media::MidiTrack bass;
    bass.channel = 1;
    bass.program = kStrings;
    bass.velocity = 80;
    // Whole quarters only: 15000 ms gives 30 notes a track, 300000 ms gives 600.
    const std::uint32_t quarters = lengthMs / kMidiQuarterMs;
    for (std::uint32_t i = 0; i < quarters; ++i) {
        const std::uint32_t tick = i * kMidiTicksPerQuarter;
        melody.notes.push_back({tick, kMidiTicksPerQuarter, kMelody[i % kMelody.size()]});
        // The bass changes its key once every four quarters, two octaves below the melody's table:
        // at i = 5 the melody plays 69 and the bass 62 - 24 = 38.
        const auto bassKey = static_cast<std::uint8_t>(kMelody[(i / 4) % kMelody.size()] - 24);
        bass.notes.push_back({tick, kMidiTicksPerQuarter, bassKey});
    }
    test_media::MidiTune tune;
    tune.ticksPerQuarter = kMidiTicksPerQuarter;
    tune.tracks = {melody, bass};
    return tune;
}

bool WriteTune(const std::string& path, std::uint32_t lengthMs)
{
    return test_media::WriteMidiTune(path, BenchTune(lengthMs));
}

bool Encode(const char* description, const std::string& path)
{
    return test_media::EncodeToFile(description, path, kEncodeTimeoutNs);
}

bool WriteKind(MediaKind kind, const std::string& path)
{
    switch (kind) {
    case MediaKind::Wav: return test_media::WriteWav(path, kBenchMediaLengthMs);
    case MediaKind::Ogg: return Encode(kOggPipeline, path);
    case MediaKind::Midi: return WriteTune(path, kBenchMediaLengthMs);
    case MediaKind::Mp3: return Encode(kMp3Pipeline, path);
    case MediaKind::Avi: return Encode(kAviPipeline, path);
    case MediaKind::Mpg: return Encode(kMpgPipeline, path);
    default: return false;
    }
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    // On an error file_size returns the largest value, which passes the first test, so the error
    // code must be checked too. An empty file counts as missing.
    return std::filesystem::file_size(path, error) > 0 && !error;
}

}  // namespace

std::span<const MediaKind> BenchKinds() { return kBenchKinds; }

// Kinds whose test files shared an extension would get the same name here, and the second would be
// skipped as already written.
std::string BenchFileName(MediaKind kind)
{
    return "bench" + std::filesystem::path(test_media::MediaFileName(kind)).extension().string();
}

bool WriteBenchMedia(const std::string& directory)
{
    const std::filesystem::path dir(directory);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return false;
    bool written = true;
    for (const MediaKind kind : kBenchKinds) {
        const auto path = dir / BenchFileName(kind);
        // WriteKind stands left of the && so that one failed kind doesn't keep the others from
        // being written.
        if (!Exists(path)) written = WriteKind(kind, path.string()) && written;
    }
    const auto longMidi = dir / kLongMidiFileName;
    if (!Exists(longMidi)) written = WriteTune(longMidi.string(), kLongMidiLengthMs) && written;
    return written;
}

MediaAndCount MediaAndCountArguments(int argc, char** argv, const char* countName, int defaultCount)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <media directory> [%s]\n", argv[0], countName);
        return {{}, 0, 2};
    }
    // Text that isn't a number reads as 0 and is raised to 1, as is a negative count.
    MediaAndCount arguments{argv[1], argc > 2 ? std::max(1, std::atoi(argv[2])) : defaultCount};
    if (!WriteBenchMedia(arguments.media)) {
        std::fprintf(stderr, "could not write the media into %s\n", arguments.media.c_str());
        arguments.failure = 1;
    }
    return arguments;
}

}  // namespace sonvara::bench
