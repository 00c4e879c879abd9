#include "test_media.h"

#include "media_bytes.h"
#include "pipeline_run.h"

#include <gst/gst.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <vector>

namespace sonvara::test_media {
namespace {

constexpr std::uint32_t kWavSampleRateHz = 22050;
constexpr double kToneHz = 440.0;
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
constexpr std::uint32_t kMpegFramesPerSecond = 24;
constexpr std::string_view kGStreamerMuxer = "mpegpsmux";
constexpr std::string_view kLibavformatMuxer = "avmux_mpeg maxdelay=700000";
constexpr std::uint32_t kStartOffsetMs = 1000;
constexpr std::uint32_t kLongMpegLengthMs = 30000;

struct MpegFile {
    std::string_view kind;
    std::string_view fileName;
    std::string_view muxer;
    std::uint32_t lengthMs;
    std::uint32_t offsetMs;  // where the streams' timestamps begin
};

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
constexpr std::string_view kCbrMp3Pipeline =
    "{audio} ! lamemp3enc target=bitrate cbr=true bitrate=128 ! filesink name=sink";

constexpr std::array kAllKinds{MediaKind::Wav,  MediaKind::Midi, MediaKind::Avi,  MediaKind::Mpg,
                               MediaKind::Mpeg, MediaKind::Ogg,  MediaKind::Flac, MediaKind::Mp3};

std::string ExpandAudio(std::string_view description)
{
    std::string text(description);
    const std::string_view placeholder = "{audio}";
    if (const auto at = text.find(placeholder); at != std::string::npos)
        text.replace(at, placeholder.size(), kAudioTone);
    return text;
}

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
    ReplaceAll(text, "{frames}", std::to_string(file.lengthMs * kMpegFramesPerSecond / 1000));
    ReplaceAll(text, "{tenths}", std::to_string(file.lengthMs / 100));
    ReplaceAll(text, "{offset}", std::to_string(std::uint64_t{file.offsetMs} * GST_MSECOND));
    ReplaceAll(text, "{width}", isLong ? "64" : "176");
    ReplaceAll(text, "{height}", isLong ? "48" : "144");
    ReplaceAll(text, "{muxer}", file.muxer);
    return text;
}

bool RunEncodingPipeline(std::string_view description, const std::string& path)
{
    return EncodeToFile(ExpandAudio(description), path);
}

std::vector<char> MidiNoteTrack()
{
    constexpr std::uint32_t kTicksPerQuarter = 480;
    constexpr std::array<std::uint8_t, 3> kNotes{60, 64, 67};
    std::vector<char> events;
    // Tempo 500000 us per quarter note: 120 beats per minute.
    AppendText(events, std::string_view("\x00\xFF\x51\x03\x07\xA1\x20", 7));
    AppendText(events, std::string_view("\x00\xC0\x00", 3));
    for (const auto note : kNotes) {
        events.push_back(0x00);
        events.push_back(static_cast<char>(0x90));
        events.push_back(static_cast<char>(note));
        events.push_back(0x64);
        // Delta time of one quarter (480 = 0x83 0x60 as a variable-length number).
        events.push_back(static_cast<char>(0x80 | (kTicksPerQuarter >> 7)));
        events.push_back(static_cast<char>(kTicksPerQuarter & 0x7F));
        events.push_back(static_cast<char>(0x80));
        events.push_back(static_cast<char>(note));
        events.push_back(0x40);
    }
    AppendText(events, std::string_view("\x00\xFF\x2F\x00", 4));

    std::vector<char> file;
    AppendText(file, "MThd");
    AppendBigEndian(file, 6, 4);
    AppendBigEndian(file, 0, 2);  // format 0: one track
    AppendBigEndian(file, 1, 2);
    AppendBigEndian(file, kTicksPerQuarter, 2);
    AppendText(file, "MTrk");
    AppendBigEndian(file, static_cast<std::uint32_t>(events.size()), 4);
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

bool WriteManifest(const std::filesystem::path& directory)
{
    std::ofstream manifest(directory / kManifestFileName, std::ios::trunc);
    for (const auto kind : kAllKinds)
        manifest << KindName(kind) << ' ' << MediaFileName(kind) << ' ' << kTestMediaLengthMs << '\n';
    for (const MpegFile& file : kMpegFiles)
        manifest << file.kind << ' ' << file.fileName << ' ' << file.lengthMs << '\n';
    manifest << kSilentAviKind << ' ' << kSilentAviFileName << ' ' << kTestMediaLengthMs << '\n';
    manifest << kCbrMp3Kind << ' ' << kCbrMp3FileName << ' ' << kTestMediaLengthMs << '\n';
    return static_cast<bool>(manifest);
}

bool MakeFifo(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    return mkfifo(path.c_str(), 0644) == 0;
}

}  // namespace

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
    const std::uint32_t samples = static_cast<std::uint32_t>(std::uint64_t{kWavSampleRateHz} * lengthMs / 1000);
    const std::uint32_t dataBytes = samples * kBytesPerSample;

    std::vector<char> file;
    AppendText(file, "RIFF");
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
    for (const auto kind : kAllKinds) allWritten = WriteMedia(kind, (dir / MediaFileName(kind)).string()) && allWritten;
    for (const MpegFile& file : kMpegFiles)
        allWritten = RunEncodingPipeline(MpegStreamsPipeline(file), (dir / file.fileName).string()) && allWritten;
    allWritten = RunEncodingPipeline(kSilentAviPipeline, (dir / kSilentAviFileName).string()) && allWritten;
    allWritten = RunEncodingPipeline(kCbrMp3Pipeline, (dir / kCbrMp3FileName).string()) && allWritten;
    return WriteManifest(dir) && MakeFifo(dir / "fifo.wav") && allWritten;
}

}  // namespace sonvara::test_media
