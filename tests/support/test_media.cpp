/*
 * Builds the set of media files the tests play and a manifest that lists them. WriteTestMediaSet
 * drives the work: WAV and MIDI files are put together byte by byte in memory and written in one
 * go, while the compressed and video kinds come from textual GStreamer pipelines that have their
 * placeholders filled in before EncodeToFile runs them. The tables of extra MPEG streams and WAV
 * variants feed both the writing loops and WriteManifest, so a row added to one of them reaches
 * the directory and the manifest together. The directory has to exist before anything else is
 * written.
 */
#include "test_media.h"

#include "media_bytes.h"
#include "pipeline_run.h"

#include <gst/gst.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace sonvara::test_media {
namespace {

constexpr std::uint32_t kWavSampleRateHz = 22050;
constexpr double kToneHz = 440.0;
// About a quarter of 16-bit full scale (8000 / 32768 = 0.244), so rounding and the conversions to
// other sample formats stay clear of clipping.
constexpr double kToneAmplitude = 8000.0;

// Descriptions of the encoding pipelines; each ends in a filesink named "sink".
// Audio: 15 buffers of 0.1 s; video frame counts match 1.5 s at their rate.
constexpr std::string_view kAudioTone =
    "audiotestsrc num-buffers=15 samplesperbuffer=4410 ! audio/x-raw,rate=44100,channels=1";
// Uncompressed frames (BI_RGB): the one AVI video that every AVI driver plays,
// Wine's among them, which decodes no Motion JPEG.
constexpr std::string_view kAviPipeline =
    "videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,framerate=20/1 ! videoconvert ! "
    "video/x-raw,format=BGR ! avimux name=mux ! filesink name=sink "
    "{audio},format=S16LE ! mux.";
// The same pictures without sound.
constexpr std::string_view kSilentAviPipeline =
    "videotestsrc num-buffers=30 ! video/x-raw,width=160,height=120,framerate=20/1 ! videoconvert ! "
    "video/x-raw,format=BGR ! avimux ! filesink name=sink";
// This file has no MediaKind of its own, so its manifest name and file name stand here instead of
// in KindName and MediaFileName.
constexpr std::string_view kSilentAviKind = "AVI_SILENT";
constexpr std::string_view kSilentAviFileName = "silent.avi";
// libav's MPEG video encoders reject every frame rate in this GStreamer, so mpeg2enc.
constexpr std::string_view kMpegPipeline =
    "videotestsrc num-buffers=36 ! video/x-raw,width=176,height=144,framerate=24/1 ! mpeg2enc ! "
    "mpegvideoparse ! mpegpsmux name=mux ! filesink name=sink "
    "{audio} ! twolamemp2enc ! mpegaudioparse ! mux.";
// Program streams as the two common muxers write them, for the lengths they
// report: GStreamer's own and libavformat's with ffmpeg's defaults (its streams
// start 0.5 s after the clock reference, with 0.7 s of mux delay).
constexpr std::string_view kMpegStreamsPipeline =
    "videotestsrc num-buffers={frames} timestamp-offset={offset} ! "
    "video/x-raw,width={width},height={height},framerate=24/1 ! mpeg2enc ! mpegvideoparse ! {muxer} name=mux ! "
    "filesink name=sink "
    "audiotestsrc num-buffers={tenths} samplesperbuffer=4410 timestamp-offset={offset} ! "
    "audio/x-raw,rate=44100,channels=1 ! twolamemp2enc ! mpegaudioparse ! mux.";
// Must agree with framerate=24/1 in kMpegStreamsPipeline: the frame count is worked out from this
// number, so changing one alone would make the pictures longer or shorter than the sound.
constexpr std::uint32_t kMpegFramesPerSecond = 24;
constexpr std::string_view kGStreamerMuxer = "mpegpsmux";
// The text takes the place of {muxer}, directly before " name=mux", which is why it can carry
// element properties as well as the element's name.
constexpr std::string_view kLibavformatMuxer = "avmux_mpeg maxdelay=700000";
constexpr std::uint32_t kStartOffsetMs = 1000;
constexpr std::uint32_t kLongMpegLengthMs = 30000;

// One program stream to be made with kMpegStreamsPipeline. The length is that of the content
// alone; the offset moves both streams' timestamps and adds nothing to lengthMs or to the
// manifest.
struct MpegFile {
    std::string_view kind;
    std::string_view fileName;
    std::string_view muxer;
    std::uint32_t lengthMs;
    std::uint32_t offsetMs;  // where the streams' timestamps begin
};

// Each row becomes one file and one manifest line. The rows vary muxer, offset and length
// separately, so a wrong length reported for one of them points to its cause.
constexpr std::array kMpegFiles{
    MpegFile{"MPEG_LAVF", "lavf.mpg", kLibavformatMuxer, kTestMediaLengthMs, 0},
    MpegFile{"MPEG_LAVF_OFFSET", "lavf-offset.mpg", kLibavformatMuxer, kTestMediaLengthMs, kStartOffsetMs},
    MpegFile{"MPEG_PS_OFFSET", "ps-offset.mpg", kGStreamerMuxer, kTestMediaLengthMs, kStartOffsetMs},
    MpegFile{"MPEG_LONG", "long.mpg", kLibavformatMuxer, kLongMpegLengthMs, 0},
};

constexpr std::string_view kOggPipeline = "{audio} ! vorbisenc ! oggmux ! filesink name=sink";
constexpr std::string_view kFlacPipeline = "{audio} ! flacenc ! filesink name=sink";
// The Xing header carries the exact frame count, so the length is known without a scan.
constexpr std::string_view kMp3Pipeline = "{audio} ! lamemp3enc ! xingmux ! filesink name=sink";

// Constant bitrate and no header counting the frames: the length follows from
// the file's size once the parser has seen a few frames.
constexpr std::string_view kCbrMp3Kind = "MP3_CBR";
constexpr std::string_view kCbrMp3FileName = "cbr.mp3";
// At 128 kbit/s, 1500 ms of sound come to about 24000 bytes (128000 / 8 * 1.5), which is the
// relation a player has to use here. Adding xingmux, as kMp3Pipeline does, would take that case
// away.
constexpr std::string_view kCbrMp3Pipeline =
    "{audio} ! lamemp3enc target=bitrate cbr=true bitrate=128 ! filesink name=sink";

// WAV files as sound editors, old games and other systems write them, which
// GStreamer's own parser does not read as they stand.
enum class WaveSampling { Unsigned8, MuLaw, Signed24, Float64, Signed16 };
// Describes one hand-built WAV file. Sampling, channels and rate decide the sizes written to its
// header; the two flags change the byte order and the layout of the format chunk.
struct WaveVariant {
    std::string_view kind;
    std::string_view fileName;
    WaveSampling sampling;
    std::uint16_t channels;
    std::uint32_t rateHz;
    bool bigEndian;   // RIFX
    bool extensible;  // WAVE_FORMAT_EXTENSIBLE with a channel mask
};
constexpr std::array kWaveVariants{
    // 8-bit mono at 11025 Hz: 16537 bytes in 1.5 s, an odd-sized data chunk that ends in its pad
    // byte, as in Debian's game data.
    WaveVariant{"WAV_U8_ODD", "u8-odd.wav", WaveSampling::Unsigned8, 1, 11025, false, false},
    WaveVariant{"WAV_MULAW", "mulaw.wav", WaveSampling::MuLaw, 1, 8000, false, false},
    // Three channels of 24 bits: 9 bytes a frame, an odd-sized chunk too.
    WaveVariant{"WAV_S24_3CH", "s24-3ch.wav", WaveSampling::Signed24, 3, 22050, false, true},
    WaveVariant{"WAV_F64", "f64.wav", WaveSampling::Float64, 1, 22050, false, false},
    WaveVariant{"WAV_RIFX", "rifx.wav", WaveSampling::Signed16, 1, 22050, true, false},
};

// A new MediaKind has to be added here as well as to the switches in KindName, MediaFileName and
// WriteMedia; otherwise the set and the manifest leave it out without an error.
constexpr std::array kAllKinds{MediaKind::Wav,  MediaKind::Midi, MediaKind::Avi,  MediaKind::Mpg,
                               MediaKind::Mpeg, MediaKind::Ogg,  MediaKind::Flac, MediaKind::Mp3};

// Fills in the shared audio source. Only the first {audio} is replaced, and a description without
// one comes back unchanged. kAudioTone ends in a caps filter, so a pipeline may add fields
// straight after the placeholder, as kAviPipeline does with ",format=S16LE".
std::string ExpandAudio(std::string_view description)
{
    std::string text(description);
    const std::string_view placeholder = "{audio}";
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), kAudioTone);
    return text;
}

// Replaces every occurrence, as {offset} stands twice in the MPEG description. The search goes on
// behind the inserted value, so a value that held the placeholder itself could not cause an
// endless loop.
void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value)
{
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

std::string MpegStreamsPipeline(const MpegFile& file)
{
    // The long one has small pictures: the encoder's time grows with their size.
    const bool isLong = file.lengthMs > kTestMediaLengthMs;
    std::string text(kMpegStreamsPipeline);
    // 1500 ms give 36 frames and 15 audio buffers of 0.1 s; 30000 ms give 720 and 300. Both
    // divisions drop remainders, so a length should be a multiple of 500 ms for pictures and sound
    // to come out exact and equally long.
    ReplaceAll(text, "{frames}", std::to_string(file.lengthMs * kMpegFramesPerSecond / 1000));
    ReplaceAll(text, "{tenths}", std::to_string(file.lengthMs / 100));
    // The property takes nanoseconds: 1000 ms become 1000000000. Both sources get the same value,
    // which keeps sound and picture together.
    ReplaceAll(text, "{offset}", std::to_string(std::uint64_t{file.offsetMs} * GST_MSECOND));
    ReplaceAll(text, "{width}", isLong ? "64" : "176");
    ReplaceAll(text, "{height}", isLong ? "48" : "144");
    ReplaceAll(text, "{muxer}", file.muxer);
    return text;
}

// Every pipeline passes through here, including those with no {audio} left to expand, so callers
// need not know which kind they hold.
bool RunEncodingPipeline(std::string_view description, const std::string& path)
{
    return EncodeToFile(ExpandAudio(description), path);
}

// Plays three quarter notes one after another: 3 * 480 ticks at 0.5 s a quarter make the 1.5 s of
// kTestMediaLengthMs. The events are collected first because the track header needs their size in
// bytes.
std::vector<char> MidiNoteTrack()
{
    constexpr std::uint32_t kTicksPerQuarter = 480;
    constexpr std::array<std::uint8_t, 3> kNotes{60, 64, 67};
    std::vector<char> events;
    // Tempo 500000 us per quarter note: 120 beats per minute.
    AppendText(events, std::string_view("\x00\xFF\x51\x03\x07\xA1\x20", 7));
    // The length is given explicitly, as in the other event strings, because the text starts with
    // a zero byte at which a plain C string would end.
    AppendText(events, std::string_view("\x00\xC0\x00", 3));
    for (const auto note : kNotes) {
        events.push_back(0x00);
        events.push_back(static_cast<char>(0x90));
        events.push_back(static_cast<char>(note));
        events.push_back(0x64);
        // Delta time of one quarter (480 = 0x83 0x60 as a variable-length number).
        events.push_back(static_cast<char>(0x80 | (kTicksPerQuarter >> 7)));
        // The low seven bits, 480 & 0x7F = 0x60, follow the high part 480 >> 7 = 3 with its
        // continuation bit set. This two-byte form fits only tick counts from 128 to 16383.
        events.push_back(static_cast<char>(kTicksPerQuarter & 0x7F));
        events.push_back(static_cast<char>(0x80));
        events.push_back(static_cast<char>(note));
        events.push_back(0x40);
    }
    // End of track with a delta of zero, so the tune stops exactly at the last note-off and gains
    // no extra length.
    AppendText(events, std::string_view("\x00\xFF\x2F\x00", 4));

    std::vector<char> file;
    AppendText(file, "MThd");
    AppendBigEndian(file, 6, 4);
    AppendBigEndian(file, 0, 2);  // format 0: one track
    AppendBigEndian(file, 1, 2);
    AppendBigEndian(file, kTicksPerQuarter, 2);
    AppendText(file, "MTrk");
    // 41 bytes here: 7 for the tempo, 3 for the program, 9 for each of the three notes and 4 for
    // the end.
    AppendBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

// Lists what the set should hold, whether or not each file could be written; the caller reports
// failures separately. Fields are split by single spaces, so kinds and file names must not contain
// any. The named pipe is not listed, as it is no playable file.
bool WriteManifest(const std::filesystem::path& directory)
{
    std::ofstream manifest(directory / kManifestFileName, std::ios::trunc);
    for (const auto kind : kAllKinds)
        manifest << KindName(kind) << ' ' << MediaFileName(kind) << ' ' << kTestMediaLengthMs << '\n';
    for (const MpegFile& file : kMpegFiles)
        manifest << file.kind << ' ' << file.fileName << ' ' << file.lengthMs << '\n';
    manifest << kSilentAviKind << ' ' << kSilentAviFileName << ' ' << kTestMediaLengthMs << '\n';
    manifest << kCbrMp3Kind << ' ' << kCbrMp3FileName << ' ' << kTestMediaLengthMs << '\n';
    for (const WaveVariant& variant : kWaveVariants)
        manifest << variant.kind << ' ' << variant.fileName << ' ' << kTestMediaLengthMs << '\n';
    // A failed open leaves the stream in its failed state through all the writes above, so this
    // one test at the end reports it.
    return static_cast<bool>(manifest);
}

// mkfifo refuses a path that already exists, so a pipe left by an earlier run has to go first. A
// failed removal can be ignored because mkfifo then fails and reports it.
bool MakeFifo(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return mkfifo(path.c_str(), 0644) == 0;
}

}  // namespace

// The span refers to a constexpr array at namespace scope, so it stays valid for the whole run.
std::span<const MediaKind> AllMediaKinds() { return kAllKinds; }

std::string_view KindName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Wav: return "WAV";
    case MediaKind::Midi: return "MIDI";
    case MediaKind::Avi: return "AVI";
    case MediaKind::Mpg: return "MPG";
    case MediaKind::Mpeg: return "MPEG";
    case MediaKind::Ogg: return "OGG";
    case MediaKind::Flac: return "FLAC";
    case MediaKind::Mp3: return "MP3";
    }
    return "";
}

// All these files share one directory with the extra ones, so no name here may repeat another or
// one from the tables above. A value outside the enumerators gives an empty name.
std::string_view MediaFileName(MediaKind kind)
{
    switch (kind) {
    case MediaKind::Wav: return "tone.wav";
    case MediaKind::Midi: return "notes.mid";
    case MediaKind::Avi: return "clip.avi";
    case MediaKind::Mpg: return "clip.mpg";
    case MediaKind::Mpeg: return "clip.mpeg";
    case MediaKind::Ogg: return "tone.ogg";
    case MediaKind::Flac: return "tone.flac";
    case MediaKind::Mp3: return "tone.mp3";
    }
    return "";
}

bool WriteWav(const std::string& path, std::uint32_t lengthMs)
{
    constexpr std::uint32_t kBytesPerSample = 2;
    // 1500 ms give 33075 samples. The product is taken in 64 bits because in 32 it would wrap for
    // lengths beyond about 194 seconds.
    const std::uint32_t samples = static_cast<std::uint32_t>(std::uint64_t{kWavSampleRateHz} * lengthMs / 1000);
    const std::uint32_t dataBytes = samples * kBytesPerSample;

    std::vector<char> file;
    AppendText(file, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 8 + 16 for the format chunk
    // and 8 for the data header make 36. Two-byte samples keep the data even, so no pad byte is
    // needed.
    AppendLittleEndian(file, 36 + dataBytes, 4);
    AppendText(file, "WAVEfmt ");
    AppendLittleEndian(file, 16, 4);
    AppendLittleEndian(file, 1, 2);  // PCM
    AppendLittleEndian(file, 1, 2);  // mono
    AppendLittleEndian(file, kWavSampleRateHz, 4);
    AppendLittleEndian(file, kWavSampleRateHz * kBytesPerSample, 4);
    AppendLittleEndian(file, kBytesPerSample, 2);
    AppendLittleEndian(file, 16, 2);
    AppendText(file, "data");
    AppendLittleEndian(file, dataBytes, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double phase = 2.0 * std::numbers::pi * kToneHz * i / kWavSampleRateHz;
        const auto sample = static_cast<std::int16_t>(std::lround(kToneAmplitude * std::sin(phase)));
        AppendLittleEndian(file, static_cast<std::uint16_t>(sample), 2);
    }
    return WriteBytes(path, file);
}

bool WriteMidi(const std::string& path) { return WriteBytes(path, MidiNoteTrack()); }

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatMuLaw = 7;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// One bit per speaker, three in all, to match the three channels of the only extensible variant.
// Another channel count would need another mask.
constexpr std::uint32_t kFrontLeftRightCentre = 0x7;
// The second part of the KSDATAFORMAT_SUBTYPE GUIDs, after the format tag.
constexpr std::string_view kSubtypeGuidTail{"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14};

std::uint16_t BytesPerSample(WaveSampling sampling)
{
    switch (sampling) {
    case WaveSampling::Unsigned8:
    case WaveSampling::MuLaw: return 1;
    case WaveSampling::Signed16: return 2;
    case WaveSampling::Signed24: return 3;
    case WaveSampling::Float64: return 8;
    }
    return 0;
}

std::uint16_t FormatTag(WaveSampling sampling)
{
    if (sampling == WaveSampling::MuLaw) return kFormatMuLaw;
    if (sampling == WaveSampling::Float64) return kFormatFloat;
    return kFormatPcm;
}

// G.711 mu-law of a 16-bit sample.
std::uint8_t MuLaw(std::int16_t sample)
{
    // The bias makes bit 7 the lowest possible leading bit, so each magnitude falls into one of
    // eight segments. The clip keeps the biased sum at 32635 + 132 = 32767, within 15 bits.
    constexpr int kBias = 0x84;
    constexpr int kClip = 32635;
    const bool negative = sample < 0;
    // Negating as int lets -32768 through without overflow before it is clipped.
    int magnitude = std::min(negative ? -static_cast<int>(sample) : static_cast<int>(sample), kClip) + kBias;
    int exponent = 7;
    // Walks down from bit 14 to the leading bit. A sample of 8000 becomes 8132, whose leading bit
    // is 0x1000, so the exponent ends at 5.
    for (int mask = 0x4000; exponent > 0 && !(magnitude & mask); mask >>= 1) --exponent;
    const int mantissa = (magnitude >> (exponent + 3)) & 0x0F;
    // All bits are inverted, as mu-law stores them: 8000 has exponent 5 and mantissa 15, so 0x5F
    // is stored as 0xA0, and silence is stored as 0xFF.
    return static_cast<std::uint8_t>(~((negative ? 0x80 : 0) | (exponent << 4) | mantissa));
}

// Takes a value from -1 to 1 and appends it in the variant's format. Apart from the 8-bit case,
// the formats are scaled to the same loudness as WriteWav's tone.
void AppendSample(std::vector<char>& out, const WaveVariant& variant, double value)
{
    const auto number = [&](std::uint64_t bits, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            // Big-endian output starts with the highest byte: for two bytes the shifts are 8, then
            // 0; little-endian goes 0, then 8.
            const int shift = 8 * (variant.bigEndian ? bytes - 1 - i : i);
            out.push_back(static_cast<char>((bits >> shift) & 0xFF));
        }
    };
    switch (variant.sampling) {
    // Unsigned samples rest at 128, so the tone moves between 28 and 228 and cannot wrap.
    case WaveSampling::Unsigned8: number(static_cast<std::uint64_t>(128 + std::lround(value * 100)), 1); break;
    case WaveSampling::MuLaw: number(MuLaw(static_cast<std::int16_t>(std::lround(value * kToneAmplitude))), 1); break;
    case WaveSampling::Signed16:
        number(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(value * kToneAmplitude))), 2);
        break;
    case WaveSampling::Signed24:
        // The 16-bit scale times 256 peaks at 2048000, within 24 bits. A negative number keeps its
        // two's complement form in the three low bytes that are written.
        number(static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(value * kToneAmplitude * 256))), 3);
        break;
    case WaveSampling::Float64: number(std::bit_cast<std::uint64_t>(value * kToneAmplitude / 32768.0), 8); break;
    }
}

// Builds samples and format chunk first, since both sizes go into the headers before them. For
// RIFX only the numbers change byte order; the chunk names stay as they are.
bool WriteWaveVariant(const WaveVariant& variant, const std::string& path)
{
    const auto append = [&](std::vector<char>& out, std::uint32_t value, int bytes) {
        if (variant.bigEndian) AppendBigEndian(out, value, bytes);
        else AppendLittleEndian(out, value, bytes);
    };
    const std::uint16_t sampleBytes = BytesPerSample(variant.sampling);
    const auto blockAlign = static_cast<std::uint16_t>(sampleBytes * variant.channels);
    // The half frame of 11025 * 1.5 = 16537.5 is dropped, which gives the odd byte count that
    // WAV_U8_ODD needs.
    const auto frames = static_cast<std::uint32_t>(std::uint64_t{variant.rateHz} * kTestMediaLengthMs / 1000);
    std::vector<char> data;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double value = std::sin(2.0 * std::numbers::pi * kToneHz * i / variant.rateHz);
        for (std::uint16_t channel = 0; channel < variant.channels; ++channel) AppendSample(data, variant, value);
    }
    std::vector<char> format;
    append(format, variant.extensible ? kFormatExtensible : FormatTag(variant.sampling), 2);
    append(format, variant.channels, 2);
    append(format, variant.rateHz, 4);
    append(format, variant.rateHz * blockAlign, 4);
    append(format, blockAlign, 2);
    append(format, sampleBytes * 8u, 2);
    if (variant.extensible) {
        // The size of the extension that follows: 2 bytes of valid bits, 4 of channel mask and 16
        // of subtype, the real format tag being the first 2 of those.
        append(format, 22, 2);
        append(format, sampleBytes * 8u, 2);
        append(format, kFrontLeftRightCentre, 4);
        append(format, FormatTag(variant.sampling), 2);
        AppendText(format, kSubtypeGuidTail);
    } else if (FormatTag(variant.sampling) != kFormatPcm) {
        // Formats other than PCM carry an extension size even when it is zero, so their chunk has
        // 18 bytes, against 16 for PCM and 40 for the extensible form.
        append(format, 0, 2);
    }
    const auto dataBytes = static_cast<std::uint32_t>(data.size());
    const std::uint32_t padBytes = dataBytes & 1;
    std::vector<char> file;
    AppendText(file, variant.bigEndian ? "RIFX" : "RIFF");
    // Counts the pad byte, while the data chunk's own size below does not. WAV_U8_ODD gets 4 + 8 +
    // 16 + 8 + 16537 + 1 = 16574 here and 16537 there.
    append(file, 4 + 8 + static_cast<std::uint32_t>(format.size()) + 8 + dataBytes + padBytes, 4);
    AppendText(file, "WAVEfmt ");
    append(file, static_cast<std::uint32_t>(format.size()), 4);
    file.insert(file.end(), format.begin(), format.end());
    AppendText(file, "data");
    append(file, dataBytes, 4);
    file.insert(file.end(), data.begin(), data.end());
    if (padBytes) file.push_back(0);
    return WriteBytes(path, file);
}

}  // namespace

// Mpg and Mpeg share one pipeline and differ only in the file extension the caller chooses. A
// value outside the enumerators writes nothing and returns false.
bool WriteMedia(MediaKind kind, const std::string& path)
{
    switch (kind) {
    case MediaKind::Wav: return WriteWav(path, kTestMediaLengthMs);
    case MediaKind::Midi: return WriteMidi(path);
    case MediaKind::Avi: return RunEncodingPipeline(kAviPipeline, path);
    case MediaKind::Mpg:
    case MediaKind::Mpeg: return RunEncodingPipeline(kMpegPipeline, path);
    case MediaKind::Ogg: return RunEncodingPipeline(kOggPipeline, path);
    case MediaKind::Flac: return RunEncodingPipeline(kFlacPipeline, path);
    case MediaKind::Mp3: return RunEncodingPipeline(kMp3Pipeline, path);
    }
    return false;
}

bool WriteTestMediaSet(const std::string& directory)
{
    const std::filesystem::path dir(directory);
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) return false;
    bool allWritten = true;
    // The call stands to the left of &&, here and in the loops below, so one failure does not keep
    // the remaining files from being written.
    for (const auto kind : kAllKinds) allWritten = WriteMedia(kind, (dir / MediaFileName(kind)).string()) && allWritten;
    for (const MpegFile& file : kMpegFiles)
        allWritten = RunEncodingPipeline(MpegStreamsPipeline(file), (dir / file.fileName).string()) && allWritten;
    allWritten = RunEncodingPipeline(kSilentAviPipeline, (dir / kSilentAviFileName).string()) && allWritten;
    allWritten = RunEncodingPipeline(kCbrMp3Pipeline, (dir / kCbrMp3FileName).string()) && allWritten;
    for (const WaveVariant& variant : kWaveVariants)
        allWritten = WriteWaveVariant(variant, (dir / variant.fileName).string()) && allWritten;
    // The manifest and the pipe are made even after a media file failed, because allWritten is
    // tested last; a failed manifest skips the pipe.
    return WriteManifest(dir) && MakeFifo(dir / "fifo.wav") && allWritten;
}

}  // namespace sonvara::test_media
