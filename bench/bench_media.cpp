#include "bench_media.h"

#include "pipeline_run.h"
#include "test_media.h"

#include <gst/gst.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace sonvara::bench {
namespace {

constexpr GstClockTime kEncodeTimeoutNs = 120 * GST_SECOND;
constexpr std::uint32_t kMidiTicksPerQuarter = 480;
constexpr std::uint32_t kMidiQuarterMs = 500;  // 120 beats per minute
constexpr std::array kAllKinds{BenchKind::Wav, BenchKind::Midi, BenchKind::Mp3, BenchKind::Avi, BenchKind::Mpg};

// 15 s of a tone (MP3 with the Xing header an encoder writes, which holds the length) at 44.1 kHz in buffers of 0.1 s; video frame counts match at their rates.
constexpr const char* kMp3Pipeline =
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2 ! "
    "lamemp3enc ! xingmux ! id3v2mux ! filesink name=sink";
constexpr const char* kAviPipeline =
    "videotestsrc num-buffers=300 ! video/x-raw,width=320,height=240,framerate=20/1 ! videoconvert ! "
    "jpegenc ! avimux name=mux ! filesink name=sink "
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2,format=S16LE ! mux.";
constexpr const char* kMpgPipeline =
    "videotestsrc num-buffers=360 ! video/x-raw,width=352,height=288,framerate=24/1 ! mpeg2enc ! "
    "mpegvideoparse ! mpegpsmux name=mux ! filesink name=sink "
    "audiotestsrc num-buffers=150 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=2 ! "
    "twolamemp2enc ! mpegaudioparse ! mux.";

void AppendBigEndian(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void AppendVariableLength(std::vector<char>& out, std::uint32_t value) {
    std::array<char, 5> groups{};
    int count = 0;
    do {
        groups[static_cast<std::size_t>(count++)] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (count-- > 0)
        out.push_back(static_cast<char>(groups[static_cast<std::size_t>(count)] | (count > 0 ? 0x80 : 0)));
}

// A tune of quarter notes on two channels (piano and strings), so that a seek
// lands among sounding notes and the synthesizer has more than one preset.
std::vector<char> MidiTune(std::uint32_t lengthMs) {
    constexpr std::array<std::uint8_t, 8> kMelody{60, 62, 64, 65, 67, 69, 71, 72};
    std::vector<char> events;
    const std::string_view tempo("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    events.insert(events.end(), tempo.begin(), tempo.end());
    for (const char byte : {'\x00', '\xC0', '\x00', '\x00', '\xC1', '\x30'}) events.push_back(byte);
    const std::uint32_t quarters = lengthMs / kMidiQuarterMs;
    for (std::uint32_t i = 0; i < quarters; ++i) {
        const auto note = static_cast<char>(kMelody[i % kMelody.size()]);
        const auto bass = static_cast<char>(kMelody[(i / 4) % kMelody.size()] - 24);
        for (const char byte : {'\x00', '\x90', note, '\x64', '\x00', '\x91', bass, '\x50'}) events.push_back(byte);
        AppendVariableLength(events, kMidiTicksPerQuarter);
        for (const char byte : {'\x80', note, '\x40', '\x00', '\x81', bass, '\x40'}) events.push_back(byte);
    }
    for (const char byte : {'\x00', '\xFF', '\x2F', '\x00'}) events.push_back(byte);

    std::vector<char> file{'M', 'T', 'h', 'd'};
    AppendBigEndian(file, 6, 4);
    AppendBigEndian(file, 0, 2);
    AppendBigEndian(file, 1, 2);
    AppendBigEndian(file, kMidiTicksPerQuarter, 2);
    for (const char byte : {'M', 'T', 'r', 'k'}) file.push_back(byte);
    AppendBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

bool WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool Encode(const char* description, const std::string& path) {
    if (!gst_init_check(nullptr, nullptr, nullptr)) return false;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description, &error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error->message);
        g_error_free(error);
        if (pipeline) gst_object_unref(pipeline);
        return false;
    }
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
    g_object_set(sink, "location", path.c_str(), nullptr);
    gst_object_unref(sink);
    const bool finished = test_media::RunPipelineToEnd(pipeline, kEncodeTimeoutNs);
    gst_object_unref(pipeline);
    return finished;
}

bool WriteKind(BenchKind kind, const std::string& path) {
    switch (kind) {
    case BenchKind::Wav: return test_media::WriteWav(path, kBenchMediaLengthMs);
    case BenchKind::Midi: return WriteBytes(path, MidiTune(kBenchMediaLengthMs));
    case BenchKind::Mp3: return Encode(kMp3Pipeline, path);
    case BenchKind::Avi: return Encode(kAviPipeline, path);
    case BenchKind::Mpg: return Encode(kMpgPipeline, path);
    }
    return false;
}

bool Exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::file_size(path, error) > 0 && !error;
}

}  // namespace

std::span<const BenchKind> AllBenchKinds() { return kAllKinds; }

std::string_view BenchKindName(BenchKind kind) {
    switch (kind) {
    case BenchKind::Wav: return "WAV";
    case BenchKind::Midi: return "MIDI";
    case BenchKind::Mp3: return "MP3";
    case BenchKind::Avi: return "AVI";
    case BenchKind::Mpg: return "MPG";
    }
    return "";
}

std::string_view BenchFileName(BenchKind kind) {
    switch (kind) {
    case BenchKind::Wav: return "bench.wav";
    case BenchKind::Midi: return "bench.mid";
    case BenchKind::Mp3: return "bench.mp3";
    case BenchKind::Avi: return "bench.avi";
    case BenchKind::Mpg: return "bench.mpg";
    }
    return "";
}

bool WriteBenchMedia(const std::string& directory) {
    const std::filesystem::path dir(directory);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return false;
    bool written = true;
    for (const BenchKind kind : kAllKinds) {
        const auto path = dir / BenchFileName(kind);
        if (!Exists(path)) written = WriteKind(kind, path.string()) && written;
    }
    const auto longMidi = dir / kLongMidiFileName;
    if (!Exists(longMidi)) written = WriteBytes(longMidi.string(), MidiTune(kLongMidiLengthMs)) && written;
    return written;
}

}  // namespace sonvara::bench
