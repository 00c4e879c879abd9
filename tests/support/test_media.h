// Short media files written for the tests: one of every kind the player
// opens, each about 1.5 s long, plus a manifest naming them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sonvara::test_media {

enum class MediaKind { Wav, Midi, Avi, Mpg, Mpeg, Ogg, Flac, Mp3 };

// The length every generated file is made to have.
inline constexpr std::uint32_t kTestMediaLengthMs = 1500;

// The manifest lists one file a line: "<kind name> <file name> <length ms>".
inline constexpr std::string_view kManifestFileName = "manifest.txt";

std::span<const MediaKind> AllMediaKinds();
std::string_view KindName(MediaKind kind);       // "WAV", "MIDI", ...
std::string_view MediaFileName(MediaKind kind);  // "tone.wav", ...

// Each writes one file at `path` (replacing it); false when it could not.
bool WriteWav(const std::string& path, std::uint32_t lengthMs);
bool WriteMidi(const std::string& path);  // three quarter notes at 120 bpm: 1.5 s
bool WriteMedia(MediaKind kind, const std::string& path);

// Writes every kind, MPEG program streams of both common muxers (named in the
// manifest as MPEG_LAVF, MPEG_LAVF_OFFSET, MPEG_PS_OFFSET and the 30 s MPEG_LONG),
// an AVI without sound (AVI_SILENT), a constant-bitrate MP3 without a frame-count
// header (MP3_CBR), WAV files that GStreamer's parser does not read as they
// stand (WAV_U8_ODD, WAV_MULAW, WAV_S24_3CH, WAV_F64, WAV_RIFX) and the
// manifest into `directory` (created if missing);
// on POSIX also "fifo.wav", a named pipe for the tests of bad input.
bool WriteTestMediaSet(const std::string& directory);

}  // namespace sonvara::test_media
