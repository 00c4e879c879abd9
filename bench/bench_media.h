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

}  // namespace sonvara::bench
