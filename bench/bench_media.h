// The benchmarks' media: one file of each kind a user plays most, long enough
// that start-up and seeks are measured on files of an ordinary size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "test_media.h"

namespace sonvara::bench {

using test_media::MediaKind;

inline constexpr std::uint32_t kBenchMediaLengthMs = 15'000;
// The long MIDI tune whose seeks near the end cost the most.
inline constexpr std::uint32_t kLongMidiLengthMs = 300'000;
inline constexpr std::string_view kLongMidiFileName = "long.mid";

// The kinds the benchmarks measure, of the tests' kinds; named as the tests name them.
std::span<const MediaKind> BenchKinds();
// "bench.wav", ...: the extension of the tests' file of that kind.
std::string BenchFileName(MediaKind kind);

// Writes every kind and the long MIDI tune into `directory` unless already
// there; false when one could not be written.
bool WriteBenchMedia(const std::string& directory);

// A benchmark's arguments: the media directory, where the media are written,
// then an optional count of at least 1 (`countName` in the usage line).
// `failure` is the exit status to end with when it cannot run: 2 for a wrong
// usage, 1 when the media could not be written; 0 otherwise.
struct MediaAndCount {
    std::string media;
    int count = 0;
    int failure = 0;
};
MediaAndCount MediaAndCountArguments(int argc, char** argv, const char* countName, int defaultCount);

}  // namespace sonvara::bench
